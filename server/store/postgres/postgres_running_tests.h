// The referee's running tests in PostgreSQL, on connections the store lends.
#pragma once

#include "server/store/grouped_changes.h"
#include "server/store/postgres/postgres_lender.h"
#include "server/store/running_tests.h"

// Makes the table and its indexes, or adds what a database of an earlier version lacks, in
// the connection's open transaction.
void make_postgres_running_tests(PostgresConnection& connection);

class PostgresRunningTests final : public RunningTests {
  public:
    explicit PostgresRunningTests(PostgresLender& lender);

    TestAdmission add(const RunningTestRecord& test, const TestBounds& bounds,
                      int64_t idle_before) override;
    std::optional<RunningTestRecord> find(std::string_view id, int64_t idle_before) override;
    bool replace(const RunningTestRecord& test, int32_t expected_answered) override;
    int64_t remove_idle(int64_t idle_before) override;

    // The commits (and so the flushes of the log) the changes have taken so far.
    uint64_t commits() const { return changes_.commits(); }

  private:
    void commit(const std::vector<RunningTestChange*>& changes);

    PostgresLender& lender_;
    GroupedChanges changes_;
};
