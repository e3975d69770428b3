// Changes to the running tests from many threads, made durable together: the first caller that
// finds no commit under way commits every change then waiting in one transaction, with one
// sync of the disk, while the others wait for it. A move's answer then waits for the disk
// without each move paying a sync of its own.
#pragma once

#include "server/store/running_tests.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

struct RunningTestChange {
    enum class Kind { add, replace };
    Kind kind = Kind::replace;
    RunningTestRecord test;
    TestBounds bounds;             // add
    int64_t idle_before = 0;       // add
    int32_t expected_answered = 0; // replace
    // The outcome, set by the commit.
    TestAdmission admission = TestAdmission::admitted;
    bool replaced = false;
};

// Many tests' changes wait for one commit at most this many at a time; more are busy.
constexpr size_t most_waiting_changes = 4096;

class GroupedChanges {
  public:
    // Applies the changes given in order, in one transaction, durable when it returns; throws
    // StoreError with nothing changed.
    using Commit = std::function<void(const std::vector<RunningTestChange*>&)>;

    // most_waiting: changes that may wait for a commit; one more is refused busy at once.
    GroupedChanges(size_t most_waiting, Commit commit);

    // Commits change with whatever else waits, and returns once it is durable. Throws
    // StoreError as the commit did, or busy when most_waiting changes wait already.
    void apply(RunningTestChange& change);
    // The two changes as RunningTests asks for them, applied so.
    TestAdmission add(const RunningTestRecord& test, const TestBounds& bounds, int64_t idle_before);
    bool replace(const RunningTestRecord& test, int32_t expected_answered);
    // The commits made so far: a batch of changes is one.
    uint64_t commits() const;

  private:
    struct Waiting {
        RunningTestChange* change;
        bool done = false;
        std::exception_ptr error;
    };

    const size_t most_waiting_;
    const Commit commit_;
    mutable std::mutex mutex_;
    std::condition_variable committed_;
    std::vector<Waiting*> waiting_;
    bool committing_ = false;
    uint64_t commits_ = 0;
};
