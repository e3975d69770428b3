// libpq's connection and result as owned handles: every request waits a bounded time for its
// answer, and failures throw PostgresError with the password left out.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

struct pg_conn;
struct pg_result;

struct PostgresError : std::runtime_error {
    PostgresError(const std::string& what, std::string sqlstate, bool connection_lost)
        : std::runtime_error(what), sqlstate(std::move(sqlstate)),
          connection_lost(connection_lost) {}
    std::string sqlstate; // empty when the server sent none
    bool connection_lost; // the connection cannot be used again
};

// The URI as it may be shown: without its password.
std::string shown_uri(const std::string& uri);

class PostgresResult {
  public:
    explicit PostgresResult(pg_result* result = nullptr) : handle_(result) {}
    int rows() const;
    bool null(int row, int column) const;
    std::string text(int row, int column) const;
    int64_t integer(int row, int column) const;
    // Rows an INSERT, UPDATE or DELETE changed.
    int64_t changed() const;

  private:
    struct Clear {
        void operator()(pg_result* result) const;
    };
    std::unique_ptr<pg_result, Clear> handle_;
};

class PostgresConnection {
  public:
    // Connects within db_timeout (libpq's whole seconds, at least 2), in UTF-8; every later
    // request waits at most db_timeout for its answer before the connection is dropped.
    PostgresConnection(const std::string& uri, std::chrono::milliseconds db_timeout);
    // Runs one statement with its parameters as texts, prepared at its first use on this
    // connection.
    PostgresResult run(const std::string& sql, const std::vector<std::string>& parameters = {});
    // Runs statements without parameters; the last one's result.
    PostgresResult execute(const std::string& sql);
    // Runs each of first (a statement without parameters), then sql as run does, in one round
    // trip (libpq's pipeline mode); sql's result.
    PostgresResult run_after(const std::vector<std::string>& first, const std::string& sql,
                             const std::vector<std::string>& parameters);
    // Sends statements without parameters and returns without waiting: their answer is read
    // before the connection's next request, and told only if the connection was lost.
    void send_unanswered(const std::string& sql);
    bool lost() const;

  private:
    struct Finish {
        void operator()(pg_conn* connection) const;
    };
    // The name sql is prepared under on this connection, preparing it at its first use.
    const std::string& prepared(const std::string& sql, size_t parameter_count);
    // Reads the answer send_unanswered left, if any.
    void read_unanswered();
    PostgresResult await(const std::string& uri_free_what);
    [[noreturn]] void fail(const std::string& what, std::string sqlstate, bool connection_lost);

    std::unique_ptr<pg_conn, Finish> handle_;
    std::string uri_;
    std::chrono::milliseconds db_timeout_;
    std::unordered_map<std::string, std::string> prepared_; // statement text → name
    bool answer_owed_ = false;
};

// BEGIN at once, COMMIT by commit(), ROLLBACK if the scope ends before. begin may go on with
// statements of the transaction's own; if one fails, it is rolled back before the failure
// is thrown.
class PostgresTransaction {
  public:
    explicit PostgresTransaction(PostgresConnection& connection, const char* begin = "BEGIN");
    ~PostgresTransaction();
    PostgresTransaction(const PostgresTransaction&) = delete;
    PostgresTransaction& operator=(const PostgresTransaction&) = delete;
    void commit();

  private:
    void roll_back();

    PostgresConnection& connection_;
    bool open_ = true;
};

// A read-only snapshot begun together with its first statement and ended without waiting for
// the server: two round trips fewer for a few reads. It changes nothing, so it is rolled back.
class PostgresSnapshot {
  public:
    // begin: the statements that begin it (BEGIN, SET LOCAL...); sql, its first.
    PostgresSnapshot(PostgresConnection& connection, const std::vector<std::string>& begin,
                     const std::string& sql, const std::vector<std::string>& parameters);
    ~PostgresSnapshot();
    PostgresSnapshot(const PostgresSnapshot&) = delete;
    PostgresSnapshot& operator=(const PostgresSnapshot&) = delete;
    const PostgresResult& first() const { return first_; }

  private:
    void end();

    PostgresConnection& connection_;
    PostgresResult first_;
};

// Texts as one PostgreSQL array literal, each element quoted, for a parameter such as
// $1::text[].
std::string postgres_array(const std::vector<std::string>& elements);
