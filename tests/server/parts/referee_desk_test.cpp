// The referee's desk over a store: whole tests played and handed over with the referee's own
// count, the bounds on running tests and moves, and forged requests refused with the test
// unharmed, by one desk or by two sharing the store as two services do.
#include "server/play/play_requests.h"
#include "server/play/referee_desk.h"
#include "server/referee/running_test_codec.h"
#include "server/row/utf8_text.h"
#include "tests/server/memory_running_tests.h"
#include "tests/server/referee_player.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Settings in the order balls, colours, rounds, lines, the order read_start_request fills them
// from a start body. small_test is played to its end in several tests; long_test, with five rounds
// and twelve lines, stays running through the few moves the pace test plays.
constexpr TestSettings small_test{29, 3, 1, 2};
constexpr TestSettings long_test{29, 3, 5, 12};
// In seconds. The pace test multiplies it by 1000 to get a millisecond clock.
constexpr int64_t start_time = 1'800'000'000;
// A cap on the planner's moves, so a test that never ends fails its check on over instead of
// looping.
constexpr int most_planned_moves = 500;

// Raises the move pace so high that no test here gets too_fast except the one that lowers it
// again. Every other limit keeps PlayLimits' own value, including idle_test, which the expiry
// cases add to start_time.
PlayLimits roomy_limits() {
    PlayLimits limits;
    limits.moves_per_second = 1000000; // pace is tested on its own
    limits.move_burst = 1000000;
    return limits;
}

// A test started on a desk and followed as the page follows it.
struct Player {
    // The id the desk handed out at start; every later request names the test by it.
    std::string id;
    // The page's view of the board, built only from revealed answers, so the planner never sees
    // what the referee keeps hidden.
    PageBoard board;
    // The number of the last move the desk accepted. next_move asks for play + 1, the only number
    // the referee takes as a new move.
    int32_t play = 0;
    Planner planner;

    // The default asker is address "a" on network "n", the same one the bounds test counts
    // against. A refused start would leave id empty, which AFinishedTestGivesItsPlaceBackAtOnce
    // checks for.
    Player(RefereeDesk& desk, const TestSettings& settings, const Asker& asker = {"a", "n"}) {
        const DeskAnswer started = desk.start(settings, asker, start_time);
        EXPECT_EQ(started.refusal, DeskRefusal::none);
        id = started.test_id;
        board.apply(started.revealed);
    }
    MoveRequest next_move() {
        const Move move = planner.planned_move(board);
        // The false flag marks a move rather than a skip, as the skip request {1, {true, {}, {}}}
        // further down shows.
        return {play + 1, {false, move.from, move.to}};
    }
    // Plays the planned move on desk; the answer is applied when taken.
    DeskAnswer play_on(RefereeDesk& desk, int64_t now = start_time, int64_t now_ms = -1) {
        const DeskAnswer answer = desk.play(id, next_move(), now, now_ms);
        // Only an accepted move advances the board and the count, so a refused move is tried again
        // under the same number. The pace test relies on this after each too_fast.
        if (answer.refusal == DeskRefusal::none) {
            board.apply(answer.revealed);
            ++play;
        }
        return answer;
    }
};

// Reads the count straight from the store rather than from an answer, to show that a refused
// request left the stored test as it was. It dereferences find's result, so the id must still be
// stored.
int32_t stored_answered(MemoryRunningTests& tests, const std::string& id) {
    return tests.find(id, 0)->answered;
}

TEST(RefereeDesk, PlaysAWholeTestAndHandsOverTheRefereesCountOnce) {
    MemoryRunningTests tests;
    RefereeDesk desk(tests, roomy_limits());
    Player player(desk, small_test);
    // The same length as the all-zero id forged in the next test, so that case differs only in
    // being an id never given.
    EXPECT_EQ(player.id.size(), 32u);
    bool over = false;
    // Plays until an answer says over. The cap turns a test that never ends into a failed
    // ASSERT_TRUE(over).
    for (int n = 0; n < most_planned_moves && !over; ++n) {
        const DeskAnswer answer = player.play_on(desk);
        ASSERT_EQ(answer.refusal, DeskRefusal::none) << "move " << n + 1;
        over = answer.revealed.over;
    }
    ASSERT_TRUE(over);
    // The stored state is decoded to compare the referee's own count of answered moves with the
    // number the player counted.
    const RunningTest kept = *decode_running_test(tests.find(player.id, 0)->state);
    EXPECT_EQ(kept.answered, player.play);

    const PlayerTexts texts{"nick", "RU", "Kazan", "", "1990", "a@b.c"};
    // The handed-over row takes total_moves from the stored state, not from anything the player
    // sends. Its link_key is "v" followed by the test's id.
    const FinishedTest finished = desk.finished(player.id, texts, start_time);
    ASSERT_EQ(finished.refusal, DeskRefusal::none);
    EXPECT_TRUE(finished.row.verified);
    EXPECT_EQ(finished.row.link_key, "v" + player.id);
    EXPECT_EQ(finished.row.settings, small_test);
    EXPECT_EQ(finished.row.total_moves, kept.state.total_moves);
    EXPECT_EQ(finished.row.utf8_texts.city, "Kazan");

    // Over: no more moves, however numbered.
    EXPECT_EQ(player.play_on(desk).referee_refusal, RefereeRefusal::test_over);
}

TEST(RefereeDesk, ForgedAndStaleRequestsAreRefusedAndTheTestGoesOn) {
    MemoryRunningTests tests;
    const PlayLimits limits = roomy_limits();
    RefereeDesk desk(tests, limits);
    // More lines than its moves here can make, so that it is still running throughout: a
    // lucky board may give a line a move.
    Player player(desk, {29, 3, 1, 12});
    Player other(desk, small_test);
    ASSERT_EQ(player.play_on(desk).refusal, DeskRefusal::none);
    ASSERT_EQ(player.play_on(desk).refusal, DeskRefusal::none);
    // Remembers the number last answered, for the stale and repeated-number cases.
    const MoveRequest answered{player.play, {}};

    // A ball and an empty cell taken from the page board, for requests the referee must refuse.
    const auto [ball, empty] = player.board.a_ball_and_an_empty_cell();
    const MoveRequest next = player.next_move();
    struct Case {
        const char* what;
        std::string id;
        MoveRequest move;
        int64_t now;
        DeskRefusal refusal;
        RefereeRefusal referee_refusal;
    };
    // Each case is sent after two accepted moves and must be refused. The expired case asks one
    // second past idle_test and gets unknown_test. The cases after it go back to start_time and
    // still reach the test, so that later ask did not remove it. Column 8 is one past the last
    // column, 0 to 7.
    const Case cases[] = {
        {"an id never given", std::string(32, '0'), next, start_time, DeskRefusal::unknown_test,
         RefereeRefusal::none},
        {"an expired test", player.id, next, start_time + limits.idle_test.count() + 1,
         DeskRefusal::unknown_test, RefereeRefusal::none},
        {"from an empty cell",
         player.id,
         {next.play, {false, empty, empty}},
         start_time,
         DeskRefusal::refereed,
         RefereeRefusal::empty_source},
        {"onto a ball",
         player.id,
         {next.play, {false, ball, ball}},
         start_time,
         DeskRefusal::refereed,
         RefereeRefusal::occupied_target},
        {"off the board",
         player.id,
         {next.play, {false, ball, {8, 0}}},
         start_time,
         DeskRefusal::refereed,
         RefereeRefusal::off_board},
        {"an earlier move again",
         player.id,
         {answered.play - 1, next.request},
         start_time,
         DeskRefusal::refereed,
         RefereeRefusal::stale_play},
        {"another move under the last number",
         player.id,
         {answered.play, next.request},
         start_time,
         DeskRefusal::refereed,
         RefereeRefusal::differing_repeat},
        {"a number ahead",
         player.id,
         {next.play + 1, next.request},
         start_time,
         DeskRefusal::refereed,
         RefereeRefusal::not_next_play},
    };
    for (const Case& c : cases) {
        const DeskAnswer answer = desk.play(c.id, c.move, c.now);
        EXPECT_EQ(answer.refusal, c.refusal) << c.what;
        EXPECT_EQ(answer.referee_refusal, c.referee_refusal) << c.what;
        // Checked after every case, not only at the end, so a case that changed the store shows up
        // under its own name.
        EXPECT_EQ(stored_answered(tests, player.id), player.play) << c.what;
    }
    // A test still running cannot be handed over.
    EXPECT_EQ(desk.finished(player.id, {}, start_time).refusal, DeskRefusal::not_over);
    // Another test's id plays that test, never this one.
    EXPECT_EQ(other.play_on(desk).refusal, DeskRefusal::none);
    EXPECT_EQ(stored_answered(tests, player.id), player.play);
    // The player's own next number is still accepted after all the refusals, so none of them moved
    // its count.
    EXPECT_EQ(player.play_on(desk).refusal, DeskRefusal::none);
}

TEST(RefereeDesk, ARepeatedRequestGetsTheSameAnswerAndChangesNothing) {
    MemoryRunningTests tests;
    RefereeDesk desk(tests, roomy_limits());
    Player player(desk, small_test);
    const MoveRequest move = player.next_move();
    // Called on the desk directly, so player.play does not advance and the same request can be
    // sent again.
    const DeskAnswer first = desk.play(player.id, move, start_time);
    ASSERT_EQ(first.refusal, DeskRefusal::none);
    const std::string state = tests.find(player.id, 0)->state;
    // The same request five seconds later gets the same reveal, and the stored bytes do not
    // change, so the repeat played nothing.
    const DeskAnswer again = desk.play(player.id, move, start_time + 5);
    ASSERT_EQ(again.refusal, DeskRefusal::none);
    EXPECT_EQ(again.revealed, first.revealed);
    EXPECT_EQ(tests.find(player.id, 0)->state, state);
}

// Two services sharing a store: each move on the other desk, then both desks asked the same
// next request at once, and another request under the number already answered.
TEST(RefereeDesk, TwoDesksOnOneStorePlayOneTestAsOne) {
    MemoryRunningTests tests;
    RefereeDesk first(tests, roomy_limits());
    RefereeDesk second(tests, roomy_limits());
    // Its lines and rounds are chosen so the test keeps running through these seven moves.
    Player player(first, {29, 3, 3, 10}); // long enough not to end within these moves
    for (int n = 0; n < 6; ++n) {
        // When n is even the second desk plays the move, otherwise the first does. Each desk
        // therefore plays moves the other one stored.
        ASSERT_EQ(player.play_on(n % 2 ? first : second).refusal, DeskRefusal::none);
    }
    const MoveRequest move = player.next_move();
    DeskAnswer a;
    DeskAnswer b;
    // Both threads send the same next request. Whichever is stored second must be taken as a
    // repeat of the number just answered. Both then succeed with the same reveal, and the store
    // counts a single move: player.play + 1.
    std::thread one([&] { a = first.play(player.id, move, start_time); });
    std::thread two([&] { b = second.play(player.id, move, start_time); });
    one.join();
    two.join();
    ASSERT_EQ(a.refusal, DeskRefusal::none) << referee_refusal_text(a.referee_refusal);
    ASSERT_EQ(b.refusal, DeskRefusal::none) << referee_refusal_text(b.referee_refusal);
    EXPECT_EQ(a.revealed, b.revealed);
    EXPECT_EQ(stored_answered(tests, player.id), player.play + 1);
}

TEST(RefereeDesk, RunningTestsAreBoundedPerAddressNetworkAndInAllUntilTheyEndOrExpire) {
    MemoryRunningTests tests;
    PlayLimits limits = roomy_limits();
    // Two running tests per address, three per network, four in all. Trace: a, a are taken and a
    // third a is refused. b fills network n to three, so c on n is refused. d on m makes four, so
    // e on o is refused by the total.
    limits.tests_per_address = 2;
    limits.tests_per_network = 3;
    limits.tests_in_all = 4;
    RefereeDesk desk(tests, limits);
    const auto start = [&](const Asker& asker, int64_t now = start_time) {
        return desk.start(small_test, asker, now).refusal;
    };
    EXPECT_EQ(start({"a", "n"}), DeskRefusal::none);
    EXPECT_EQ(start({"a", "n"}), DeskRefusal::none);
    EXPECT_EQ(start({"a", "n"}), DeskRefusal::too_many_tests_here);
    // refused_start gives the same answer as start would, without starting anything.
    EXPECT_EQ(desk.refused_start({"a", "n"}, start_time), DeskRefusal::too_many_tests_here);
    EXPECT_EQ(start({"b", "n"}), DeskRefusal::none);
    EXPECT_EQ(start({"c", "n"}), DeskRefusal::too_many_tests_network);
    EXPECT_EQ(desk.refused_start({"c", "n"}, start_time), DeskRefusal::too_many_tests_network);
    EXPECT_EQ(start({"d", "m"}), DeskRefusal::none);
    EXPECT_EQ(start({"e", "o"}), DeskRefusal::too_many_tests);
    EXPECT_EQ(tests.size(), 4u);
    // Abandoned tests give their places back, and are swept away.
    const int64_t later = start_time + limits.idle_test.count() + 1;
    // Asked at start_time nothing has expired yet, and this ask does not sweep the store.
    EXPECT_EQ(desk.refused_start({"a", "n"}, start_time), DeskRefusal::too_many_tests_here);
    EXPECT_EQ(start({"a", "n"}, later), DeskRefusal::none);
    // Starting at the later time removed the four expired tests; only the new one is left.
    EXPECT_EQ(tests.size(), 1u);
    EXPECT_EQ(desk.start({29, 2, 1, 1}, {"d", "m"}, later).refusal, DeskRefusal::none);
    // With two colours, 40 balls is beyond what start accepts, as the referee test's {33, 2} case
    // also shows.
    EXPECT_EQ(desk.start({40, 2, 1, 1}, {"d", "m"}, later).refusal, DeskRefusal::bad_settings);
}

// A classroom behind one address plays short tests one after another: each test that ends
// gives its place back at once, and the finished ones wait for their results.
TEST(RefereeDesk, AFinishedTestGivesItsPlaceBackAtOnce) {
    MemoryRunningTests tests;
    PlayLimits limits = roomy_limits();
    // Only the per-address bound is lowered. Every test below comes from the default asker {"a",
    // "n"}.
    limits.tests_per_address = 2;
    RefereeDesk desk(tests, limits);
    // Sixteen tests from one address. If finished tests still counted, the third start would be
    // refused.
    for (int test = 0; test < 16; ++test) {
        Player player(desk, small_test);
        ASSERT_FALSE(player.id.empty()) << "test " << test;
        DeskAnswer answer;
        for (int n = 0; n < most_planned_moves && !answer.revealed.over; ++n) {
            answer = player.play_on(desk);
            ASSERT_EQ(answer.refusal, DeskRefusal::none);
        }
        ASSERT_TRUE(answer.revealed.over);
    }
    // All sixteen stay in the store to be handed over, yet none of them holds a place.
    EXPECT_EQ(tests.size(), 16u);
    // Two new running tests fill the address's two places and a third is refused, so only running
    // tests count.
    EXPECT_EQ(desk.start(small_test, {"a", "n"}, start_time).refusal, DeskRefusal::none);
    EXPECT_EQ(desk.start(small_test, {"a", "n"}, start_time).refusal, DeskRefusal::none);
    EXPECT_EQ(desk.start(small_test, {"a", "n"}, start_time).refusal,
              DeskRefusal::too_many_tests_here);
}

TEST(RefereeDesk, OneTestsMovesKeepTheirPaceWhicheverDeskPlaysThem) {
    MemoryRunningTests tests;
    PlayLimits limits = roomy_limits();
    // Two moves a second with a burst of three; the pace belongs to the test and is kept in the
    // shared store.
    limits.moves_per_second = 2;
    limits.move_burst = 3;
    RefereeDesk desk(tests, limits);
    RefereeDesk other_desk(tests, limits);
    Player player(desk, long_test);
    Player other(desk, long_test);
    // Idle for a while: a burst is taken at once, and no more.
    const int64_t at = start_time * 1000 + 60000;
    // Three moves at one instant pass across the two desks. The fourth and fifth are refused
    // wherever they arrive, while the other test keeps its own pace.
    EXPECT_EQ(player.play_on(desk, start_time, at).refusal, DeskRefusal::none);
    EXPECT_EQ(player.play_on(other_desk, start_time, at).refusal, DeskRefusal::none);
    EXPECT_EQ(player.play_on(desk, start_time, at).refusal, DeskRefusal::none);
    EXPECT_EQ(player.play_on(other_desk, start_time, at).refusal, DeskRefusal::too_fast);
    EXPECT_EQ(player.play_on(desk, start_time, at).refusal, DeskRefusal::too_fast);
    EXPECT_EQ(other.play_on(desk, start_time, at).refusal, DeskRefusal::none);
    // Half a second gives one move back, at either desk.
    EXPECT_EQ(player.play_on(other_desk, start_time, at + 500).refusal, DeskRefusal::none);
    EXPECT_EQ(player.play_on(desk, start_time, at + 500).refusal, DeskRefusal::too_fast);
}

TEST(RefereeDesk, ASkippedRoundHasNoPlaceAndALostStoreIsSaid) {
    MemoryRunningTests tests;
    RefereeDesk desk(tests, roomy_limits());
    Player player(desk, small_test);
    // A skip of the only round, numbered 1, is accepted and ends the test.
    ASSERT_EQ(desk.play(player.id, {1, {true, {}, {}}}, start_time).refusal, DeskRefusal::none);
    // A test with a skipped round cannot be handed over.
    EXPECT_EQ(desk.finished(player.id, {}, start_time).refusal, DeskRefusal::incomplete);
    // The same test answers bad_texts rather than incomplete, so the texts are judged first.
    EXPECT_EQ(desk.finished(player.id, {"\x01", "", "", "", "", ""}, start_time).refusal,
              DeskRefusal::bad_texts);
    // From here the store fails. Both start and play report store_failed rather than any referee
    // refusal.
    tests.set_lost(true);
    EXPECT_EQ(desk.start(small_test, {"b", "m"}, start_time).refusal, DeskRefusal::store_failed);
    EXPECT_EQ(desk.play(player.id, {2, {true, {}, {}}}, start_time).refusal,
              DeskRefusal::store_failed);
}

TEST(RunningTestCodec, KeepsEveryFieldAndRefusesDamagedBytes) {
    std::optional<StartedTest> started = start_running_test(small_test, fresh_seed());
    RunningTest test = started->test;
    // Skipping a round fills last_answer and the other fields a played test carries, so the round
    // trip covers them.
    const PlayAnswer skipped = skip_test_round(test, 1);
    ASSERT_EQ(skipped.refusal, RefereeRefusal::none);
    const std::string bytes = encode_running_test(test);
    const std::optional<RunningTest> back = decode_running_test(bytes);
    ASSERT_TRUE(back);
    // Encoding the decoded test gives the same bytes again, so no field is lost or changed.
    EXPECT_EQ(encode_running_test(*back), bytes);
    EXPECT_EQ(back->last_answer, test.last_answer);
    EXPECT_EQ(back->seed, test.seed);
    EXPECT_EQ(std::memcmp(&back->state.board, &test.state.board, board_cells), 0);
    // One byte short, one byte extra, a changed first byte and empty input are each refused,
    // rather than decoded into a test.
    EXPECT_FALSE(decode_running_test(bytes.substr(0, bytes.size() - 1)));
    EXPECT_FALSE(decode_running_test(bytes + '\0'));
    EXPECT_FALSE(decode_running_test(std::string(1, '\x02') + bytes.substr(1)));
    EXPECT_FALSE(decode_running_test(""));
}

TEST(PlayRequests, ReadOnlyTheBodiesThePageSends) {
    // The four keys fill TestSettings in the order balls, colours, rounds, lines.
    EXPECT_EQ(read_start_request(R"({"balls":42,"colours":7,"rounds":3,"lines":10})"),
              (TestSettings{42, 7, 3, 10}));
    const std::optional<MoveRequest> move =
        read_move_request(R"( {"play":3, "from":[1,2], "to":[7,0]} )");
    ASSERT_TRUE(move);
    EXPECT_EQ(move->play, 3);
    EXPECT_EQ(move->request, (PlayRequest{false, {1, 2}, {7, 0}}));
    // A skip carries no cells.
    EXPECT_EQ(read_move_request(R"({"play":4,"skip":true})")->request.skip, true);
    const std::optional<PlayerTexts> texts = read_send_request(
        u8str(u8R"({"nickname":"\u0410\u043d\u044f \"A\"","country":"RU","city":"Омск"})"));
    ASSERT_TRUE(texts);
    EXPECT_EQ(texts->nickname, u8str(u8"Аня \"A\""));
    EXPECT_EQ(texts->city, u8str(u8"Омск"));
    EXPECT_EQ(texts->email, "");

    const char* refused[] = {
        "",
        R"({"balls":42,"colours":7,"rounds":3})",                       // one missing
        R"({"balls":42,"colours":7,"rounds":3,"lines":10,"seed":1})",   // an unknown key
        R"({"balls":42,"balls":42,"colours":7,"rounds":3,"lines":10})", // a key twice
        R"({"balls":4.2,"colours":7,"rounds":3,"lines":10})",           // a fraction
        R"({"balls":"42","colours":7,"rounds":3,"lines":10})",          // a string
        R"({"balls":99999999999,"colours":7,"rounds":3,"lines":10})",   // beyond 32 bits
        R"({"balls":42,"colours":7,"rounds":3,"lines":10} x)",          // trailing text
        R"({"balls":042,"colours":7,"rounds":3,"lines":10})",           // a leading zero
    };
    for (const char* body : refused) {
        // Each of the four keys exactly once, whole numbers that fit in 32 bits, nothing after the
        // object: anything else is refused.
        EXPECT_FALSE(read_start_request(body)) << body;
    }
    const char* refused_moves[] = {
        R"({"play":1,"from":[1,2]})",
        R"({"play":1,"from":[1,2],"to":[3,4],"skip":true})",
        R"({"play":1,"skip":false})",
        R"({"play":1,"from":[1,2,3],"to":[3,4]})",
        R"({"play":1,"from":[1],"to":[3,4]})",
        R"({"from":[1,2],"to":[3,4]})",
        R"({"play":1,"from":{"c":1},"to":[3,4]})",
        // An optional field of another type is refused, not taken as left out.
        R"({"play":1,"skip":"yes"})",
        R"({"play":1,"skip":1})",
        R"({"play":1,"from":[1,2],"to":[3,4],"skip":"yes"})",
    };
    for (const char* body : refused_moves) {
        // Refused: a move with only one cell, both a move and a skip, a skip of false on its own,
        // cells not of exactly two numbers, a missing play, and an object in place of a pair.
        EXPECT_FALSE(read_move_request(body)) << body;
    }
    const char* refused_texts[] = {
        R"({"nickname":"a","country":"RU"})",                            // city missing
        "{\"nickname\":\"a\x01\",\"country\":\"RU\",\"city\":\"c\"}",    // a raw control byte
        "{\"nickname\":\"\xC0\xAF\",\"country\":\"RU\",\"city\":\"c\"}", // overlong UTF-8
        R"({"nickname":"\ud800","country":"RU","city":"c"})",            // half a surrogate pair
        R"({"nickname":"a","country":"RU","city":"c","hidden":"x"})",
        R"({"nickname":"a","country":"RU","city":"c","birth_year":1990})", // a number
        R"({"nickname":"a","country":"RU","city":"c","email":true})",
        R"({"nickname":"a","country":"RU","city":"c","email":["a","b"]})",
    };
    for (const char* body : refused_texts) {
        // Refused: unknown keys and values that are not strings, as well as raw control bytes,
        // overlong UTF-8 and lone surrogate escapes.
        EXPECT_FALSE(read_send_request(body)) << body;
    }
}

TEST(PlayRequests, PlayerTextsMeetThePanelsRules) {
    // A refusal is truthy and a fine set of texts is not. Empty fields are accepted.
    EXPECT_FALSE(
        player_texts_refusal({u8str(u8"Аня"), "RU", u8str(u8"Омск"), "", "1990", "a@b.c"}));
    EXPECT_TRUE(player_texts_refusal({u8str(u8"\u65e5\u672c"), "", "", "", "", ""})); // not in 1251
    // The length bound falls between 16 and 17 characters.
    EXPECT_TRUE(player_texts_refusal({std::string(17, 'a'), "", "", "", "", ""}));    // too long
    EXPECT_FALSE(player_texts_refusal({std::string(16, 'a'), "", "", "", "", ""}));
    // A three-letter country is refused where "RU" is accepted, and a tab is refused in a
    // nickname.
    EXPECT_TRUE(player_texts_refusal({"", "RUS", "", "", "", ""}));
    EXPECT_TRUE(player_texts_refusal({"a\tb", "", "", "", "", ""}));
}

} // namespace
