// Three tables kept together: the tests, and the counts by client and by network that a start
// reads; a count that reaches zero is dropped, so the tables hold only running tests.
#include "server/play/running_counts.h"

namespace {

// An address or network with no running test has no entry and counts 0.
int64_t count_of(const std::unordered_map<std::string, int64_t>& counts, const std::string& key) {
    const auto found = counts.find(key);
    return found == counts.end() ? 0 : found->second;
}

// Erasing at zero keeps the tables to running tests only; lowering an absent key does nothing.
void lower(std::unordered_map<std::string, int64_t>& counts, const std::string& key) {
    const auto found = counts.find(key);
    if (found != counts.end() && --found->second <= 0) {
        counts.erase(found);
    }
}

} // namespace

void RunningCounts::started(const std::string& id, const Asker& asker, int64_t touched_at) {
    const std::lock_guard lock(mutex_);
    // try_emplace ignores an id already counted, so a second started for it raises no count.
    if (tests_.try_emplace(id, Counted{asker, touched_at}).second) {
        ++at_address_[asker.address];
        ++at_network_[asker.network];
    }
}

void RunningCounts::touched(std::string_view id, int64_t touched_at) {
    const std::lock_guard lock(mutex_);
    // An id not counted here, such as one another service started, is ignored.
    if (const auto found = tests_.find(std::string(id)); found != tests_.end()) {
        found->second.touched_at = touched_at;
    }
}

// Callers hold mutex_; the test's own asker says which two counts to lower.
void RunningCounts::forget(std::unordered_map<std::string, Counted>::iterator test) {
    lower(at_address_, test->second.asker.address);
    lower(at_network_, test->second.asker.network);
    tests_.erase(test);
}

void RunningCounts::ended(std::string_view id) {
    const std::lock_guard lock(mutex_);
    if (const auto found = tests_.find(std::string(id)); found != tests_.end()) {
        forget(found);
    }
}

void RunningCounts::expire(int64_t idle_before) {
    const std::lock_guard lock(mutex_);
    for (auto test = tests_.begin(); test != tests_.end();) {
        // next is taken first because forget erases the element test points at.
        const auto next = std::next(test);
        // Tests untouched since before idle_before leave all three tables at once.
        if (test->second.touched_at < idle_before) {
            forget(test);
        }
        test = next;
    }
}

int64_t RunningCounts::at_address(const std::string& address) const {
    const std::lock_guard lock(mutex_);
    return count_of(at_address_, address);
}

int64_t RunningCounts::at_network(const std::string& network) const {
    const std::lock_guard lock(mutex_);
    return count_of(at_network_, network);
}

size_t RunningCounts::size() const {
    const std::lock_guard lock(mutex_);
    return tests_.size();
}
