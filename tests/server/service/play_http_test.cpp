// The browser test's requests against the real service: a whole test played over HTTP and its
// result stored verified with the referee's count, forged and abusive requests refused with
// their reasons and nothing stored, and a running test that outlives a restart and is played
// by two services sharing one PostgreSQL database.
#include "engine/game_state.h"
#include "server/open_store.h"
#include "tests/server/every_store.h"
#include "tests/server/page_answers.h"
#include "tests/server/referee_player.h"
#include "tests/server/result_links.h"
#include "tests/server/stored_rows.h"
#include "tests/support/postgres_cluster.h"
#include "tests/support/service_process.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

namespace json = boost::json;
using namespace std::chrono_literals;

constexpr TestSettings small_test{29, 3, 1, 2};
constexpr int most_planned_moves = 500;

Answer post(const ServiceProcess& service, const std::string& path, const std::string& body,
            const std::string& type = "application/json") {
    Answer answer;
    if (httplib::Result result = service.client().Post(path, body, type)) {
        answer.status = result->status;
        answer.body = result->body;
        answer.headers = result->headers;
    }
    return answer;
}

json::object object_of(const Answer& answer) { return answer_object(answer.body); }

std::string refusal_of(const Answer& answer) {
    const json::object object = object_of(answer);
    const json::value* code = object.if_contains("refused");
    return code && code->is_string() ? std::string(code->as_string()) : "";
}

std::string settings_json(const TestSettings& s) {
    return "{\"balls\":" + std::to_string(s.initial_ball_count) +
           ",\"colours\":" + std::to_string(s.colour_count) +
           ",\"rounds\":" + std::to_string(s.round_count) +
           ",\"lines\":" + std::to_string(s.lines_per_round) + "}";
}

std::string move_json(int play, const Move& move) {
    return "{\"play\":" + std::to_string(play) + ",\"from\":[" + std::to_string(move.from.column) +
           "," + std::to_string(move.from.row) + "],\"to\":[" + std::to_string(move.to.column) +
           "," + std::to_string(move.to.row) + "]}";
}

const std::string texts_json =
    R"({"nickname":"web","country":"RU","city":"Kazan","birth_year":"1990","email":"w@e.b"})";

// A player of the page's requests, on whichever service it is given each time.
struct WebPlayer {
    std::string id;
    PageBoard board;
    int play = 0;
    bool over = false;
    Move last{};             // the last move taken
    std::string last_answer; // and its answer
    Planner planner;

    bool start(const ServiceProcess& service, const TestSettings& settings = small_test) {
        const Answer answer = post(service, "/play/tests", settings_json(settings));
        EXPECT_EQ(answer.status, 200) << answer.body;
        if (answer.status != 200) {
            return false;
        }
        const json::object started = object_of(answer);
        id = std::string(started.at("test").as_string());
        apply_answer(board, started);
        return true;
    }
    std::string moves_path() const { return "/play/tests/" + id + "/moves"; }
    std::string result_path() const { return "/play/tests/" + id + "/result"; }
    Move next_move() { return planner.planned_move(board); }
    // The planned move, applied when taken.
    Answer move(const ServiceProcess& service) {
        const Move planned = next_move();
        const Answer answer = post(service, moves_path(), move_json(play + 1, planned));
        if (answer.status == 200) {
            last = planned;
            last_answer = answer.body;
            const json::object played = object_of(answer);
            apply_answer(board, played);
            over = played.at("over").as_bool();
            ++play;
        }
        return answer;
    }
};

std::string gunzipped(const std::string& bytes) {
    z_stream stream{};
    inflateInit2(&stream, 15 + 16);
    std::string out(1 << 20, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const bool whole = inflate(&stream, Z_FINISH) == Z_STREAM_END;
    out.resize(whole ? stream.total_out : 0);
    inflateEnd(&stream);
    return out;
}

// The page names its files with their versions; under a version a file is kept a year, without
// one it is asked again; each goes gzipped to a browser that takes it, and a browser that has
// it gets 304. Only the page carries the policy that lets its script and module run. The
// site's icon is among them.
TEST(PlayOverHttp, ThePageAndItsFilesAreVersionedCompressedAndRevalidated) {
    TemporaryFolder folder;
    ServiceProcess service(TRIVELLE_RESULTS_SERVICE, folder.path("results.sqlite"));
    ASSERT_TRUE(service.started());
    const Answer page = get(service, "/play");
    ASSERT_EQ(page.status, 200);
    EXPECT_NE(page.header("Content-Security-Policy").find("script-src 'self' 'wasm-unsafe-eval'"),
              std::string::npos);
    EXPECT_EQ(get(service, "/records").header("Content-Security-Policy").find("script-src"),
              std::string::npos);
    const size_t at = page.body.find("/play/play.js?v=");
    ASSERT_NE(at, std::string::npos);
    const std::string script = page.body.substr(at, page.body.find('"', at) - at);
    const Answer plain = get(service, script);
    EXPECT_EQ(plain.status, 200);
    EXPECT_EQ(plain.header("Cache-Control"), "public, max-age=31536000, immutable");
    EXPECT_EQ(plain.header("Content-Type"), "text/javascript; charset=utf-8");
    EXPECT_EQ(get(service, "/play/play.js").header("Cache-Control"), "no-cache");
    // Under a version not its own, as a page cached before a release asks, it is not kept.
    for (const std::string& other : {std::string("/play/play.js?v=0123456789abcdef"), script + "0",
                                     std::string("/play/play.js?v=")}) {
        const Answer answer = get(service, other);
        EXPECT_EQ(answer.status, 200) << other;
        EXPECT_EQ(answer.header("Cache-Control"), "no-cache") << other;
    }
    const size_t module_at = plain.body.find("/play/trivelle.wasm?v=");
    ASSERT_NE(module_at, std::string::npos) << "the script names its module's version";

    httplib::Client client = service.client();
    client.set_decompress(false);
    const httplib::Result zipped = client.Get(script, {{"Accept-Encoding", "br, gzip;q=0.8"}});
    ASSERT_TRUE(zipped);
    EXPECT_EQ(zipped->get_header_value("Content-Encoding"), "gzip");
    EXPECT_EQ(gunzipped(zipped->body), plain.body);
    const httplib::Result refused = client.Get(script, {{"Accept-Encoding", "gzip;q=0"}});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->body, plain.body);
    const httplib::Result kept =
        client.Get(script, {{"If-None-Match", zipped->get_header_value("ETag")}});
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->status, 304);
    EXPECT_TRUE(kept->body.empty());
    const Answer module = get(service, "/play/trivelle.wasm");
    EXPECT_EQ(module.header("Content-Type"), "application/wasm");
    EXPECT_EQ(module.body.substr(0, 4), std::string("\0asm", 4));
    EXPECT_EQ(get(service, "/play/nothing.js").status, 404);
    // The program's icon, named by the page and asked for by browsers on every page.
    EXPECT_NE(page.body.find("/play/trivelle.ico?v="), std::string::npos);
    const Answer icon = get(service, "/favicon.ico");
    EXPECT_EQ(icon.status, 200);
    EXPECT_EQ(icon.header("Content-Type"), "image/x-icon");
    EXPECT_EQ(icon.body.substr(0, 4), std::string("\0\0\1\0", 4)) << "an icon file's header";
}

TEST(PlayOverHttp, AWholeTestIsStoredOnceVerifiedWithTheRefereesCount) {
    TemporaryFolder folder;
    const std::string db = folder.path("results.sqlite");
    ServiceProcess service(TRIVELLE_RESULTS_SERVICE, db, unpaced);
    ASSERT_TRUE(service.started());
    WebPlayer player;
    ASSERT_TRUE(player.start(service));
    EXPECT_EQ(post(service, player.result_path(), texts_json).status, 409) << "not over yet";
    while (!player.over && player.play < most_planned_moves) {
        const Answer answer = player.move(service);
        ASSERT_EQ(answer.status, 200) << answer.body;
    }
    ASSERT_TRUE(player.over);
    const Answer sent = post(service, player.result_path(), texts_json);
    ASSERT_EQ(sent.status, 200) << sent.body;
    const json::object result = object_of(sent);
    EXPECT_EQ(result.at("moves").as_int64(), player.play);
    EXPECT_EQ(result.at("place").as_int64(), 1);
    const std::map<std::string, std::string> row = stored_row(db, "v" + player.id);
    ASSERT_FALSE(row.empty());
    EXPECT_EQ(row.at("total_moves"), std::to_string(player.play));
    EXPECT_EQ(row.at("verified"), "1");
    EXPECT_EQ(row.at("city"), "Kazan");

    const Answer again = post(service, player.result_path(), texts_json);
    EXPECT_EQ(again.status, 409);
    EXPECT_EQ(refusal_of(again), "sent_already");
    EXPECT_EQ(stored_count(db), 1);
    const Answer after_the_end = post(service, player.moves_path(), move_json(player.play + 1, {}));
    EXPECT_EQ(refusal_of(after_the_end), "test_over");
}

// The answer to a sent result links the class page that holds its row, pages being of fifty:
// places 50 and 51 stand on pages 1 and 2, 100 and 101 on pages 2 and 3. The class is filled
// beside the service with results of one move, ahead of any test played, and each player's
// row is erased before the next plays, so that each is sent at the place planned. Its lines
// are the whole test's: two rounds of two lines, 4.
using SentResultOnEveryStore = OnEveryStore;
INSTANTIATE_TEST_SUITE_P(BothStores, SentResultOnEveryStore,
                         testing::Values(StoreKind::sqlite, StoreKind::postgres), kind_name);

TEST_P(SentResultOnEveryStore, LinksTheClassPageThatHoldsItsRowAndCountsTheWholeTestsLines) {
    constexpr TestSettings two_rounds{29, 3, 2, 2};
    ServiceProcess service(TRIVELLE_RESULTS_SERVICE, where, unpaced);
    ASSERT_TRUE(service.started());
    const std::unique_ptr<ResultsStore> store = open_results_store(where);
    struct Case {
        int64_t place;
        const char* class_page;
    };
    const Case cases[] = {{50, "/records/29-3-2x2"},
                          {51, "/records/29-3-2x2/2"},
                          {100, "/records/29-3-2x2/2"},
                          {101, "/records/29-3-2x2/3"}};
    int64_t ahead = 0;
    for (const Case& c : cases) {
        for (; ahead < c.place - 1; ++ahead) {
            ResultRow row;
            row.link_key = "row" + std::to_string(ahead);
            row.settings = two_rounds;
            row.total_moves = 1;
            row.utf8_texts.nickname = "p" + std::to_string(ahead);
            store->store(row, 1765324800);
        }
        WebPlayer player;
        ASSERT_TRUE(player.start(service, two_rounds));
        while (!player.over && player.play < most_planned_moves) {
            const Answer answer = player.move(service);
            ASSERT_EQ(answer.status, 200) << answer.body;
        }
        ASSERT_TRUE(player.over);
        const Answer sent = post(service, player.result_path(), texts_json);
        ASSERT_EQ(sent.status, 200) << sent.body;
        const json::object result = object_of(sent);
        EXPECT_EQ(result.at("place").as_int64(), c.place);
        EXPECT_EQ(result.at("class_page").as_string(), c.class_page) << c.place;
        EXPECT_EQ(result.at("lines").as_int64(), 4);
        // The page linked holds the row.
        const Answer page = get(service, std::string(result.at("class_page").as_string()));
        EXPECT_NE(page.body.find("<td>web</td>"), std::string::npos) << c.place;
        ASSERT_EQ(store->erase_player(PlayerField::nickname, "web"), 1);
    }
}

TEST(PlayOverHttp, ForgedAndAbusiveRequestsAreRefusedWithTheirReasonAndNothingIsStored) {
    TemporaryFolder folder;
    const std::string db = folder.path("results.sqlite");
    ServiceProcess service(TRIVELLE_RESULTS_SERVICE, db, {"--tests-per-address=3"});
    ASSERT_TRUE(service.started());
    // More lines than its moves here can make, so that it is still running throughout: a
    // lucky board may give a line a move.
    WebPlayer player;
    ASSERT_TRUE(player.start(service, {29, 3, 1, 12}));
    WebPlayer other;
    ASSERT_TRUE(other.start(service));
    for (int n = 0; n < 2; ++n) {
        ASSERT_EQ(player.move(service).status, 200);
    }
    const auto [ball, empty] = player.board.a_ball_and_an_empty_cell();
    const Move next = player.next_move();
    const std::string moves = player.moves_path();
    struct Case {
        const char* what;
        std::string path;
        std::string body;
        std::string type;
        int status;
        std::string refusal;
    };
    const Case cases[] = {
        {"a test never started", "/play/tests/" + std::string(32, 'a') + "/moves",
         move_json(1, next), "application/json", 404, "unknown_test"},
        {"a malformed id", "/play/tests/ZZ/moves", move_json(3, next), "application/json", 404,
         "not_found"},
        {"from an empty cell", moves, move_json(3, {empty, empty}), "application/json", 409,
         "empty_source"},
        {"onto a ball", moves, move_json(3, {ball, ball}), "application/json", 409,
         "occupied_target"},
        {"an earlier move again", moves, move_json(1, next), "application/json", 409, "stale_play"},
        {"a move skipping numbers", moves, move_json(5, next), "application/json", 409,
         "not_next_play"},
        {"a body that is no JSON", moves, "play=3", "application/json", 400, "bad_request"},
        {"a form's type", moves, move_json(3, next), "application/x-www-form-urlencoded", 415,
         "not_json"},
        {"a seed asked for", "/play/tests",
         R"({"balls":29,"colours":3,"rounds":1,"lines":2,"seed":1})", "application/json", 400,
         "bad_request"},
        {"settings the panel lacks", "/play/tests", settings_json({60, 7, 1, 1}),
         "application/json", 400, "bad_settings"},
        {"a result of a running test", player.result_path(), texts_json, "application/json", 409,
         "not_over"},
    };
    for (const Case& c : cases) {
        const Answer answer = post(service, c.path, c.body, c.type);
        EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.body;
        EXPECT_EQ(refusal_of(answer), c.refusal) << c.what;
        EXPECT_FALSE(object_of(answer).at("reason").as_string().empty()) << c.what;
    }
    // A GET where only a POST is taken, and a POST where only a GET is.
    EXPECT_EQ(get(service, "/play/tests").status, 405);
    EXPECT_EQ(post(service, "/records", "{}").status, 405);
    // A flood of starts from one address: its bound, and the others still play.
    WebPlayer third;
    ASSERT_TRUE(third.start(service));
    const Answer flood = post(service, "/play/tests", settings_json(small_test));
    EXPECT_EQ(flood.status, 429);
    EXPECT_EQ(refusal_of(flood), "too_many_tests_here");
    EXPECT_FALSE(flood.header("Retry-After").empty());
    // The test is unharmed: its next move is taken, and nothing was stored.
    EXPECT_EQ(player.move(service).status, 200);
    EXPECT_EQ(stored_count(db), 0);
}

// The page's requests are JSON by their type's name in any letter case, whatever its
// parameters; another type is refused.
TEST(PlayOverHttp, JsonIsKnownByItsTypeInAnyLetterCase) {
    TemporaryFolder folder;
    ServiceProcess service(TRIVELLE_RESULTS_SERVICE, folder.path("results.sqlite"));
    ASSERT_TRUE(service.started());
    struct Case {
        const char* type;
        int status;
    };
    const Case cases[] = {
        {"Application/JSON; charset=UTF-8", 200},
        {"APPLICATION/JSON", 200},
        {"application/json ;charset=utf-8", 200},
        {"application/jsonp", 415},
        {"application/json-seq", 415},
        {"text/json", 415},
        {"json", 415},
    };
    for (const Case& c : cases) {
        const Answer answer = post(service, "/play/tests", settings_json(small_test), c.type);
        EXPECT_EQ(answer.status, c.status) << c.type << ": " << answer.body;
    }
}

TEST(PlayOverHttp, AnIdleTestExpires) {
    TemporaryFolder folder;
    ServiceProcess service(TRIVELLE_RESULTS_SERVICE, folder.path("results.sqlite"),
                           {"--test-idle-timeout=1"});
    ASSERT_TRUE(service.started());
    WebPlayer player;
    ASSERT_TRUE(player.start(service));
    std::this_thread::sleep_for(2100ms); // whole seconds: over a second past its last request
    const Answer expired = player.move(service);
    EXPECT_EQ(expired.status, 404);
    EXPECT_EQ(refusal_of(expired), "unknown_test");
}

TEST(PlayOverHttp, ARunningTestOutlivesARestartOfTheService) {
    TemporaryFolder folder;
    const std::string db = folder.path("results.sqlite");
    WebPlayer player;
    {
        ServiceProcess service(TRIVELLE_RESULTS_SERVICE, db, unpaced);
        ASSERT_TRUE(service.started());
        ASSERT_TRUE(player.start(service, {29, 3, 2, 3}));
        for (int n = 0; n < 3; ++n) {
            ASSERT_EQ(player.move(service).status, 200);
        }
        EXPECT_EQ(service.stop(), 0);
    }
    ServiceProcess service(TRIVELLE_RESULTS_SERVICE, db, unpaced);
    ASSERT_TRUE(service.started());
    while (!player.over && player.play < most_planned_moves) {
        const Answer answer = player.move(service);
        ASSERT_EQ(answer.status, 200) << answer.body;
    }
    EXPECT_EQ(post(service, player.result_path(), texts_json).status, 200);
}

TEST(PlayOverHttp, TwoServicesOnOneDatabasePlayOneTestTakingTurns) {
    const std::string uri = new_postgres_database();
    ASSERT_FALSE(uri.empty());
    const ServiceProcess services[] = {{TRIVELLE_RESULTS_SERVICE, uri, unpaced},
                                       {TRIVELLE_RESULTS_SERVICE, uri, unpaced}};
    ASSERT_TRUE(services[0].started() && services[1].started());
    WebPlayer player;
    ASSERT_TRUE(player.start(services[0], {29, 3, 2, 3}));
    while (!player.over && player.play < most_planned_moves) {
        const ServiceProcess& turn = services[player.play % 2];
        const Answer answer = player.move(turn);
        ASSERT_EQ(answer.status, 200) << answer.body;
        // The same request again, at the other service: the same answer, nothing played.
        const Answer repeated = post(services[(player.play + 1) % 2], player.moves_path(),
                                     move_json(player.play, player.last));
        EXPECT_EQ(repeated.body, player.last_answer);
    }
    const Answer sent = post(services[1], player.result_path(), texts_json);
    EXPECT_EQ(sent.status, 200) << sent.body;
    EXPECT_EQ(post(services[0], player.result_path(), texts_json).status, 409);
}

} // namespace

namespace {

// A request from client, as a trusted front server names it.
Answer post_from(const ServiceProcess& service, const std::string& client, const std::string& path,
                 const std::string& body) {
    Answer answer;
    if (httplib::Result result =
            service.client().Post(path, {{"X-Forwarded-For", client}}, body, "application/json")) {
        answer.status = result->status;
        answer.body = result->body;
    }
    return answer;
}

// Starts tests from client until one is refused: how many were started, and the refusal.
std::pair<int, std::string> start_all(const ServiceProcess& service, const std::string& client) {
    for (int started = 0; started < 1000; ++started) {
        const Answer answer = post_from(service, client, "/play/tests", settings_json(small_test));
        if (answer.status != 200) {
            return {started, refusal_of(answer)};
        }
    }
    return {1000, ""};
}

} // namespace

// Nine clients of one network starting all they may leave the service room for another
// network's player, for an IPv4 /24 and an IPv6 /48 alike.
TEST(PlayOverHttp, OneNetworkStartingAllItMayLeavesPlacesForOthers) {
    struct Crowd {
        std::vector<std::string> clients;
        std::string outsider;
    };
    const Crowd crowds[] = {
        {{"203.0.113.1", "203.0.113.2", "203.0.113.3", "203.0.113.4", "203.0.113.5", "203.0.113.6",
          "203.0.113.7", "203.0.113.8", "203.0.113.9"},
         "198.51.100.1"},
        {{"2001:db8:7:1::1", "2001:db8:7:2::1", "2001:db8:7:3::1", "2001:db8:7:4::1",
          "2001:db8:7:5::1", "2001:db8:7:6::1", "2001:db8:7:7::1", "2001:db8:7:8::1",
          "2001:db8:7:9::1"},
         "2001:db8:8::1"},
    };
    for (const Crowd& crowd : crowds) {
        TemporaryFolder folder;
        std::vector<std::string> options = unpaced;
        options.insert(options.end(), {"--trusted-proxy=127.0.0.1", "--running-tests=100"});
        ServiceProcess service(TRIVELLE_RESULTS_SERVICE, folder.path("results.sqlite"), options);
        ASSERT_TRUE(service.started());
        int started = 0;
        for (const std::string& client : crowd.clients) {
            const auto [count, refusal] = start_all(service, client);
            started += count;
            EXPECT_TRUE(refusal == "too_many_tests_here" || refusal == "too_many_tests_network")
                << client << ": " << refusal;
        }
        EXPECT_EQ(started, 64) << crowd.outsider;
        EXPECT_EQ(
            post_from(service, crowd.outsider, "/play/tests", settings_json(small_test)).status,
            200);
    }
}

// Result requests the referee refuses have a rate of their own: they leave the client's
// results allowance whole for a stored result.
TEST(PlayOverHttp, RefusedResultRequestsLeaveTheResultsAllowanceWhole) {
    TemporaryFolder folder;
    ServiceProcess service(TRIVELLE_RESULTS_SERVICE, folder.path("results.sqlite"),
                           {"--trusted-proxy=127.0.0.1"});
    ASSERT_TRUE(service.started());
    const std::string client = "203.0.113.20";
    int refused = 0;
    int waited = 0;
    for (int n = 0; n < 40; ++n) {
        char id[33];
        std::snprintf(id, sizeof id, "%032x", n + 1);
        const Answer answer =
            post_from(service, client, "/play/tests/" + std::string(id) + "/result", texts_json);
        refused += refusal_of(answer) == "unknown_test";
        waited += refusal_of(answer) == "too_many_refused";
    }
    EXPECT_EQ(refused, 30);
    EXPECT_EQ(waited, 10);
    httplib::Result link = service.client().Get(result_path(typical_query("after", 120)),
                                                {{"X-Forwarded-For", client}});
    ASSERT_TRUE(link);
    EXPECT_EQ(link->status, 200);
}
