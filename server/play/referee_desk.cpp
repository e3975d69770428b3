// Every request reads its test from the store, plays it in the referee and writes it back only
// if no other request (of this service or another sharing the store) wrote it meanwhile.
#include "server/play/referee_desk.h"

#include "server/referee/referee_seed.h"
#include "server/referee/running_test_codec.h"
#include "server/store/results_store.h"

#include <algorithm>
#include <optional>

namespace {

// A lost race is answered from the winner's state, which at worst is one more request ahead.
constexpr int most_races = 3;
// Expired tests are removed at most this often, by a start.
constexpr int64_t sweep_seconds = 60;

// An answer that carries only why it was refused: test_id and revealed keep their defaults, and
// referee_refusal stays none unless a caller passes one.
DeskAnswer refused(DeskRefusal refusal, RefereeRefusal referee_refusal = RefereeRefusal::none) {
    DeskAnswer answer;
    answer.refusal = refusal;
    answer.referee_refusal = referee_refusal;
    return answer;
}

// Two lowercase digits per byte, high half first: a byte 0xA7 gives "a7", so 16 bytes give 32
// characters.
std::string hexadecimal(const uint8_t* bytes, size_t count) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * count);
    for (size_t i = 0; i < count; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

} // namespace

// The id comes from a seed of its own, apart from the one start gives the test, and its first 16
// key bytes become 32 hex digits.
std::string fresh_test_id() {
    const RefereeSeed random = fresh_seed();
    return hexadecimal(random.key.data(), 16);
}

RefereeDesk::RefereeDesk(RunningTests& tests, const PlayLimits& limits)
    : tests_(tests), limits_(limits) {}

DeskRefusal RefereeDesk::refused_start(const Asker& asker, int64_t now) {
    // Abandoned tests leave the counts at most once a sweep's interval, by whichever start
    // comes first.
    int64_t swept = counts_swept_at_.load();
    // Only the thread whose compare-exchange moves the stamp from the value it loaded sweeps the
    // counts; a loser finds the sweep done. The stamp starts at 0, so the first start sweeps.
    if (now - swept >= sweep_seconds && counts_swept_at_.compare_exchange_strong(swept, now)) {
        running_.expire(idle_before(now));
    }
    // These checks see only tests this service started; a start that passes can still be refused
    // by the store's add below, which counts every service's tests.
    if (running_.at_address(asker.address) >= limits_.tests_per_address) {
        return DeskRefusal::too_many_tests_here;
    }
    if (running_.at_network(asker.network) >= limits_.tests_per_network) {
        return DeskRefusal::too_many_tests_network;
    }
    return DeskRefusal::none;
}

DeskAnswer RefereeDesk::start(const TestSettings& settings, const Asker& asker, int64_t now) {
    // Checked first, so start_running_test below, which returns nullopt only for settings refused
    // here, always yields a test and started may be dereferenced.
    if (!settings_allowed(settings)) {
        return refused(DeskRefusal::bad_settings);
    }
    if (const DeskRefusal early = refused_start(asker, now); early != DeskRefusal::none) {
        return refused(early);
    }
    try {
        {
            // The store's idle tests are removed under this mutex, at most once per sweep_seconds,
            // by whichever start sees the interval passed; the counts' sweep above keeps its own
            // stamp.
            const std::lock_guard lock(sweep_mutex_);
            if (now - swept_at_ >= sweep_seconds) {
                swept_at_ = now;
                tests_.remove_idle(idle_before(now));
            }
        }
        std::optional<StartedTest> started = start_running_test(settings, fresh_seed());
        RunningTestRecord record{fresh_test_id(),
                                 asker.address,
                                 asker.network,
                                 0,
                                 encode_running_test(started->test),
                                 now};
        const TestBounds bounds{limits_.tests_per_address, limits_.tests_per_network,
                                limits_.tests_in_all};
        // Each bound the store reports full maps to its own refusal, and the counts and memory are
        // left as they were, so a refused start leaves nothing in this service.
        switch (tests_.add(record, bounds, idle_before(now))) {
        case TestAdmission::admitted:
            break;
        case TestAdmission::address_full:
            return refused(DeskRefusal::too_many_tests_here);
        case TestAdmission::network_full:
            return refused(DeskRefusal::too_many_tests_network);
        case TestAdmission::service_full:
            return refused(DeskRefusal::too_many_tests);
        }
        // Counted and remembered only once the store admitted it; remember copies the record
        // before its id is moved into the answer below.
        running_.started(record.id, asker, now);
        remember(record);
        DeskAnswer answer;
        answer.test_id = std::move(record.id);
        answer.revealed = std::move(started->revealed);
        return answer;
    } catch (const StoreError&) {
        return refused(DeskRefusal::store_failed);
    }
}

bool RefereeDesk::take_move(RunningTestRecord& record, int64_t now_ms) const {
    // Each move costs 1000 / moves_per_second ms (200 at 5, and at least 1), and pace_whole_at may
    // run at most interval times burst ahead of now: with 20, 20 moves in one idle millisecond
    // pass (the 20th exactly 4000 ms ahead), the 21st is refused, and one more passes every 200 ms
    // after.
    const int64_t interval = std::max<int64_t>(1000 / limits_.moves_per_second, 1);
    const int64_t whole = std::max(record.pace_whole_at, now_ms) + interval;
    if (whole - now_ms > interval * limits_.move_burst) {
        return false;
    }
    record.pace_whole_at = whole;
    return true;
}

std::optional<RunningTestRecord> RefereeDesk::remembered(std::string_view test_id, int64_t now) {
    const std::lock_guard lock(remembered_mutex_);
    const auto found = remembered_.find(std::string(test_id));
    // A copy untouched since before the idle cutoff counts as absent, so the store decides whether
    // the test has expired.
    if (found == remembered_.end() || found->second.touched_at < idle_before(now)) {
        return std::nullopt;
    }
    return found->second;
}

void RefereeDesk::remember(const RunningTestRecord& record) {
    const std::lock_guard lock(remembered_mutex_);
    // When full, a newcomer evicts whichever entry the unordered map iterates first, not
    // necessarily the oldest; updating an id already held evicts nothing.
    if (remembered_.size() >= most_remembered && !remembered_.contains(record.id)) {
        remembered_.erase(remembered_.begin());
    }
    remembered_[record.id] = record;
}

void RefereeDesk::forget(std::string_view test_id) {
    const std::lock_guard lock(remembered_mutex_);
    remembered_.erase(std::string(test_id));
}

DeskAnswer RefereeDesk::play(std::string_view test_id, const MoveRequest& move, int64_t now,
                             int64_t now_ms) {
    // A negative now_ms, as by default, becomes now's second in milliseconds: now 100 gives
    // 100000.
    if (now_ms < 0) {
        now_ms = now * 1000;
    }
    try {
        for (int race = 0; race < most_races; ++race) {
            // Only the first attempt may use the remembered copy; each retry reads the store,
            // since a refusal on the copy or a lost write means the copy may be stale.
            std::optional<RunningTestRecord> record =
                race == 0 ? remembered(test_id, now) : std::nullopt;
            const bool from_memory = record.has_value();
            if (!record) {
                record = tests_.find(test_id, idle_before(now));
            }
            // A test the store no longer has is dropped from memory and from this service's
            // counts, so an expired test frees its place here too.
            if (!record) {
                forget(test_id);
                running_.ended(test_id);
                return refused(DeskRefusal::unknown_test);
            }
            // result_stored clears the state of a sent test, so it is refused before any decode.
            if (record->phase == TestPhase::sent) {
                return refused(DeskRefusal::refereed, RefereeRefusal::test_over);
            }
            std::optional<RunningTest> test = decode_running_test(record->state);
            if (!test) {
                return refused(DeskRefusal::store_failed);
            }
            // The count before playing: it tells a repeat from a new move, and replace gets it as
            // the count this request's copy was read at.
            const int32_t answered = test->answered;
            PlayAnswer played =
                move.request.skip ? skip_test_round(*test, move.play)
                                  : play_move(*test, move.request.from, move.request.to, move.play);
            if (played.refusal != RefereeRefusal::none) {
                if (from_memory) {
                    forget(test_id); // judged again on the store's state, which may be newer
                    continue;
                }
                return refused(DeskRefusal::refereed, played.refusal);
            }
            DeskAnswer answer;
            answer.revealed = std::move(played.revealed);
            if (test->answered == answered) {
                return answer; // the last request again: its answer, nothing changed
            }
            // Only a move that changes the test is paced: the pace is kept with the test, so a
            // move refused as too fast writes nothing.
            if (!take_move(*record, now_ms)) {
                return refused(DeskRefusal::too_fast);
            }
            record->answered = test->answered;
            record->state = encode_running_test(*test);
            record->touched_at = now;
            record->phase = answer.revealed.over ? TestPhase::over : TestPhase::running;
            // True means this request's state reached the store: it is remembered, and an over
            // test leaves the counts. False means another request wrote first, so the copy is
            // forgotten and the loop reads the winner's state.
            if (tests_.replace(*record, answered)) {
                remember(*record);
                if (record->phase == TestPhase::running) {
                    running_.touched(test_id, now);
                } else {
                    running_.ended(test_id);
                }
                return answer;
            }
            forget(test_id);
        }
        return refused(DeskRefusal::store_failed);
    } catch (const StoreError&) {
        // The change may or may not have reached the store: read it afresh next time.
        forget(test_id);
        return refused(DeskRefusal::store_failed);
    }
}

FinishedTest RefereeDesk::finished(std::string_view test_id, const PlayerTexts& utf8_texts,
                                   int64_t now) {
    FinishedTest finished;
    if (std::optional<std::string> reason = player_texts_refusal(utf8_texts)) {
        finished.refusal = DeskRefusal::bad_texts;
        finished.reason = std::move(*reason);
        return finished;
    }
    try {
        // Read from the store, not from memory, so the phase and state are the latest any service
        // wrote.
        const std::optional<RunningTestRecord> record = tests_.find(test_id, idle_before(now));
        if (!record) {
            finished.refusal = DeskRefusal::unknown_test;
            return finished;
        }
        if (record->phase == TestPhase::sent) {
            finished.refusal = DeskRefusal::sent_already;
            return finished;
        }
        const std::optional<RunningTest> test = decode_running_test(record->state);
        if (!test) {
            finished.refusal = DeskRefusal::store_failed;
            return finished;
        }
        const std::optional<RefereeResult> result = test_result(*test);
        if (!result) {
            finished.refusal = DeskRefusal::not_over;
            return finished;
        }
        // A class compares moves for the same lines; a skipped round's lines were never made.
        if (result->lines != line_count(result->settings)) {
            finished.refusal = DeskRefusal::incomplete;
            return finished;
        }
        // The link key is one verified_key_prefix character followed by the test id's 32 hex
        // digits.
        finished.row.link_key.assign(1, verified_key_prefix).append(record->id);
        finished.row.settings = result->settings;
        finished.row.total_moves = result->moves;
        finished.row.utf8_texts = utf8_texts;
        finished.row.utf8_texts.hidden_text.clear(); // the page has no hidden field
        finished.row.verified = true;
        return finished;
    } catch (const StoreError&) {
        finished.refusal = DeskRefusal::store_failed;
        return finished;
    }
}

void RefereeDesk::result_stored(std::string_view test_id, int64_t now) {
    // Forgotten first, so no later play on this service answers from a copy still marked running.
    forget(test_id);
    try {
        for (int race = 0; race < most_races; ++race) {
            std::optional<RunningTestRecord> record = tests_.find(test_id, idle_before(now));
            if (!record || record->phase == TestPhase::sent) {
                return;
            }
            // Marked sent with its state cleared, on the count read; a lost race reads again and
            // stops once the test is gone or already sent, and after most_races losses it gives up
            // silently.
            const int32_t answered = record->answered;
            record->phase = TestPhase::sent;
            record->state.clear();
            record->touched_at = now;
            if (tests_.replace(*record, answered)) {
                return;
            }
        }
    } catch (const StoreError&) {
        // The result is stored under the test's id, which refuses it again while the store
        // keeps it; only an erase in the meantime would let it in once more.
    }
}
