// The routes of the test played in the browser: the page and its files, and the referee's
// three requests, each played on the referee's threads, never on a serving thread.
#pragma once

#include "server/http/http_server.h"
#include "server/pages/site_paths.h"
#include "server/play/referee_desk.h"
#include "server/site/page_readers.h"
#include "server/site/queue_shares.h"
#include "server/site/rate_limit.h"
#include "server/store/results_store.h"

#include <string_view>

// Each client's and network's share of the referee, summed over all its tests: its moves a
// second, its starts and its refused results a minute, and its requests waiting for a
// referee thread. Each is decided on the serving thread, before the store or the engine is
// touched. The service-wide levels are out of reach: the running tests' bound and the queue's
// are the service's, and a crowd spending a service-wide allowance would refuse everyone.
// Each bound has the name of the service's option that sets it (--moves-per-client).
struct PlayShares {
    static constexpr size_t unbounded = size_t(1) << 40;
    // A classroom behind one address, each at the pace of a fast player; a network holds a
    // few such.
    Allowances moves{40, 160, unbounded, 16384, std::chrono::seconds(1)};
    // Enough for a classroom to start together; a finished test is kept for its result, so
    // the starts bound what the finished tests take.
    Allowances starts{30, 120, unbounded, 16384, std::chrono::minutes(1)};
    // Result requests refused (unknown test, not over, skipped rounds, texts, sent already):
    // a page that goes wrong asks a few times, never thirty.
    Allowances refused_results{30, 120, unbounded, 16384, std::chrono::minutes(1)};
    size_t waiting_per_client = 16;
    size_t waiting_per_network = 64;
};

class PlayRoutes {
  public:
    // referees: the threads the desk's blocking calls run on, with their bounded queue.
    PlayRoutes(RefereeDesk& desk, const PlayLimits& limits, const PlayShares& shares,
               ResultsStore& store, RateLimit& results_limit, PageReaders& referees);

    // Answers the request if its path is /play or below it, and says so.
    bool handle(const HttpRequest& request, std::string_view path, const HttpReply& reply);

  private:
    void start(const HttpRequest& request, const HttpReply& reply);
    void play(std::string_view test_id, const HttpRequest& request, const HttpReply& reply);
    void send(std::string_view test_id, const HttpRequest& request, const HttpReply& reply);
    // Runs work on a referee thread, or answers busy when too many wait, or too many of the
    // client's or its network's.
    void referee_later(const HttpRequest& request, const HttpReply& reply,
                       std::function<void()> work);

    RefereeDesk& desk_;
    const PlayLimits limits_;
    ResultsStore& store_;
    RateLimit& results_limit_;
    PageReaders& referees_;
    RateLimit moves_;
    RateLimit starts_;
    RateLimit refused_results_;
    QueueShares queue_shares_;
};
