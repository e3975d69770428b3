// The referee's running tests in PostgreSQL, on connections the store lends.
#include "server/store/postgres/postgres_running_tests.h"

#include "server/store/postgres/postgres_handles.h"

#include <algorithm>

namespace {

// The partial indexes count one client's, one network's and all running tests without
// reading the tests themselves or the finished ones; the one by time finds the expired ones.
constexpr const char* running_tests_table = R"sql(
SET LOCAL client_min_messages = warning; -- what already exists is no news at every start
CREATE TABLE IF NOT EXISTS running_tests (
    id text COLLATE "C" PRIMARY KEY,
    address text COLLATE "C" NOT NULL,
    answered integer NOT NULL,
    state bytea NOT NULL,
    touched_at bigint NOT NULL
);
CREATE INDEX IF NOT EXISTS running_tests_by_touch ON running_tests (touched_at);
-- What a database of an earlier version lacks; its tests are all running, in no network. A
-- constant default rewrites no row.
ALTER TABLE running_tests ADD COLUMN IF NOT EXISTS network text COLLATE "C" NOT NULL DEFAULT '';
ALTER TABLE running_tests ADD COLUMN IF NOT EXISTS phase integer NOT NULL DEFAULT 0;
ALTER TABLE running_tests ADD COLUMN IF NOT EXISTS pace_whole_at bigint NOT NULL DEFAULT 0;
DROP INDEX IF EXISTS running_tests_by_address;
CREATE INDEX IF NOT EXISTS running_tests_at_address ON running_tests (address, touched_at)
    WHERE phase = 0;
CREATE INDEX IF NOT EXISTS running_tests_at_network ON running_tests (network, touched_at)
    WHERE phase = 0;
CREATE INDEX IF NOT EXISTS running_tests_running ON running_tests (touched_at) WHERE phase = 0;
)sql";

// Admissions take turns under one lock, whichever service admits, so that the counts and the
// insert of one are never interleaved with another's; moves never take it. Its number is the
// schema's lock's (see the store) plus one.
constexpr const char* admission_lock = "SELECT pg_advisory_xact_lock(7166148)";

// A client or network already full, counted without the lock: refused at once, so that a
// crowd of refused starts does not queue the others behind the lock.
constexpr const char* full_before_lock = R"sql(
SELECT (SELECT count(*) FROM (SELECT FROM running_tests WHERE address = $1::text AND phase = 0
            AND touched_at >= $3::bigint LIMIT $4::bigint) a) >= $4::bigint,
       (SELECT count(*) FROM (SELECT FROM running_tests WHERE network = $2::text AND phase = 0
            AND touched_at >= $3::bigint LIMIT $5::bigint) n) >= $5::bigint)sql";

// Counted no further than the bounds ($8 for the address, $9 the network, $10 in all), so that
// an admission reads at most the bounds' worth of the indexes; the test is inserted when all
// are below. The statement's snapshot is taken after the lock is held, so it sees every
// admission before.
constexpr const char* admit = R"sql(
WITH counted AS (
    SELECT (SELECT count(*) FROM (SELECT FROM running_tests WHERE address = $2::text
                AND phase = 0 AND touched_at >= $7::bigint LIMIT $8::bigint) a) AS at_address,
           (SELECT count(*) FROM (SELECT FROM running_tests WHERE network = $3::text
                AND phase = 0 AND touched_at >= $7::bigint LIMIT $9::bigint) n) AS at_network,
           (SELECT count(*) FROM (SELECT FROM running_tests
                WHERE phase = 0 AND touched_at >= $7::bigint LIMIT $10::bigint) e) AS everywhere),
added AS (
    INSERT INTO running_tests (id, address, network, answered, state, touched_at, phase,
                               pace_whole_at)
    SELECT $1::text, $2::text, $3::text, $4::integer, decode($5::text, 'hex'), $6::bigint,
           $11::integer, $12::bigint FROM counted
    WHERE at_address < $8::bigint AND at_network < $9::bigint AND everywhere < $10::bigint)
SELECT at_address, at_network, everywhere FROM counted)sql";

constexpr const char* replace_test = R"sql(
UPDATE running_tests SET answered = $1, state = decode($2, 'hex'), touched_at = $3, phase = $4,
    pace_whole_at = $5
WHERE id = $6 AND answered = $7)sql";

std::string hex_of(const std::string& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

// PostgreSQL's encode(..., 'hex'): lowercase digits, two a byte.
std::string bytes_of_hex(const std::string& hex) {
    const auto value = [](char digit) { return digit <= '9' ? digit - '0' : digit - 'a' + 10; };
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += char(value(hex[i]) << 4 | value(hex[i + 1]));
    }
    return bytes;
}

} // namespace

void make_postgres_running_tests(PostgresConnection& connection) {
    connection.execute(running_tests_table);
}

PostgresRunningTests::PostgresRunningTests(PostgresLender& lender)
    : lender_(lender),
      changes_(most_waiting_changes,
               [this](const std::vector<RunningTestChange*>& changes) { commit(changes); }) {}

namespace {

std::string bound_text(int64_t bound) { return std::to_string(std::max<int64_t>(bound, 0)); }

void admit_under_lock(PostgresConnection& connection, RunningTestChange& change) {
    const RunningTestRecord& test = change.test;
    const TestBounds& bounds = change.bounds;
    const PostgresResult counted = connection.run(
        admit,
        {test.id, test.address, test.network, std::to_string(test.answered), hex_of(test.state),
         std::to_string(test.touched_at), std::to_string(change.idle_before),
         bound_text(bounds.per_address), bound_text(bounds.per_network), bound_text(bounds.in_all),
         std::to_string(int32_t(test.phase)), std::to_string(test.pace_whole_at)});
    change.admission = counted.integer(0, 0) >= bounds.per_address   ? TestAdmission::address_full
                       : counted.integer(0, 1) >= bounds.per_network ? TestAdmission::network_full
                       : counted.integer(0, 2) >= bounds.in_all      ? TestAdmission::service_full
                                                                     : TestAdmission::admitted;
}

} // namespace

// One transaction for every change waiting, committed with one flush of the log whatever the
// lent connection's own setting. Moves are changed in the order of their ids, so that two
// services' batches over the same tests never wait for each other in a circle.
void PostgresRunningTests::commit(const std::vector<RunningTestChange*>& changes) {
    std::vector<RunningTestChange*> adds;
    std::vector<RunningTestChange*> replaces;
    for (RunningTestChange* change : changes) {
        (change->kind == RunningTestChange::Kind::add ? adds : replaces).push_back(change);
    }
    std::sort(replaces.begin(), replaces.end(),
              [](const RunningTestChange* a, const RunningTestChange* b) {
                  return a->test.id < b->test.id;
              });
    // Not again on a new connection: a lost commit may have stored the changes already, and
    // the second try would then answer that another request came first.
    lender_.lend(
        [&](PostgresConnection& connection) {
            PostgresTransaction transaction(connection, "BEGIN; SET LOCAL synchronous_commit = on");
            for (RunningTestChange* change : replaces) {
                const RunningTestRecord& test = change->test;
                change->replaced =
                    connection
                        .run(replace_test,
                             {std::to_string(test.answered), hex_of(test.state),
                              std::to_string(test.touched_at), std::to_string(int32_t(test.phase)),
                              std::to_string(test.pace_whole_at), test.id,
                              std::to_string(change->expected_answered)})
                        .changed() > 0;
            }
            std::vector<RunningTestChange*> admissible;
            for (RunningTestChange* change : adds) {
                const PostgresResult full =
                    connection.run(full_before_lock, {change->test.address, change->test.network,
                                                      std::to_string(change->idle_before),
                                                      bound_text(change->bounds.per_address),
                                                      bound_text(change->bounds.per_network)});
                if (full.text(0, 0) == "t") {
                    change->admission = TestAdmission::address_full;
                } else if (full.text(0, 1) == "t") {
                    change->admission = TestAdmission::network_full;
                } else {
                    admissible.push_back(change);
                }
            }
            if (!admissible.empty()) {
                connection.execute(admission_lock);
                for (RunningTestChange* change : admissible) {
                    admit_under_lock(connection, *change);
                }
            }
            transaction.commit();
        },
        false);
}

TestAdmission PostgresRunningTests::add(const RunningTestRecord& test, const TestBounds& bounds,
                                        int64_t idle_before) {
    return changes_.add(test, bounds, idle_before);
}

std::optional<RunningTestRecord> PostgresRunningTests::find(std::string_view id,
                                                            int64_t idle_before) {
    std::optional<RunningTestRecord> found;
    lender_.lend(
        [&](PostgresConnection& connection) {
            const PostgresResult rows = connection.run(
                "SELECT address, network, answered, encode(state, 'hex'), touched_at, phase, "
                "pace_whole_at FROM running_tests WHERE id = $1 AND touched_at >= $2",
                {std::string(id), std::to_string(idle_before)});
            if (rows.rows() > 0) {
                found = RunningTestRecord{std::string(id),
                                          rows.text(0, 0),
                                          rows.text(0, 1),
                                          int32_t(rows.integer(0, 2)),
                                          bytes_of_hex(rows.text(0, 3)),
                                          rows.integer(0, 4),
                                          TestPhase(rows.integer(0, 5)),
                                          rows.integer(0, 6)};
            }
        },
        true);
    return found;
}

bool PostgresRunningTests::replace(const RunningTestRecord& test, int32_t expected_answered) {
    return changes_.replace(test, expected_answered);
}

int64_t PostgresRunningTests::remove_idle(int64_t idle_before) {
    int64_t removed = 0;
    lender_.lend(
        [&](PostgresConnection& connection) {
            removed = connection
                          .run("DELETE FROM running_tests WHERE touched_at < $1",
                               {std::to_string(idle_before)})
                          .changed();
        },
        true);
    return removed;
}
