// The referee's running tests in the SQLite file, on a connection of their own.
#include "server/store/sqlite/sqlite_running_tests.h"

#include "server/store/results_store.h"

#include <sqlite3.h>

#include <algorithm>

namespace {

// The partial indexes count one client's, one network's and all running tests without
// reading the tests themselves or the finished ones; the one by time finds the expired ones.
constexpr const char* running_tests_table = R"sql(
CREATE TABLE IF NOT EXISTS running_tests (
    id TEXT PRIMARY KEY,
    address TEXT NOT NULL,
    answered INTEGER NOT NULL,
    state BLOB NOT NULL,
    touched_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS running_tests_by_touch ON running_tests (touched_at);
)sql";

// What a file of an earlier version lacks; its tests are all running, in no network.
constexpr const char* added_columns[][2] = {
    {"network", "ALTER TABLE running_tests ADD COLUMN network TEXT NOT NULL DEFAULT ''"},
    {"phase", "ALTER TABLE running_tests ADD COLUMN phase INTEGER NOT NULL DEFAULT 0"},
    {"pace_whole_at",
     "ALTER TABLE running_tests ADD COLUMN pace_whole_at INTEGER NOT NULL DEFAULT 0"},
};

// Run only after the columns are added, since each partial index filters on phase, which a file of
// an earlier version lacks until then; the WHERE phase = 0 keeps finished tests out of every
// count.
constexpr const char* running_indexes = R"sql(
DROP INDEX IF EXISTS running_tests_by_address;
CREATE INDEX IF NOT EXISTS running_tests_at_address ON running_tests (address, touched_at)
    WHERE phase = 0;
CREATE INDEX IF NOT EXISTS running_tests_at_network ON running_tests (network, touched_at)
    WHERE phase = 0;
CREATE INDEX IF NOT EXISTS running_tests_running ON running_tests (touched_at) WHERE phase = 0;
)sql";

// Counted no further than the bound, so that an admission reads at most the bounds' worth of
// the indexes.
constexpr const char* count_at_address = R"sql(
SELECT count(*) FROM (SELECT 1 FROM running_tests
    WHERE address = ?1 AND phase = 0 AND touched_at >= ?2 LIMIT ?3))sql";
constexpr const char* count_at_network = R"sql(
SELECT count(*) FROM (SELECT 1 FROM running_tests
    WHERE network = ?1 AND phase = 0 AND touched_at >= ?2 LIMIT ?3))sql";
// Names no ?1, yet ?2 and ?3 make slot 1 a valid parameter, so the empty key that counted() binds
// there is accepted and ignored.
constexpr const char* count_in_all = R"sql(
SELECT count(*) FROM (SELECT 1 FROM running_tests
    WHERE phase = 0 AND touched_at >= ?2 LIMIT ?3))sql";

bool has_column(SqliteConnection& connection, const char* column) {
    const SqliteStatement find(connection,
                               "SELECT 1 FROM pragma_table_info('running_tests') WHERE name = ?1");
    SqliteQuery query(find);
    query.bind(1, std::string(column));
    return query.step();
}

} // namespace

// The order matters: the table first, then each missing column with its default, and the indexes
// last, since they name network and phase. The CREATE TABLE lacks the three added columns, so a
// new file gets them through the same ALTERs as an old one.
void make_sqlite_running_tests(SqliteConnection& connection) {
    connection.execute(running_tests_table);
    for (const auto& [column, alter] : added_columns) {
        if (!has_column(connection, column)) {
            connection.execute(alter);
        }
    }
    connection.execute(running_indexes);
}

// connection_ is declared before every statement, so it is open when they are prepared. changes_
// is declared last, so the statements its callback reaches through commit() already exist.
SqliteRunningTests::SqliteRunningTests(SqliteConnection connection,
                                       std::chrono::milliseconds lock_wait)
    : lock_wait_(lock_wait), connection_(std::move(connection)),
      at_address_(connection_, count_at_address), at_network_(connection_, count_at_network),
      in_all_(connection_, count_in_all),
      insert_(connection_,
              "INSERT INTO running_tests (id, address, network, answered, state, touched_at, "
              "phase, pace_whole_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"),
      find_(connection_,
            "SELECT address, network, answered, state, touched_at, phase, pace_whole_at "
            "FROM running_tests WHERE id = ?1 AND touched_at >= ?2"),
      replace_(connection_,
               "UPDATE running_tests SET answered = ?1, state = ?2, touched_at = ?3, phase = ?4, "
               "pace_whole_at = ?5 WHERE id = ?6 AND answered = ?7"),
      remove_idle_(connection_, "DELETE FROM running_tests WHERE touched_at < ?1"),
      changes_(most_waiting_changes,
               [this](const std::vector<RunningTestChange*>& changes) { commit(changes); }) {}

// Waits at most lock_wait for the connection, which other threads share. Only SqliteError is
// translated, so any other exception passes through unchanged.
template <typename Use> auto SqliteRunningTests::holding(Use use) {
    const std::unique_lock held(mutex_, lock_wait_);
    if (!held.owns_lock()) {
        throw StoreError("the store is busy");
    }
    try {
        return use();
    } catch (const SqliteError& e) {
        throw StoreError(e.code == SQLITE_BUSY || e.code == SQLITE_LOCKED ? "the store is busy"
                                                                          : e.what());
    }
}

// The bound is clamped to zero because SQLite reads a negative LIMIT as no limit. With bound -1
// the count is 0 and 0 >= -1, so the caller finds the bound full. With bound 3 and five running
// tests, the count stops at 3 and 3 >= 3.
int64_t SqliteRunningTests::counted(const SqliteStatement& statement, const std::string& key,
                                    int64_t idle_before, int64_t bound) {
    SqliteQuery count(statement);
    count.bind(1, key).bind(2, idle_before).bind(3, std::max<int64_t>(bound, 0));
    count.step();
    return count.integer(0);
}

// The bounds are checked in order: address, then network, then all. The first full one names the
// refusal, and the row is inserted only when none is full. Because commit() runs this inside its
// transaction, the counts and the insert see no other service's writes in between.
TestAdmission SqliteRunningTests::admit(const RunningTestChange& change) {
    const RunningTestRecord& test = change.test;
    const TestBounds& bounds = change.bounds;
    if (counted(at_address_, test.address, change.idle_before, bounds.per_address) >=
        bounds.per_address) {
        return TestAdmission::address_full;
    }
    if (counted(at_network_, test.network, change.idle_before, bounds.per_network) >=
        bounds.per_network) {
        return TestAdmission::network_full;
    }
    if (counted(in_all_, {}, change.idle_before, bounds.in_all) >= bounds.in_all) {
        return TestAdmission::service_full;
    }
    SqliteQuery insert(insert_);
    insert.bind(1, test.id).bind(2, test.address).bind(3, test.network).bind(4, test.answered);
    insert.bind_blob(5, test.state).bind(6, test.touched_at).bind(7, int64_t(test.phase));
    insert.bind(8, test.pace_whole_at);
    insert.step();
    return TestAdmission::admitted;
}

// One transaction for every change waiting, committed with one sync. The write lock is held
// from the first statement on, so that two services on the file count one after the other.
void SqliteRunningTests::commit(const std::vector<RunningTestChange*>& changes) {
    holding([&] {
        SqliteTransaction transaction(connection_);
        for (RunningTestChange* change : changes) {
            // An add gets its admission here; every other change is a replacement guarded by the
            // answered it expects.
            if (change->kind == RunningTestChange::Kind::add) {
                change->admission = admit(*change);
                continue;
            }
            const RunningTestRecord& test = change->test;
            SqliteQuery query(replace_);
            query.bind(1, test.answered).bind_blob(2, test.state).bind(3, test.touched_at);
            query.bind(4, int64_t(test.phase)).bind(5, test.pace_whole_at);
            query.bind(6, test.id).bind(7, change->expected_answered);
            query.step();
            // Read while the connection is still held, so the count belongs to this UPDATE. It is
            // 0 when another request raised answered first or the row is gone.
            change->replaced = connection_.changes() > 0;
        }
        // Every change in the batch is committed with one sync, so all of them reach the disk
        // before any caller learns its outcome.
        transaction.commit();
    });
}

// The test is not written here. It joins the waiting changes, and its admission is set by admit()
// when commit() runs the batch.
TestAdmission SqliteRunningTests::add(const RunningTestRecord& test, const TestBounds& bounds,
                                      int64_t idle_before) {
    return changes_.add(test, bounds, idle_before);
}

std::optional<RunningTestRecord> SqliteRunningTests::find(std::string_view id,
                                                          int64_t idle_before) {
    // The touched_at >= idle_before filter hides an expired test that is not yet removed, matching
    // the counts.
    return holding([&]() -> std::optional<RunningTestRecord> {
        SqliteQuery query(find_);
        query.bind(1, std::string(id)).bind(2, idle_before);
        if (!query.step()) {
            return std::nullopt;
        }
        // Fields follow the record's declaration order: id, address, network, answered, state,
        // touched_at, phase, pace_whole_at. answered is narrowed to int32_t, and phase is cast
        // without a range check.
        return RunningTestRecord{std::string(id),
                                 query.text(0),
                                 query.text(1),
                                 int32_t(query.integer(2)),
                                 query.blob(3),
                                 query.integer(4),
                                 TestPhase(query.integer(5)),
                                 query.integer(6)};
    });
}

// Batched like add, so a replacement is durable, and its result is known, only once its group
// commits.
bool SqliteRunningTests::replace(const RunningTestRecord& test, int32_t expected_answered) {
    return changes_.replace(test, expected_answered);
}

// Deletes by time alone, whatever the phase, so expired over and sent tests go too. changes() is
// read under the same hold, so no other statement on this connection can alter the count.
int64_t SqliteRunningTests::remove_idle(int64_t idle_before) {
    return holding([&] {
        SqliteQuery query(remove_idle_);
        query.bind(1, idle_before);
        query.step();
        return connection_.changes();
    });
}
