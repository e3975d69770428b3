// One committer at a time, chosen among the callers themselves: no thread of its own, and a
// change arriving during a commit joins the next one.
#include "server/store/grouped_changes.h"

#include "server/store/results_store.h"

GroupedChanges::GroupedChanges(size_t most_waiting, Commit commit)
    : most_waiting_(most_waiting), commit_(std::move(commit)) {}

// mine lives on this caller's stack, and its address sits in waiting_ until a committer takes it.
// The caller never returns before done is set, so the pointer stays valid.
void GroupedChanges::apply(RunningTestChange& change) {
    Waiting mine{&change, false, nullptr};
    std::unique_lock lock(mutex_);
    // Checked before joining, so a refused change is never committed.
    if (waiting_.size() >= most_waiting_) {
        throw StoreError("the store is busy");
    }
    waiting_.push_back(&mine);
    // Whoever finds no commit running commits everything waiting, its own change included. A
    // caller woken with done already set leaves the loop without committing.
    while (!mine.done) {
        if (committing_) {
            committed_.wait(lock);
            continue;
        }
        committing_ = true;
        std::vector<Waiting*> batch;
        batch.swap(waiting_);
        // Unlocked during the commit, so changes arriving now queue for the next batch.
        lock.unlock();
        std::vector<RunningTestChange*> changes;
        changes.reserve(batch.size());
        for (const Waiting* waiting : batch) {
            changes.push_back(waiting->change);
        }
        // One error for the whole batch: every change in it rethrows the same exception.
        std::exception_ptr error;
        try {
            commit_(changes);
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        for (Waiting* waiting : batch) {
            waiting->error = error;
            waiting->done = true;
        }
        ++commits_;
        committing_ = false;
        // Wakes every waiter: those done return, and one of the rest becomes the next committer.
        committed_.notify_all();
    }
    if (mine.error) {
        std::rethrow_exception(mine.error);
    }
}

uint64_t GroupedChanges::commits() const {
    const std::lock_guard lock(mutex_);
    return commits_;
}

TestAdmission GroupedChanges::add(const RunningTestRecord& test, const TestBounds& bounds,
                                  int64_t idle_before) {
    // The commit fills in change.admission before apply returns.
    RunningTestChange change;
    change.kind = RunningTestChange::Kind::add;
    change.test = test;
    change.bounds = bounds;
    change.idle_before = idle_before;
    apply(change);
    return change.admission;
}

bool GroupedChanges::replace(const RunningTestRecord& test, int32_t expected_answered) {
    RunningTestChange change;
    change.test = test;
    change.expected_answered = expected_answered;
    apply(change);
    return change.replaced;
}
