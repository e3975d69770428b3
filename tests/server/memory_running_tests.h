// Running tests kept in memory, by the interface's rules, for the tests of what stands above
// the store; a switch makes every call fail as a lost store does.
#pragma once

#include "server/store/results_store.h"
#include "server/store/running_tests.h"

#include <map>
#include <mutex>

// Keeps RunningTests records in a map by id, with every call under one mutex, so tests may call it
// from several threads. After set_lost(true), add, find, replace and remove_idle throw StoreError
// until it is cleared.
class MemoryRunningTests : public RunningTests {
  public:
    TestAdmission add(const RunningTestRecord& test, const TestBounds& bounds,
                      int64_t idle_before) override {
        const std::lock_guard lock(mutex_);
        fail_if_lost();
        // Counts only tests touched at or after idle_before that are still running: an idle or
        // finished test takes no place in any bound.
        int64_t here = 0;
        int64_t network = 0;
        int64_t all = 0;
        for (const auto& [id, kept] : tests_) {
            if (kept.touched_at >= idle_before && kept.phase == TestPhase::running) {
                ++all;
                here += kept.address == test.address;
                network += kept.network == test.network;
            }
        }
        // The address bound is checked first, then the network and then the service, so a test
        // over two bounds is refused by the narrower one: with per_address 1 and a test already
        // running from the address, the answer is address_full even when the service is full too.
        if (here >= bounds.per_address) {
            return TestAdmission::address_full;
        }
        if (network >= bounds.per_network) {
            return TestAdmission::network_full;
        }
        if (all >= bounds.in_all) {
            return TestAdmission::service_full;
        }
        // The record is kept as given, replacing any record with the same id.
        tests_[test.id] = test;
        return TestAdmission::admitted;
    }
    std::optional<RunningTestRecord> find(std::string_view id, int64_t idle_before) override {
        const std::lock_guard lock(mutex_);
        fail_if_lost();
        const auto found = tests_.find(std::string(id));
        // A test touched before idle_before counts as gone, though it stays in the map until
        // remove_idle.
        if (found == tests_.end() || found->second.touched_at < idle_before) {
            return std::nullopt;
        }
        return found->second;
    }
    bool replace(const RunningTestRecord& test, int32_t expected_answered) override {
        const std::lock_guard lock(mutex_);
        fail_if_lost();
        const auto found = tests_.find(test.id);
        // A compare-and-swap on answered: the record goes in only while the kept one still has the
        // count the caller read, so of two callers that read the same record only the first wins.
        if (found == tests_.end() || found->second.answered != expected_answered) {
            return false;
        }
        found->second = test;
        return true;
    }
    int64_t remove_idle(int64_t idle_before) override {
        const std::lock_guard lock(mutex_);
        fail_if_lost();
        // erase_if returns how many entries it removed.
        return int64_t(std::erase_if(tests_, [idle_before](const auto& entry) {
            return entry.second.touched_at < idle_before;
        }));
    }

    // size and set_lost serve the tests and still work while the store is lost.
    size_t size() {
        const std::lock_guard lock(mutex_);
        return tests_.size();
    }
    void set_lost(bool lost) {
        const std::lock_guard lock(mutex_);
        lost_ = lost;
    }

  private:
    void fail_if_lost() const {
        if (lost_) {
            throw StoreError("the database cannot be reached");
        }
    }
    std::mutex mutex_;
    std::map<std::string, RunningTestRecord> tests_;
    bool lost_ = false;
};
