// The running tests one service started, counted by client and by network, so that a start
// the bounds refuse is refused without the store. With several services sharing the store
// each counts only its own, and the store's count stays the rule.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

// Who asks: a client (an IPv4 address or an IPv6 /64) and its network, as the bounds count
// them, each as a key of its own.
struct Asker {
    std::string address;
    std::string network;
};

class RunningCounts {
  public:
    // Thread-safe. A test is counted from its start until it ends, is not found, or has been
    // untouched since before idle_before at an expire.
    void started(const std::string& id, const Asker& asker, int64_t touched_at);
    void touched(std::string_view id, int64_t touched_at);
    void ended(std::string_view id);
    void expire(int64_t idle_before);

    int64_t at_address(const std::string& address) const;
    int64_t at_network(const std::string& network) const;
    size_t size() const;

  private:
    struct Counted {
        Asker asker;
        int64_t touched_at = 0;
    };
    void forget(std::unordered_map<std::string, Counted>::iterator test);

    mutable std::mutex mutex_;
    std::unordered_map<std::string, Counted> tests_;
    std::unordered_map<std::string, int64_t> at_address_;
    std::unordered_map<std::string, int64_t> at_network_;
};
