// trivelle-admin on a real results file, alone and beside a running service: its refusals, a
// player's results erased (and gone from the records at once), the public columns exported,
// a backup taken while results arrive, the counts of each class, and the store's size against
// the bound from which the service refuses results.
#include "server/admin/operator_commands.h"
#include "server/open_store.h"
#include "server/store/sqlite/sqlite_store.h"
#include "tests/server/every_store.h"
#include "tests/server/result_links.h"
#include "tests/server/service_fixture.h"
#include "tests/server/stored_rows.h"
#include "tests/support/command_run.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <thread>

namespace {

CommandRun admin(const std::string& arguments) {
    return run_command(std::string(TRIVELLE_ADMIN) + " " + arguments + " 2>&1");
}

ResultRow row(const std::string& nickname, int moves, const std::string& email,
              const char* balls = "42", const std::string& city = "Tver") {
    std::vector<std::string> fields = typical_fields();
    fields[0] = balls;
    fields[3] = std::to_string(moves);
    fields[4] = nickname;
    fields[6] = city;
    fields[9] = email;
    return *read_result_link(query_of_fields(fields)).row;
}

void fill(const std::string& where, const std::vector<ResultRow>& rows) {
    const std::unique_ptr<ResultsStore> store = open_results_store(where);
    for (size_t i = 0; i < rows.size(); ++i) {
        store->store(rows[i], 1765324800 + int64_t(i) * 86400);
    }
}

int64_t result_count(const std::string& where) { return open_results_store(where)->result_count(); }

struct OperatorTool : testing::Test {
    TemporaryFolder folder;
    std::string db = folder.path("results.sqlite");
    void fill(const std::vector<ResultRow>& rows) { ::fill(db, rows); }
};

using OperatorToolOnEveryStore = OnEveryStore;
INSTANTIATE_TEST_SUITE_P(BothStores, OperatorToolOnEveryStore,
                         testing::Values(StoreKind::sqlite, StoreKind::postgres), kind_name);

TEST_F(OperatorTool, RefusesAWrongCommandLineInOneLineWithStatusTwo) {
    const std::string d = " --db " + db;
    const std::string wrong[] = {"",
                                 "forget" + d,
                                 "export",
                                 "erase" + d,
                                 "erase --email a@b.c --nickname n" + d,
                                 "erase --email",
                                 "erase --email ' '" + d,
                                 "backup" + d,
                                 "export --to x" + d,
                                 "counts --verbose yes" + d,
                                 "size --max-db-bytes 0" + d,
                                 "size --max-db-bytes 2G" + d,
                                 "counts --max-db-bytes 4096" + d};
    for (const std::string& line : wrong) {
        const CommandRun run = admin(line);
        EXPECT_EQ(run.exit_code, 2) << line;
        EXPECT_EQ(run.output.rfind("trivelle-admin: ", 0), 0u) << line << "\n" << run.output;
        EXPECT_NE(run.output.find("usage: trivelle-admin"), std::string::npos) << line;
    }
    EXPECT_EQ(admin("backup --db postgresql://localhost/x --to copy").exit_code, 2)
        << "PostgreSQL is backed up with its own tools";
    const CommandRun help = admin("--help");
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_EQ(help.output.rfind("usage: trivelle-admin", 0), 0u);
}

TEST_F(OperatorTool, AMissingFileIsAnErrorAndIsNotCreated) {
    for (const char* command : {"counts", "export", "erase --nickname n"}) {
        const CommandRun run = admin(std::string(command) + " --db " + db);
        EXPECT_EQ(run.exit_code, 1) << command;
        EXPECT_EQ(run.output, "trivelle-admin: no results file at " + db + "\n");
    }
    struct stat file {};
    EXPECT_NE(stat(db.c_str(), &file), 0);
    const CommandRun damaged = admin("counts --db " + folder.path(""));
    EXPECT_EQ(damaged.exit_code, 1) << damaged.output;
    const CommandRun unreachable = admin("counts --db postgresql://nobody:secret@127.0.0.1:1/x");
    EXPECT_EQ(unreachable.exit_code, 1) << unreachable.output;
    EXPECT_EQ(unreachable.output.find("secret"), std::string::npos) << "no password shown";
}

TEST_P(OperatorToolOnEveryStore, ErasesByEMailInAnyCaseOrByExactNicknameAndCountsFollow) {
    fill(where,
         {row("Ann", 100, "ann@x.org"), row("Bob", 90, "bob@x.org"), row("Ann", 80, "ANN@X.org"),
          row("ann", 70, "other@x.org"), row("Cid", 60, "cid@x.org", "35")});
    struct Step {
        const char* arguments;
        const char* told;
        int64_t left;
    };
    const Step steps[] = {
        {"erase --email Ann@x.ORG", "erased 2 results\n", 3},
        {"erase --email ann@x.org", "erased 0 results\n", 3},
        {"erase --email ' bob@x.org '", "erased 1 result\n", 2},
        {"erase --nickname ANN", "erased 0 results\n", 2},
        {"erase --nickname ' ann'", "erased 0 results\n", 2},
        // The last of its class: the class is gone from the counts too.
        {"erase --nickname ann", "erased 1 result\n", 1},
    };
    for (const Step& step : steps) {
        const CommandRun run = admin(std::string(step.arguments) + " --db '" + where + "'");
        EXPECT_EQ(run.exit_code, 0) << step.arguments;
        EXPECT_EQ(run.output, step.told) << step.arguments;
        EXPECT_EQ(result_count(where), step.left) << step.arguments;
    }
    const CommandRun counts = admin("counts --db '" + where + "'");
    EXPECT_EQ(counts.exit_code, 0);
    EXPECT_EQ(counts.output, "balls\tcolours\trounds\tlines_per_round\tresults\n"
                             "35\t7\t5\t12\t1\n");
}

TEST_P(OperatorToolOnEveryStore, ExportsOnlyThePublicColumnsInOrderOfPlaceAsCsv) {
    fill(where, {row("Quote\"d, name", 120, "q@x.org", "42", "\xCC\xEE\xF1\xEA\xE2\xE0"),
                 row("=HYPERLINK(1)", 100, "h@x.org"), row("Cid", 60, "cid@x.org", "35")});
    const CommandRun run = admin("export --db '" + where + "'");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.output,
              "balls,colours,rounds,lines_per_round,place,moves,accuracy,nickname,country,city,"
              "date\r\n"
              "35,7,5,12,1,60,1000.000,\"Cid\",\"ru\",\"Tver\",2025-12-12\r\n"
              "42,7,5,12,1,100,600.000,\"'=HYPERLINK(1)\",\"ru\",\"Tver\",2025-12-11\r\n"
              "42,7,5,12,2,120,500.000,\"Quote\"\"d, name\",\"ru\","
              "\"\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0\",2025-12-10\r\n");
    for (const char* hidden : {"@x.org", "hidden", "1990"}) {
        EXPECT_EQ(run.output.find(hidden), std::string::npos) << hidden;
    }
}

// The tool measures the store as the service does: from that size on, the service refuses
// results with 507 and stores nothing, while every page still answers.
TEST_P(OperatorToolOnEveryStore, SizeShowsHowNearTheBoundIsFromWhichTheServiceRefusesResults) {
    fill(where, {row("Kept", 90, "kept@x.org")});
    const CommandRun measured = admin("size --db '" + where + "'");
    ASSERT_EQ(measured.exit_code, 0) << measured.output;
    const int64_t size = std::atoll(measured.output.c_str());
    ASSERT_GT(size, 0) << measured.output;
    EXPECT_EQ(measured.output, std::to_string(size) + " of 2147483648 bytes (0.0 %)\n");

    const std::string bound = std::to_string(size);
    ServiceProcess service(TRIVELLE_RESULTS_SERVICE, where, {"--max-db-bytes=" + bound});
    ASSERT_TRUE(service.started());
    const Answer refused = get(service, result_path(typical_query("Refused", 80)));
    EXPECT_EQ(refused.status, 507);
    EXPECT_EQ(refused.header("Cache-Control"), "no-store");
    EXPECT_NE(refused.body.find("507"), std::string::npos);
    EXPECT_EQ(result_count(where), 1);
    for (const char* page : {"/records", "/records/42-7-5x12", "/rules", "/"}) {
        const Answer answer = get(service, page);
        EXPECT_EQ(answer.status, 200) << page;
        EXPECT_EQ(answer.body.find("Refused"), std::string::npos) << page;
    }
    EXPECT_NE(get(service, "/records").body.find("Kept"), std::string::npos);

    const CommandRun full = admin("size --max-db-bytes " + bound + " --db '" + where + "'");
    EXPECT_EQ(full.exit_code, 0) << full.output;
    EXPECT_NE(full.output.find(" of " + bound + " bytes ("), std::string::npos) << full.output;
    EXPECT_NE(full.output.find(" %): new results are refused\n"), std::string::npos) << full.output;
}

TEST(OperatorExport, ATextThatBeginsLikeAFormulaGetsAnApostropheAfterAnyBlanks) {
    const std::pair<const char*, const char*> cases[] = {
        {"=1+1", "\"'=1+1\""},
        {"+7 900", "\"'+7 900\""},
        {"-1", "\"'-1\""},
        {"@SUM(A1)", "\"'@SUM(A1)\""},
        {" =1+1", "\"' =1+1\""},
        {"\xC2\xA0\xC2\xA0-2", "\"'\xC2\xA0\xC2\xA0-2\""}, // no-break spaces
        {"\t \t@x", "\"'\t \t@x\""},
        {"\tTab", "\"'\tTab\""},
        {"\xE3\x80\x80+3", "\"'\xE3\x80\x80+3\""}, // an ideographic space
        // Not formulas: nothing added.
        {"Ann", "\"Ann\""},
        {"a=b", "\"a=b\""},
        {"  Ann", "\"  Ann\""},
        {" ", "\" \""},
        {"", "\"\""},
        {"\xC2\xA1-x", "\"\xC2\xA1-x\""}, // an inverted exclamation mark, no blank
    };
    for (const auto& [nickname, field] : cases) {
        const PublishedResult result{1, nickname, "ru", "Tver", 100, 1765324800};
        EXPECT_EQ(published_csv_line({42, 7, 5, 12}, result),
                  std::string("42,7,5,12,1,100,600.000,") + field +
                      ",\"ru\",\"Tver\",2025-12-10\r\n")
            << nickname;
    }
}

TEST_F(OperatorTool, WorksBesideARunningServiceWhoseRecordsFollowAnErasure) {
    fill({row("Gone", 100, "gone@x.org"), row("Kept", 90, "kept@x.org")});
    ServiceProcess service(TRIVELLE_RESULTS_SERVICE, db);
    ASSERT_TRUE(service.started());
    ASSERT_NE(get(service, "/records").body.find("Gone"), std::string::npos);

    // Results keep arriving while the backup is taken and the player erased.
    std::atomic<bool> sending{true};
    std::atomic<int> stored{0};
    std::thread sender([&] {
        for (int i = 0; sending && i < 2000; ++i) {
            stored +=
                get(service, result_path(typical_query("s" + std::to_string(i), 200 + i))).status ==
                        200
                    ? 1
                    : 0;
        }
    });
    while (stored < 20) {
        std::this_thread::yield();
    }
    const std::string copy = folder.path("copy.sqlite");
    const CommandRun backup = admin("backup --db " + db + " --to " + copy);
    const CommandRun erase = admin("erase --email GONE@x.org --db " + db);
    sending = false;
    sender.join();

    EXPECT_EQ(backup.exit_code, 0) << backup.output;
    struct stat mode {};
    ASSERT_EQ(stat(copy.c_str(), &mode), 0);
    EXPECT_EQ(mode.st_mode & 0777, 0600u) << "the copy holds e-mails too";
    {
        SqliteConnection check(copy);
        const SqliteStatement integrity(check, "PRAGMA integrity_check");
        SqliteQuery query(integrity);
        ASSERT_TRUE(query.step());
        EXPECT_EQ(query.text(0), "ok");
    }
    const int64_t copied = stored_count(copy);
    EXPECT_GE(copied, 2 + 20);
    EXPECT_LE(copied, 2 + stored.load());
    EXPECT_EQ(admin("backup --db " + db + " --to " + copy).exit_code, 1)
        << "an existing file is never overwritten";

    EXPECT_EQ(erase.output, "erased 1 result\n");
    const std::string records = get(service, "/records").body;
    EXPECT_EQ(records.find("Gone"), std::string::npos) << "erased from the page at once";
    EXPECT_NE(records.find("Kept"), std::string::npos);
    EXPECT_EQ(stored_count(db), 1 + stored.load());
}

} // namespace
