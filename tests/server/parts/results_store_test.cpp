// The store on a real SQLite file and on a real PostgreSQL database, from one table of cases:
// one row per link, the place within a settings class, the records of each class, the pages
// and counts of a class, an operator's erasure, every field kept; then what only one of them
// has (the file's modes and damage, a lost connection to the server).
#include "server/open_store.h"
#include "server/store/postgres/postgres_handles.h"
#include "server/store/sqlite/sqlite_store.h"
#include "tests/server/every_store.h"
#include "tests/server/result_links.h"
#include "tests/server/stored_rows.h"
#include "tests/support/postgres_cluster.h"
#include "tests/support/service_process.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <numeric>
#include <thread>

namespace {

ResultRow row_of(const std::vector<std::string>& fields) {
    const LinkReading reading = read_result_link(query_of_fields(fields));
    EXPECT_TRUE(reading.row) << reading.reason;
    return reading.row.value_or(ResultRow{});
}

// A result of 42 balls, 7 colours, 5 × 12 lines unless the settings field is given.
ResultRow result(const std::string& nickname, int moves, const char* balls = "42",
                 const char* colours = "7", const char* rounds_and_lines = "5 12") {
    std::vector<std::string> fields = typical_fields();
    fields[0] = balls;
    fields[1] = colours;
    fields[2] = rounds_and_lines;
    fields[3] = std::to_string(moves);
    fields[4] = nickname;
    return row_of(fields);
}

// A result as large as the program sends: every text at its edit's limit, and the Cyrillic
// ones twice as long in UTF-8. n tells them apart.
ResultRow largest_result(int n) {
    const std::string cyrillic(80, '\xC0'); // code page 1251
    std::string nickname = std::to_string(n);
    nickname.resize(16, '\xC1');
    std::string email = std::to_string(n);
    email.resize(51, 'x');
    return row_of({"42", "7", "999 9999", "9999999", nickname, "\xC0\xC0", cyrillic.substr(0, 25),
                   cyrillic.substr(0, 77), "1990", email});
}

ResultRow result_of_email(const std::string& nickname, const std::string& email) {
    std::vector<std::string> fields = typical_fields();
    fields[4] = nickname;
    fields[9] = email;
    return row_of(fields);
}

// A small class's move counts, fewest first, read back through the store's look-ups: the moves
// at every place, counted.
std::vector<MovesCount> counts_of(ResultsStore& store, const TestSettings& settings) {
    std::vector<MovesCount> counts;
    store.look_up_moves(settings, "", 0, [&](MovesLookup& moves, const ResultStanding&) {
        std::vector<int64_t> places(size_t(moves.results()));
        std::iota(places.begin(), places.end(), 0);
        for (const int32_t m : moves.moves_at(places)) {
            if (counts.empty() || counts.back().total_moves != m) {
                counts.push_back({m, 0});
            }
            ++counts.back().results;
        }
    });
    return counts;
}

// Another program holding the store's write lock, as an operator's tool may: sqlite3 in a
// write transaction, or psql with the results locked against writes (reads still go on).
class HeldWriteLock {
  public:
    HeldWriteLock(StoreKind kind, const std::string& where) {
        if (kind == StoreKind::sqlite) {
            sqlite_ = std::make_unique<SqliteConnection>(where);
            sqlite_->execute("BEGIN IMMEDIATE");
        } else {
            postgres_ = std::make_unique<PostgresConnection>(where, std::chrono::seconds(10));
            postgres_->execute("BEGIN; LOCK TABLE results IN SHARE MODE");
        }
    }
    // Ends the transaction, and with it the lock.
    void release() {
        if (sqlite_) {
            sqlite_->execute("ROLLBACK");
        }
        sqlite_.reset();
        postgres_.reset();
    }

  private:
    std::unique_ptr<SqliteConnection> sqlite_;
    std::unique_ptr<PostgresConnection> postgres_;
};

struct EveryStore : OnEveryStore {
    std::unique_ptr<ResultsStore> open(StoreLimits limits = {}) const {
        return open_results_store(where, limits);
    }
};

INSTANTIATE_TEST_SUITE_P(BothStores, EveryStore,
                         testing::Values(StoreKind::sqlite, StoreKind::postgres), kind_name);

// The file's own cases.
struct StoreTest : testing::Test {
    TemporaryFolder folder;
    std::string db = folder.path("results.sqlite");
};

TEST_P(EveryStore, PlaceIsFewerMovesFirstThenEarlierArrivalWithinTheSettings) {
    const auto store = open();
    struct Step {
        ResultRow row;
        int64_t place, class_size;
        bool new_row;
    };
    const Step steps[] = {
        {result("A", 100), 1, 1, true},
        {result("B", 80), 1, 2, true},
        {result("C", 100), 3, 3, true}, // ties with A, which came first
        {result("D", 65, "42", "6"), 1, 1, true},
        {result("E", 90), 2, 4, true},
        {result("F", 70, "42", "7", "5 11"), 1, 1, true}, // other lines: another class
        {result("G", 70, "43"), 1, 1, true},
        {result("A", 100), 3, 4, false}, // sent again: behind B and E, ahead of C
    };
    int64_t received = 1765324800;
    for (const Step& step : steps) {
        const StoredResult stored = store->store(step.row, ++received);
        EXPECT_EQ(stored.place, step.place) << step.row.utf8_texts.nickname;
        EXPECT_EQ(stored.class_size, step.class_size) << step.row.utf8_texts.nickname;
        EXPECT_EQ(stored.new_row, step.new_row) << step.row.utf8_texts.nickname;
    }
    EXPECT_EQ(store->result_count(), 7);
}

TEST_P(EveryStore, ResultsSentTogetherAreEachStoredOnceWithTheirOwnPlace) {
    // Enough at once that the writer takes several in one transaction.
    constexpr int sent = 200;
    const auto store = open();
    const uint64_t generation = store->generation();
    std::atomic<int> answered{0};
    std::vector<StoreOutcome> outcomes(sent);
    for (int i = 0; i < sent; ++i) {
        // Moves 300 down to 101: each new result is the best so far, and one link twice.
        const int moves = i == sent - 1 ? 300 : 300 - i;
        store->store_async(result("p" + std::to_string(moves), moves), 1765324800 + i,
                           [&, i](StoreOutcome outcome) {
                               outcomes[size_t(i)] = std::move(outcome);
                               ++answered;
                           });
    }
    for (int waited = 0; answered < sent && waited < 3000; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(answered.load(), sent);
    for (int i = 0; i < sent - 1; ++i) {
        ASSERT_EQ(outcomes[size_t(i)].status, StoreStatus::stored) << i;
        EXPECT_EQ(outcomes[size_t(i)].result.place, 1) << i;
        EXPECT_EQ(outcomes[size_t(i)].result.class_size, i + 1) << i;
    }
    const StoreOutcome& again = outcomes.back();
    EXPECT_FALSE(again.result.new_row);
    EXPECT_EQ(again.result.received_at, 1765324800) << "the first arrival's time";
    EXPECT_EQ(again.result.place, sent - 1) << "its place now, behind every later result";
    EXPECT_EQ(store->result_count(), sent - 1);
    EXPECT_NE(store->generation(), generation);
}

TEST_P(EveryStore, AResultWaitsABoundedTimeForALockAnotherProgramHolds) {
    const auto store = open({std::chrono::milliseconds(300), 4096});
    HeldWriteLock other(GetParam(), where);
    const auto start = std::chrono::steady_clock::now();
    try {
        store->store(result("waits", 100), 1765324800);
        ADD_FAILURE() << "stored while another program held the lock";
    } catch (const StoreError& e) {
        EXPECT_STREQ(e.what(), "the store is busy");
    }
    // Generous: only that it ends, not how fast.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(store->result_count(), 0);
    EXPECT_EQ(store->records(10, 100).size(), 0u) << "the records still read meanwhile";
    other.release();
    EXPECT_TRUE(store->store(result("waits", 100), 1765324801).new_row);
}

TEST_P(EveryStore, AFullQueueAnswersBusyAtOnceAndStoresNothingOfIt) {
    const auto store = open({std::chrono::milliseconds(2000), 1});
    HeldWriteLock other(GetParam(), where);
    // The first is taken by the writer, which waits for the lock; the second fills the queue.
    std::atomic<int> busy{0};
    std::atomic<int> answered{0};
    for (int i = 0; i < 5; ++i) {
        store->store_async(result("q" + std::to_string(i), 100 + i), 1765324800,
                           [&](StoreOutcome outcome) {
                               busy += outcome.status == StoreStatus::busy ? 1 : 0;
                               ++answered;
                           });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_GE(busy.load(), 3) << "beyond the one taken and the one queued, busy at once";
    other.release();
    for (int waited = 0; answered < 5 && waited < 1000; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(answered.load(), 5);
    EXPECT_EQ(store->result_count(), 5 - busy.load());
}

// The writer measures the store as it grows, so a flood of results stops at the bound, and a
// refused result stores nothing; reading goes on, and a service given more room still stores.
TEST_P(EveryStore, ResultsAreRefusedFromTheSizeBoundOnAndNothingOfThemIsStored) {
    const auto roomy = open();
    StoreLimits limits;
    limits.max_db_bytes = roomy->size_bytes() + 256 * 1024;
    const auto store = open(limits);
    int stored = 0;
    bool full = false;
    for (int i = 0; i < 3000 && !full; ++i) {
        try {
            store->store(largest_result(i), 1765324800 + i);
            ++stored;
        } catch (const StoreError& e) {
            EXPECT_STREQ(e.what(), "the store is full");
            full = true;
        }
    }
    ASSERT_TRUE(full) << stored << " results stored";
    EXPECT_GT(stored, 0);
    EXPECT_GE(store->size_bytes(), limits.max_db_bytes);
    if (GetParam() == StoreKind::sqlite) {
        // Measured before every batch: beyond the bound by at most one result here.
        EXPECT_LT(store->size_bytes(), limits.max_db_bytes + 128 * 1024);
    }
    EXPECT_EQ(store->result_count(), stored);
    EXPECT_EQ(store->records(10, 100).size(), 1u);
    EXPECT_TRUE(roomy->store(largest_result(-1), 1765324800).new_row);
}

TEST_P(EveryStore, TheSameLinkIsOneRowAnsweredAlikeEachTime) {
    const auto store = open();
    const ResultRow row = result("Twice", 345);
    const StoredResult first = store->store(row, 1765324800);
    const uint64_t generation = store->generation();
    const StoredResult second = store->store(row, 1765411199);
    EXPECT_TRUE(first.new_row);
    EXPECT_FALSE(second.new_row);
    EXPECT_EQ(second.received_at, 1765324800) << "the first arrival's time";
    EXPECT_EQ(second.place, first.place);
    EXPECT_EQ(second.class_size, 1);
    EXPECT_EQ(second.row.utf8_texts.nickname, "Twice");
    EXPECT_EQ(store->result_count(), 1);
    EXPECT_EQ(store->generation(), generation) << "nothing new to show";
}

TEST_P(EveryStore, KeepsEveryFieldAndOpensAgain) {
    { open()->store(row_of(typical_fields()), 1765324800); }
    const auto reopened = open();
    EXPECT_EQ(reopened->result_count(), 1);
    // The same link again is answered from what was stored.
    const StoredResult stored = reopened->store(row_of(typical_fields()), 1765411199);
    EXPECT_FALSE(stored.new_row);
    EXPECT_EQ(stored.received_at, 1765324800);
    const ResultRow& r = stored.row;
    EXPECT_EQ(r.link_key, query_of_fields(typical_fields()));
    EXPECT_EQ(r.settings, (TestSettings{42, 7, 5, 12}));
    EXPECT_EQ(r.total_moves, 345);
    const std::vector<std::string> texts = {r.utf8_texts.nickname,   r.utf8_texts.country,
                                            r.utf8_texts.city,       r.utf8_texts.hidden_text,
                                            r.utf8_texts.birth_year, r.utf8_texts.email};
    EXPECT_EQ(texts, (std::vector<std::string>{"Tester", "ru", utf8_text(u8"Москва"), "hidden",
                                               "1990", "t@x.org"}));
}

TEST_P(EveryStore, RecordsShowTheBestOfEachClassMostPlayedClassFirst) {
    const auto store = open();
    int64_t received = 1765324800;
    // Twelve results of 42 balls with moves 300, 290, ... 190, and two of 35 balls.
    for (int i = 0; i < 12; ++i) {
        store->store(result("p" + std::to_string(i), 300 - 10 * i), ++received);
    }
    store->store(result("slow", 500, "35"), ++received);
    store->store(result("fast", 400, "35"), ++received);

    const std::vector<ClassRecords> classes = store->records(10, 100);
    ASSERT_EQ(classes.size(), 2u);
    EXPECT_EQ(classes[0].settings, (TestSettings{42, 7, 5, 12}));
    EXPECT_EQ(classes[0].class_size, 12);
    ASSERT_EQ(classes[0].results.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        const PublishedResult& r = classes[0].results[size_t(i)];
        EXPECT_EQ(r.place, i + 1);
        EXPECT_EQ(r.nickname, "p" + std::to_string(11 - i));
        EXPECT_EQ(r.total_moves, 190 + 10 * i);
        EXPECT_EQ(r.city, utf8_text(u8"Москва"));
        EXPECT_EQ(r.received_at, 1765324800 + 12 - i);
    }
    EXPECT_EQ(classes[1].settings, (TestSettings{35, 7, 5, 12}));
    ASSERT_EQ(classes[1].results.size(), 2u);
    EXPECT_EQ(classes[1].results[0].nickname, "fast");
    EXPECT_EQ(classes[1].results[1].nickname, "slow");

    const std::vector<ClassRecords> first_only = store->records(10, 1);
    ASSERT_EQ(first_only.size(), 1u);
    EXPECT_EQ(first_only[0].class_size, 12);
    EXPECT_EQ(store->records(3, 100)[0].results.size(), 3u);
}

// Seven results of one class, in order of place: B and E (80 moves), D (90), A, C and G
// (100, in that order of arrival), F (120); and one of another class.
std::unique_ptr<ResultsStore> class_of_seven(const EveryStore& test) {
    auto store = test.open();
    const std::pair<const char*, int> arrivals[] = {{"A", 100}, {"B", 80},  {"C", 100}, {"D", 90},
                                                    {"E", 80},  {"F", 120}, {"G", 100}};
    int64_t received = 1765324800;
    for (const auto& [nickname, moves] : arrivals) {
        store->store(result(nickname, moves), ++received);
    }
    store->store(result("other", 70, "35"), ++received);
    return store;
}

TEST_P(EveryStore, PagesOfAClassStartAtAnyPlaceEvenWithinATie) {
    const auto store = class_of_seven(*this);
    const TestSettings settings{42, 7, 5, 12};
    struct Page {
        int64_t first_place;
        int count;
        std::string nicknames;
    };
    const Page pages[] = {
        {0, 3, "BED"},  {3, 2, "AC"}, // a page that starts at a tie's first
        {4, 10, "CGF"},               // within the tie
        {1, 1, "E"},    {6, 5, "F"},  {7, 5, ""}, {-1, 5, ""}, {0, 0, ""},
    };
    for (const Page& page : pages) {
        const ClassRecords got = store->class_results(settings, page.first_place, page.count);
        EXPECT_EQ(got.settings, settings);
        EXPECT_EQ(got.class_size, 7);
        std::string nicknames;
        for (size_t i = 0; i < got.results.size(); ++i) {
            nicknames += got.results[i].nickname;
            EXPECT_EQ(got.results[i].place, page.first_place + 1 + int64_t(i));
        }
        EXPECT_EQ(nicknames, page.nicknames) << page.first_place << " " << page.count;
    }
    const ClassRecords none = store->class_results({30, 7, 5, 12}, 0, 10);
    EXPECT_EQ(none.class_size, 0);
    EXPECT_TRUE(none.results.empty());
}

TEST_P(EveryStore, MoveCountsListEachMoveCountOfAClassFewestFirst) {
    const auto store = class_of_seven(*this);
    const std::vector<MovesCount> counts = counts_of(*store, {42, 7, 5, 12});
    std::vector<std::pair<int32_t, int64_t>> got;
    for (const MovesCount& c : counts) {
        got.emplace_back(c.total_moves, c.results);
    }
    EXPECT_EQ(got,
              (std::vector<std::pair<int32_t, int64_t>>{{80, 2}, {90, 1}, {100, 3}, {120, 1}}));
    EXPECT_TRUE(counts_of(*store, {30, 7, 5, 12}).empty());
}

TEST_P(EveryStore, EachPublishedGivesEveryResultByClassAndPlace) {
    const auto store = class_of_seven(*this);
    std::vector<std::string> seen;
    store->each_published([&](const TestSettings& settings, const PublishedResult& r) {
        seen.push_back(std::to_string(settings.initial_ball_count) + " " + std::to_string(r.place) +
                       " " + r.nickname + " " + std::to_string(r.total_moves));
    });
    EXPECT_EQ(seen,
              (std::vector<std::string>{"35 1 other 70", "42 1 B 80", "42 2 E 80", "42 3 D 90",
                                        "42 4 A 100", "42 5 C 100", "42 6 G 100", "42 7 F 120"}));
}

TEST_P(EveryStore, ErasesAPlayerByEmailInAnyLatinCaseWithoutBlanksOrByExactNickname) {
    const auto store = open();
    int64_t received = 1765324800;
    const ResultRow rows[] = {
        result_of_email("one", "Player@Example.org"),
        result_of_email("two", "player@example.org"),
        result_of_email("three", "PLAYER@EXAMPLE.ORG"),
        // Only Latin letters fold: these are other addresses.
        result_of_email("four", "ИГРОК@example.org"),
        result_of_email("five", "player@example.org.ru"),
        result_of_email("Six", "six@x.org"),
        // Blanks typed around it (a space, a no-break space) are not part of the address.
        result_of_email("seven", " Player@Example.org\xA0"),
    };
    for (const ResultRow& row : rows) {
        store->store(row, ++received);
    }
    const uint64_t generation = store->generation();
    EXPECT_EQ(store->erase_player(PlayerField::email, "\tpLaYeR@eXaMpLe.OrG "), 4);
    EXPECT_NE(store->generation(), generation);
    EXPECT_EQ(store->erase_player(PlayerField::email, utf8_text(u8"игрок@example.org")), 0);
    EXPECT_EQ(store->erase_player(PlayerField::nickname, "six"), 0);
    EXPECT_EQ(store->erase_player(PlayerField::nickname, "Six"), 1);
    EXPECT_EQ(store->erase_player(PlayerField::nickname, "nobody"), 0);

    // The counts follow: the class, its move counts and the next result's place.
    EXPECT_EQ(store->result_count(), 2);
    const std::vector<ClassRecords> classes = store->records(10, 100);
    ASSERT_EQ(classes.size(), 1u);
    EXPECT_EQ(classes[0].class_size, 2);
    ASSERT_EQ(counts_of(*store, {42, 7, 5, 12}).size(), 1u);
    EXPECT_EQ(counts_of(*store, {42, 7, 5, 12})[0].results, 2);
    EXPECT_EQ(store->store(result("later", 400), ++received).place, 3);
}

TEST_P(EveryStore, ErasingEveryResultOfAClassRemovesTheClassFromRecordsAndCounts) {
    const auto store = open();
    int64_t received = 1765324800;
    // 42 balls: two results of two move counts, both by "gone"; 35 and 36 balls: one each.
    store->store(result("gone", 100), ++received);
    store->store(result("gone", 90), ++received);
    store->store(result("kept", 80, "35"), ++received);
    store->store(result("last", 70, "36"), ++received);
    EXPECT_EQ(store->erase_player(PlayerField::nickname, "gone"), 2);
    EXPECT_EQ(store->erase_player(PlayerField::nickname, "last"), 1);

    const std::vector<ClassRecords> classes = store->records(10, 100);
    ASSERT_EQ(classes.size(), 1u) << "only the class with a result left";
    EXPECT_EQ(classes[0].settings.initial_ball_count, 35);
    EXPECT_EQ(classes[0].class_size, 1);
    for (const TestSettings& erased : {TestSettings{42, 7, 5, 12}, TestSettings{36, 7, 5, 12}}) {
        EXPECT_TRUE(counts_of(*store, erased).empty()) << erased.initial_ball_count;
        EXPECT_EQ(store->class_results(erased, 0, 50).class_size, 0) << erased.initial_ball_count;
    }
    EXPECT_EQ(store->result_count(), 1);
    // The class comes back with the next result as new.
    const StoredResult again = store->store(result("again", 95), ++received);
    EXPECT_EQ(again.place, 1);
    EXPECT_EQ(again.class_size, 1);
}

TEST_P(EveryStore, AnotherServiceOnTheSameStoreSeesEveryChangeInItsGeneration) {
    const auto first = open();
    const auto second = open();
    const uint64_t before = second->generation();
    first->store(result("from the first", 100), 1765324800);
    const uint64_t stored = second->generation();
    EXPECT_NE(stored, before);
    ASSERT_EQ(second->records(10, 100).size(), 1u);
    EXPECT_EQ(second->records(10, 100)[0].results[0].nickname, "from the first");
    const uint64_t first_before = first->generation();
    EXPECT_EQ(second->store(result("from the second", 90), 1765324801).place, 1);
    EXPECT_NE(first->generation(), first_before);
    const uint64_t both = first->generation();
    second->erase_player(PlayerField::nickname, "from the second");
    EXPECT_NE(first->generation(), both) << "an erasure is a change too";
    EXPECT_EQ(first->result_count(), 1);
}

TEST_F(StoreTest, TheFileAndItsCompanionsAreTheOwnersAlone) {
    {
        SqliteStore store(db);
        store.store(result("private", 100), 1765324800);
        for (const char* suffix : {"", "-wal", "-shm"}) {
            struct stat status {};
            ASSERT_EQ(stat((db + suffix).c_str(), &status), 0) << suffix;
            EXPECT_EQ(status.st_mode & 0777, 0600u) << suffix;
        }
    }
    // A file the operator made keeps the mode the operator gave it.
    const std::string own = folder.path("own.sqlite");
    std::ofstream(own).close();
    chmod(own.c_str(), 0640);
    SqliteStore store(own);
    struct stat status {};
    ASSERT_EQ(stat(own.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
}

TEST_F(StoreTest, AFileThatIsDamagedOrNoDatabaseIsRefusedWithOneLine) {
    {
        SqliteStore store(db);
        for (int i = 0; i < 300; ++i) {
            store.store(result("r" + std::to_string(i), 100 + i), 1765324800);
        }
    }
    // Garbage over the fourth page: a page of the table or its indexes.
    {
        std::fstream file(db, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(3 * 4096);
        const std::string garbage(4096, '\x5a');
        file.write(garbage.data(), std::streamsize(garbage.size()));
    }
    const std::string not_a_database = folder.path("notes.txt");
    std::ofstream(not_a_database) << std::string(8192, 'n');
    for (const std::string& path : {db, not_a_database}) {
        try {
            SqliteStore store(path);
            ADD_FAILURE() << path << " was opened";
        } catch (const StoreOpenError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(path + " is damaged"), std::string::npos) << what;
            EXPECT_EQ(what.find('\n'), std::string::npos) << what;
        }
    }
}

TEST_F(StoreTest, AFileThatCannotBeWrittenIsRefusedBeforeAnyResultComes) {
    { SqliteStore made(db); }
    chmod(db.c_str(), 0444);
    // Root writes whatever the mode says: the check runs as an ordinary user then.
    const pid_t child = fork();
    if (child == 0) {
        // A child that hangs ends itself, so the wait below is bounded.
        alarm(30);
        if (geteuid() == 0) {
            chmod(folder.path("").c_str(), 0755);
            if (setgid(65534) != 0 || setuid(65534) != 0) {
                _exit(3);
            }
        }
        try {
            SqliteStore store(db);
        } catch (const StoreOpenError& e) {
            _exit(std::string(e.what()).find("cannot") == 0 ? 0 : 2);
        }
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: opened; 2: another reason; 3: no ordinary user";
}

TEST_F(StoreTest, AFileOfTheFormerVersionGetsItsCountsOnce) {
    {
        SqliteConnection old(db);
        old.execute(R"sql(
            CREATE TABLE results (id INTEGER PRIMARY KEY, link_key TEXT NOT NULL UNIQUE,
                received_at INTEGER NOT NULL, initial_ball_count INTEGER NOT NULL,
                colour_count INTEGER NOT NULL, round_count INTEGER NOT NULL,
                lines_per_round INTEGER NOT NULL, total_moves INTEGER NOT NULL,
                nickname TEXT NOT NULL, country TEXT NOT NULL, city TEXT NOT NULL,
                hidden_text TEXT NOT NULL, birth_year TEXT NOT NULL, email TEXT NOT NULL);
            INSERT INTO results VALUES
                (1, 'a', 1, 42, 7, 5, 12, 200, 'old1', '', '', '', '', ''),
                (2, 'b', 2, 42, 7, 5, 12, 150, 'old2', '', '', '', '', ''),
                (3, 'c', 3, 35, 7, 5, 12, 150, 'old3', '', '', '', '', '');)sql");
    }
    {
        SqliteStore store(db);
        EXPECT_EQ(store.result_count(), 3);
        const StoredResult stored = store.store(result("new", 180), 4);
        EXPECT_EQ(stored.place, 2) << "behind old2's 150, ahead of old1's 200";
        EXPECT_EQ(stored.class_size, 3);
    }
    SqliteStore reopened(db);
    EXPECT_EQ(reopened.result_count(), 4) << "counted once, not again at the next start";
    // An operator's delete keeps the counts true.
    SqliteConnection(db).execute("DELETE FROM results WHERE nickname = 'old2'");
    const std::vector<ClassRecords> classes = reopened.records(10, 100);
    ASSERT_EQ(classes.size(), 2u);
    EXPECT_EQ(classes[0].class_size, 2);
    EXPECT_EQ(classes[0].results[0].nickname, "new");
    EXPECT_EQ(reopened.store(result("later", 170), 5).place, 1);
}

TEST_F(StoreTest, KeepsEveryColumnInWalMode) {
    {
        SqliteStore store(db);
        store.store(row_of(typical_fields()), 1765324800);
    }
    const std::string key = query_of_fields(typical_fields());
    const std::map<std::string, std::string> expected = {{"initial_ball_count", "42"},
                                                         {"colour_count", "7"},
                                                         {"round_count", "5"},
                                                         {"lines_per_round", "12"},
                                                         {"total_moves", "345"},
                                                         {"nickname", "Tester"},
                                                         {"country", "ru"},
                                                         {"city", utf8_text(u8"Москва")},
                                                         {"hidden_text", "hidden"},
                                                         {"birth_year", "1990"},
                                                         {"email", "t@x.org"},
                                                         {"received_at", "1765324800"},
                                                         {"verified", "0"}};
    EXPECT_EQ(stored_row(db, key), expected);

    SqliteConnection connection(db);
    const SqliteStatement mode(connection, "PRAGMA journal_mode");
    SqliteQuery query(mode);
    ASSERT_TRUE(query.step());
    EXPECT_EQ(query.text(0), "wal");
}

TEST_F(StoreTest, ABackUpIsAWholePrivateCopyMadeWhileTheServiceWrites) {
    SqliteStore store(db);
    for (int i = 0; i < 3; ++i) {
        store.store(result("r" + std::to_string(i), 100 + i), 1765324800);
    }
    const std::string copy = folder.path("copy.sqlite");
    back_up_sqlite_file(db, copy);
    struct stat status {};
    ASSERT_EQ(stat(copy.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    SqliteStore copied(copy);
    EXPECT_EQ(copied.result_count(), 3);
    EXPECT_EQ(copied.store(result("next", 61), 1765324801).place, 1);
    // Never over a file that is there, nor from one that is not.
    EXPECT_THROW(back_up_sqlite_file(db, copy), StoreError);
    EXPECT_THROW(back_up_sqlite_file(folder.path("missing.sqlite"), folder.path("c2.sqlite")),
                 StoreError);
    EXPECT_EQ(SqliteStore(copy).result_count(), 4);
}

// The server's own cases: its URI, a connection it drops, a server that stops answering.
struct PostgresStoreTest : testing::Test {
    std::string uri = new_postgres_database();
};

TEST(PostgresStoreOpen, ABadOrUnreachableAddressIsRefusedInOneLineWithoutThePassword) {
    const std::pair<std::string, std::string> cases[] = {
        {"postgresql://player:sekret@/results?host=/nonexistent-trivelle",
         "cannot use PostgreSQL at postgresql://player:***@/results?host=/nonexistent-trivelle: "
         "cannot connect: "},
        {"postgres://player@/results?host=/nonexistent-trivelle&password=sekret",
         "cannot use PostgreSQL at postgres://player@/results?host=/nonexistent-trivelle"
         "&password=***: cannot connect: "},
        {"postgresql://player:sekret@localhost:port/results",
         "cannot use PostgreSQL at postgresql://player:***@localhost:port/results: "},
        {"postgresql://player:sekret@/results?nonsense=1", "cannot use PostgreSQL at "},
    };
    for (const auto& [uri, start] : cases) {
        try {
            open_results_store(uri);
            ADD_FAILURE() << uri << " was opened";
        } catch (const StoreOpenError& e) {
            const std::string what = e.what();
            EXPECT_EQ(what.substr(0, start.size()), start) << what;
            EXPECT_EQ(what.find("sekret"), std::string::npos) << what;
            EXPECT_EQ(what.find('\n'), std::string::npos) << what;
        }
    }
}

TEST_F(PostgresStoreTest, OpensNoMoreConnectionsThanItsBoundHoweverManyAskAtOnce) {
    ASSERT_FALSE(uri.empty());
    StoreLimits limits;
    limits.db_connections = 3; // the writer's and two for reading
    const auto store = open_results_store(uri, limits);
    store->store(result("one", 100), 1765324800);
    std::atomic<int> read{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 12; ++i) {
        readers.emplace_back([&] {
            for (int n = 0; n < 10; ++n) {
                read += store->records(10, 100).size() == 1 ? 1 : 0;
            }
        });
    }
    for (std::thread& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(read.load(), 120) << "each waited for a connection rather than failing";
    PostgresConnection admin(uri, std::chrono::seconds(10));
    const PostgresResult open = admin.run(
        "SELECT count(*) FROM pg_stat_activity WHERE application_name = 'trivelle-results' "
        "AND datname = current_database() AND pid <> pg_backend_pid()");
    EXPECT_EQ(open.integer(0, 0), 3);
}

TEST_F(PostgresStoreTest, AnOperatorsTruncateEmptiesTheCountsAndChangesTheGeneration) {
    ASSERT_FALSE(uri.empty());
    const auto store = open_results_store(uri);
    store->store(result("one", 100), 1765324800);
    store->store(result("two", 90, "35"), 1765324801);
    ResultRow refereed = result("three", 80);
    refereed.link_key = "v" + std::string(32, '3');
    refereed.verified = true;
    store->store(refereed, 1765324801);
    const uint64_t generation = store->generation();
    PostgresConnection(uri, std::chrono::seconds(10)).execute("TRUNCATE results");
    EXPECT_NE(store->generation(), generation);
    EXPECT_EQ(store->result_count(), 0);
    EXPECT_EQ(store->verified_class_results({42, 7, 5, 12}, 0, 10).class_size, 0);
    EXPECT_TRUE(store->records(10, 100).empty());
    EXPECT_TRUE(counts_of(*store, {42, 7, 5, 12}).empty());
    const StoredResult again = store->store(result("one", 100), 1765324802);
    EXPECT_TRUE(again.new_row);
    EXPECT_EQ(again.class_size, 1);
}

TEST_F(PostgresStoreTest, ConnectionsTheServerDropsAreMadeAgainWithoutLosingAResult) {
    ASSERT_FALSE(uri.empty());
    const auto store = open_results_store(uri);
    store->store(result("before", 100), 1765324800);
    ASSERT_EQ(store->records(10, 100).size(), 1u);
    // As a restart of the server does, or an operator's pg_terminate_backend.
    PostgresConnection admin(uri, std::chrono::seconds(10));
    const PostgresResult ended =
        admin.run("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                  "WHERE application_name = 'trivelle-results' AND pid <> pg_backend_pid()");
    EXPECT_GE(ended.rows(), 2) << "the writer's and a reader's";
    EXPECT_TRUE(store->store(result("after", 90), 1765324801).new_row);
    const std::vector<ClassRecords> classes = store->records(10, 100);
    ASSERT_EQ(classes.size(), 1u);
    EXPECT_EQ(classes[0].results[0].nickname, "after");
    EXPECT_EQ(store->result_count(), 2);
}

TEST_F(PostgresStoreTest, AServerThatStopsAnsweringCostsABoundedWaitThenTheStoreRecovers) {
    ASSERT_FALSE(uri.empty());
    StoreLimits limits;
    limits.db_timeout = std::chrono::milliseconds(500);
    const auto store = open_results_store(uri, limits);
    store->store(result("before", 100), 1765324800);
    {
        const PausedPostgresServer paused;
        ASSERT_TRUE(paused.paused());
        const auto start = std::chrono::steady_clock::now();
        EXPECT_THROW(store->store(result("unanswered", 90), 1765324801), StoreError);
        EXPECT_THROW(store->records(10, 100), StoreError);
        // Generous: only that the waits end.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    }
    EXPECT_TRUE(store->store(result("after", 80), 1765324802).new_row);
    EXPECT_EQ(store->records(10, 100)[0].results[0].nickname, "after");
    EXPECT_EQ(store->result_count(), 2) << "the unanswered result was not stored";
}

} // namespace
