// The referee's desk: starts tests, plays their requests and hands over finished ones, keeping
// every running test in the store between requests, within the bounds of PlayLimits.
#pragma once

#include "server/play/play_requests.h"
#include "server/play/running_counts.h"
#include "server/referee/referee.h"
#include "server/row/result_row.h"
#include "server/store/running_tests.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

// Each bound has the name of the service's option that sets it (--tests-per-address for
// tests_per_address).
struct PlayLimits {
    // A household or a classroom behind one address plays at once; one client cannot take
    // more than 1/625 of all places.
    int64_t tests_per_address = 16;
    // A school or an office behind one network; 157 networks are needed to take all places.
    int64_t tests_per_network = 64;
    // A running test takes 2 to 4 KiB in the store: 10,000 of them take at most 40 MiB.
    int64_t tests_in_all = 10000;
    // Long enough for a long round played slowly, short enough that abandoned tests give their
    // places back within the hour; a finished one is kept as long for its result.
    std::chrono::seconds idle_test{std::chrono::minutes(30)};
    // A player clicks twice a move; a fast one makes two moves a second. The burst lets a page
    // resend what a lost connection left unanswered.
    int32_t moves_per_second = 5;
    int32_t move_burst = 20;
};

enum class DeskRefusal {
    none,
    bad_settings,           // settings the panel does not offer
    too_many_tests_here,    // the address runs tests_per_address tests already
    too_many_tests_network, // the address's network runs tests_per_network tests already
    too_many_tests,         // all addresses run tests_in_all
    unknown_test,           // never started, expired, or its id mistyped
    too_fast,               // beyond the test's moves per second
    refereed,               // the referee refused the request: see referee_refusal
    not_over,               // a result asked for a test still running
    incomplete,             // a round was skipped: its lines are missing, so it has no place
    bad_texts,              // the player's texts do not fit the panel's edits
    sent_already,           // the test's result was stored already
    store_failed,           // the store failed or holds a test it cannot read
};

struct DeskAnswer {
    DeskRefusal refusal = DeskRefusal::none;
    RefereeRefusal referee_refusal = RefereeRefusal::none;
    std::string test_id; // of a test started
    Revealed revealed;   // when refusal is none
    std::string reason;  // bad_texts: why, in Russian (UTF-8)
};

struct FinishedTest {
    DeskRefusal refusal = DeskRefusal::none;
    ResultRow row; // the referee's count with the player's texts, marked verified
    std::string reason;
};

class RefereeDesk {
  public:
    RefereeDesk(RunningTests& tests, const PlayLimits& limits);

    // What a start would be refused for that this service knows without the store: the
    // running tests it started itself for the address or its network fill their bound.
    // Thread-safe and quick, for the serving threads.
    DeskRefusal refused_start(const Asker& asker, int64_t now);

    // The calls block on the store: they run on the referee's threads, any number at once.
    // now is seconds since 1970, UTC, as the store keeps them; now_ms the same moment in
    // milliseconds (by default now's second), which the tests' pace counts in.
    DeskAnswer start(const TestSettings& settings, const Asker& asker, int64_t now);
    DeskAnswer play(std::string_view test_id, const MoveRequest& move, int64_t now,
                    int64_t now_ms = -1);
    FinishedTest finished(std::string_view test_id, const PlayerTexts& utf8_texts, int64_t now);
    // The finished test's result was stored: the test gives up its state and refuses that
    // result from now on, even once the result is erased.
    void result_stored(std::string_view test_id, int64_t now);

  private:
    int64_t idle_before(int64_t now) const { return now - limits_.idle_test.count(); }
    // Takes one move from the test's allowance; false when beyond its burst.
    bool take_move(RunningTestRecord& record, int64_t now_ms) const;
    // The test as this desk last wrote it, unless expired: a move then needs no read. Another
    // service's write since makes the desk's own fail, and the test is read afresh.
    std::optional<RunningTestRecord> remembered(std::string_view test_id, int64_t now);
    void remember(const RunningTestRecord& record);
    void forget(std::string_view test_id);

    RunningTests& tests_;
    const PlayLimits limits_;
    // The running tests this service started, by client and by network.
    RunningCounts running_;
    // Bounded: beyond it one is dropped for each newcomer, and is read again when it moves.
    static constexpr size_t most_remembered = 4096; // about 5 MiB
    std::mutex remembered_mutex_;
    std::unordered_map<std::string, RunningTestRecord> remembered_;
    std::mutex sweep_mutex_;
    int64_t swept_at_ = 0;
    std::atomic<int64_t> counts_swept_at_{0};
};

// A fresh test id: 128 bits from the kernel's cryptographic source, in lowercase hexadecimal.
std::string fresh_test_id();
