// How many requests of a kind the service takes: a window's allowance for each client, for each
// network and for the whole service, each refilled evenly, in tables of bounded size that no
// crowd of addresses can rotate away.
#include "server/site/rate_limit.h"

#include <algorithm>

namespace {

using Clock = RateLimit::Clock;

// The time one request refills; at least a nanosecond, however high the limit. A bucket
// holds a window's allowance.
Clock::duration refill_interval(size_t per_window, Clock::duration window) {
    return std::max<Clock::duration>(Clock::duration(1),
                                     window / int64_t(std::max<size_t>(per_window, 1)));
}

// A bucket whole again at whole_at, after it gives one more request, must not need more than
// the window to be whole again: otherwise it holds less than one request now.
Clock::duration wait_of(Clock::time_point whole_at, Clock::time_point now, Clock::duration interval,
                        Clock::duration window) {
    return std::max(Clock::duration::zero(), whole_at + interval - window - now);
}

Clock::time_point after_one(Clock::time_point whole_at, Clock::time_point now,
                            Clock::duration interval) {
    return std::max(whole_at, now) + interval;
}

} // namespace

RateLimit::Table::Table(size_t per_window, size_t max_entries, Clock::duration window)
    : window_(window), interval_(refill_interval(per_window, window)),
      max_entries_(std::max<size_t>(max_entries, 1)) {
    by_key_.reserve(std::min<size_t>(max_entries_, 4096));
}

// A bucket whole again carries nothing a fresh one would not: the one whole longest ago
// makes room when there is no other.
bool RateLimit::Table::has_room(Clock::time_point now) const {
    return by_key_.size() < max_entries_ || by_whole_.begin()->first <= now;
}

Clock::duration RateLimit::Table::wait(const ClientKey& key, Clock::time_point now) const {
    if (const auto found = by_key_.find(key); found != by_key_.end()) {
        return wait_of(found->second->first, now, interval_, window_);
    }
    return has_room(now) ? Clock::duration::zero()
                         : wait_of(overflow_whole_at_, now, interval_, window_);
}

void RateLimit::Table::take(const ClientKey& key, Clock::time_point now) {
    if (const auto found = by_key_.find(key); found != by_key_.end()) {
        // Moved to its new place in the order without a new allocation.
        auto node = by_whole_.extract(found->second);
        node.key() = after_one(node.key(), now, interval_);
        found->second = by_whole_.insert(std::move(node));
        return;
    }
    if (!has_room(now)) {
        overflow_whole_at_ = after_one(overflow_whole_at_, now, interval_);
        return;
    }
    if (by_key_.size() >= max_entries_) {
        by_key_.erase(by_whole_.begin()->second);
        by_whole_.erase(by_whole_.begin());
    }
    by_key_.emplace(key, by_whole_.emplace(now + interval_, key));
}

// A bucket given back refills one interval sooner; one that has gone (forgotten whole) or the
// shared overflow bucket keeps what it has: at worst the client waits as if it had not.
void RateLimit::Table::give_back(const ClientKey& key) {
    if (const auto found = by_key_.find(key); found != by_key_.end()) {
        auto node = by_whole_.extract(found->second);
        node.key() -= interval_;
        found->second = by_whole_.insert(std::move(node));
    }
}

RateLimit::RateLimit(const Allowances& allowances)
    : window_(allowances.window), clients_(allowances.per_client, allowances.max_tracked, window_),
      networks_(allowances.per_network, allowances.max_tracked, window_),
      service_interval_(refill_interval(allowances.per_service, window_)) {}

Admission RateLimit::admit(const boost::asio::ip::address& client, Clock::time_point now) {
    return check(client, now, true);
}

Admission RateLimit::peek(const boost::asio::ip::address& client, Clock::time_point now) {
    return check(client, now, false);
}

void RateLimit::give_back(const boost::asio::ip::address& client) {
    const std::lock_guard lock(mutex_);
    clients_.give_back(client_key(client));
    networks_.give_back(network_key(client));
    service_whole_at_ -= service_interval_;
}

Admission RateLimit::check(const boost::asio::ip::address& client, Clock::time_point now,
                           bool take) {
    const ClientKey client_id = client_key(client);
    const ClientKey network_id = network_key(client);
    const std::lock_guard lock(mutex_);
    const std::pair<Clock::duration, LimitLevel> waits[] = {
        {clients_.wait(client_id, now), LimitLevel::client},
        {networks_.wait(network_id, now), LimitLevel::network},
        {wait_of(service_whole_at_, now, service_interval_, window_), LimitLevel::service},
    };
    const auto longest = std::max_element(
        std::begin(waits), std::end(waits),
        [](const auto& shorter, const auto& longer) { return shorter.first < longer.first; });
    if (longest->first > Clock::duration::zero()) {
        // Told in whole seconds, rounded up: a client that waits as told is taken.
        const auto seconds = std::chrono::ceil<std::chrono::seconds>(longest->first);
        return {std::max(seconds, std::chrono::seconds(1)), longest->second};
    }
    if (!take) {
        return {};
    }
    clients_.take(client_id, now);
    networks_.take(network_id, now);
    service_whole_at_ = after_one(service_whole_at_, now, service_interval_);
    return {};
}

size_t RateLimit::tracked_clients() const {
    const std::lock_guard lock(mutex_);
    return clients_.size();
}

size_t RateLimit::tracked_networks() const {
    const std::lock_guard lock(mutex_);
    return networks_.size();
}
