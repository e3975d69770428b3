// /play/tests starts a test, /play/tests/<id>/moves plays a move or a skip, and
// /play/tests/<id>/result stores the finished test's result from the referee's own count.
#include "server/site/play_routes.h"

#include "server/pages/class_address.h"
#include "server/play/play_answers.h"
#include "server/play/play_requests.h"
#include "server/row/utf8_text.h"
#include "server/site/page_answer.h"
#include "server/site/play_files.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>

namespace {

constexpr std::string_view tests_path = "/play/tests";
// Below tests_path, only "/" + 32 lowercase hex digits + "/moves" or "/result" is accepted; any
// other shape is a 404.
constexpr size_t test_id_digits = 32;

// Every referee answer is JSON and must not be stored. Retry-After is added only when the reply
// names a wait, as the 429s from too_many do.
HttpAnswer json_answer(const PlayReply& reply) {
    HttpAnswer answer{reply.status, {}, std::make_shared<const std::string>(reply.json)};
    answer.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
    answer.headers.emplace_back("Cache-Control", "no-store");
    if (!reply.retry_after.empty()) {
        answer.headers.emplace_back("Retry-After", reply.retry_after);
    }
    return answer;
}

HttpAnswer not_allowed(std::string_view allowed) {
    HttpAnswer answer = json_answer(
        refusal_reply(405, "not_allowed", u8str(u8"Такой запрос по этому адресу не принимается.")));
    // A 405 lists the methods the path does take.
    answer.headers.emplace_back("Allow", std::string(allowed));
    return answer;
}

// The page sends JSON; a form of another site cannot, without the browser asking first.
bool sends_json(std::string_view content_type) {
    // "Application/JSON; charset=utf-8" passes. The type before ';' is compared case-insensitively
    // and may only be followed by spaces, so "application/jsonp" and "text/plain" fail.
    constexpr std::string_view json = "application/json";
    const std::string_view type = content_type.substr(0, content_type.find(';'));
    return type.size() >= json.size() &&
           std::equal(json.begin(), json.end(), type.begin(),
                      [](char a, char b) { return a == std::tolower((unsigned char)b); }) &&
           std::all_of(type.begin() + json.size(), type.end(), [](char c) { return c == ' '; });
}

bool is_test_id(std::string_view text) {
    return text.size() == test_id_digits && std::all_of(text.begin(), text.end(), [](char c) {
               // Only lowercase hex is accepted, so an id with capitals is a 404 and never reaches
               // the desk.
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::string key_text(const ClientKey& key) {
    // Each key byte becomes two hex digits, high half first: byte 0x3f gives "3f".
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (const unsigned char byte : key.bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

Asker asker_of(const HttpRequest& request) {
    // The client key comes from the request, and the network key is derived from its address. The
    // desk bounds tests per client and per network with them.
    return {key_text(request.client), key_text(network_key(request.address))};
}

HttpAnswer too_many(std::string_view code, std::u8string_view before, const Admission& admission,
                    std::u8string_view after = u8" с.") {
    // A wait of 12 seconds gives a message ending "12 с." and a Retry-After of 12.
    const std::string seconds = std::to_string(admission.wait.count());
    return json_answer(refusal_reply(429, code, u8str(before) + seconds + u8str(after), seconds));
}

PlayReply sent_reply(const StoreOutcome& outcome) {
    // Busy and unavailable both read as busy. A stored outcome whose row was not new means this
    // test's result was already there, which is answered 409.
    switch (outcome.status) {
    case StoreStatus::stored:
        break;
    case StoreStatus::busy:
    case StoreStatus::unavailable:
        return busy_reply();
    case StoreStatus::full:
        return refusal_reply(507, "full",
                             u8str(u8"Результат не сохранён: место для результатов на сервере "
                                   u8"заполнено."));
    case StoreStatus::failed:
        return refusal_reply(500, "failed", u8str(u8"Результат не сохранён."));
    }
    const StoredResult& result = outcome.result;
    if (!result.new_row) {
        return refusal_reply(409, "sent_already", u8str(u8"Результат этого теста уже отправлен."));
    }
    std::string json = "{\"place\":" + std::to_string(result.place);
    json += ",\"class_size\":" + std::to_string(result.class_size);
    json += ",\"moves\":" + std::to_string(result.row.total_moves);
    json += ",\"lines\":" + std::to_string(line_count(result.row.settings));
    json += ",\"class_page\":";
    // The class page is the one on which the new place falls.
    json += json_string(class_path(result.row.settings, class_page_of(result.place)));
    json += '}';
    return {200, std::move(json), {}};
}

} // namespace

// The limits are copied. The desk, store, results limit and referee threads are held by reference
// and must outlive the routes.
PlayRoutes::PlayRoutes(RefereeDesk& desk, const PlayLimits& limits, const PlayShares& shares,
                       ResultsStore& store, RateLimit& results_limit, PageReaders& referees)
    : desk_(desk), limits_(limits), store_(store), results_limit_(results_limit),
      referees_(referees), moves_(shares.moves), starts_(shares.starts),
      refused_results_(shares.refused_results),
      queue_shares_(shares.waiting_per_client, shares.waiting_per_network) {}

void PlayRoutes::referee_later(const HttpRequest& request, const HttpReply& reply,
                               std::function<void()> work) {
    QueueShares::Place place = queue_shares_.take(request.address);
    // The place goes with the job: given back when it has run, or when the queue drops it.
    if (!place || !referees_.post([work = std::move(work), place] { work(); })) {
        reply(json_answer(busy_reply()));
    }
}

bool PlayRoutes::handle(const HttpRequest& request, std::string_view path, const HttpReply& reply) {
    // Only paths outside /play return false and are left to other routes. The prefix test includes
    // the slash, so a longer name that merely starts with the same letters is not taken.
    if (path != play_path && !path.starts_with(std::string(play_path) + "/")) {
        return false;
    }
    if (const PlayFile* file = play_file(path)) {
        if (request.post) {
            reply(not_allowed("GET, HEAD"));
        } else {
            reply(play_file_answer(*file, request));
        }
        return true;
    }
    // /play/tests, or /play/tests/<id>/moves or /result.
    std::string_view rest = path;
    if (!rest.starts_with(tests_path)) {
        reply(json_answer(refusal_reply(404, "not_found", u8str(u8"Такого адреса нет."))));
        return true;
    }
    rest.remove_prefix(tests_path.size());
    std::string_view test_id;
    std::string_view action;
    if (!rest.empty()) {
        // For /play/tests/<id>/moves, rest is "/" + 32 digits + "/moves". It needs at least 34
        // characters: the id is characters 1 to 32, and the action starts at 34. So "/play/testsX"
        // or a short id is a 404.
        if (rest.size() < 1 + test_id_digits + 1 || rest[0] != '/' ||
            !is_test_id(rest.substr(1, test_id_digits)) || rest[1 + test_id_digits] != '/') {
            reply(json_answer(refusal_reply(404, "not_found", u8str(u8"Такого адреса нет."))));
            return true;
        }
        test_id = rest.substr(1, test_id_digits);
        action = rest.substr(2 + test_id_digits);
        if (action != "moves" && action != "result") {
            reply(json_answer(refusal_reply(404, "not_found", u8str(u8"Такого адреса нет."))));
            return true;
        }
    }
    // The method and content type are checked after the path, so a wrong path is a 404 before any
    // 405 or 415.
    if (!request.post) {
        reply(not_allowed("POST"));
        return true;
    }
    if (!sends_json(request.content_type)) {
        reply(json_answer(refusal_reply(415, "not_json", u8str(u8"Запрос должен быть в JSON."))));
        return true;
    }
    // An empty id means the bare /play/tests, which starts a test.
    if (test_id.empty()) {
        start(request, reply);
    } else if (action == "moves") {
        play(test_id, request, reply);
    } else {
        send(test_id, request, reply);
    }
    return true;
}

void PlayRoutes::start(const HttpRequest& request, const HttpReply& reply) {
    const std::optional<TestSettings> settings = read_start_request(request.body);
    if (!settings) {
        reply(json_answer(bad_request_reply()));
        return;
    }
    Asker asker = asker_of(request);
    // The desk's check comes before the start allowance is admitted, so a start the desk refuses
    // costs none of the client's starts.
    if (const DeskRefusal full = desk_.refused_start(asker, std::time(nullptr));
        full != DeskRefusal::none) {
        reply(json_answer(desk_refusal_reply(full, RefereeRefusal::none, {}, limits_)));
        return;
    }
    if (const Admission admission = starts_.admit(request.address); admission.wait.count() > 0) {
        reply(too_many("too_many_starts", u8"Слишком много новых тестов подряд. Повторите через ",
                       admission));
        return;
    }
    // The desk decides again on the referee thread, with a fresh time, since other tests may have
    // started since the check. Its refusal then becomes the answer.
    referee_later(request, reply, [this, reply, settings = *settings, asker = std::move(asker)] {
        const DeskAnswer answer = desk_.start(settings, asker, std::time(nullptr));
        reply(json_answer(answer.refusal == DeskRefusal::none
                              ? started_reply(answer)
                              : desk_refusal_reply(answer.refusal, answer.referee_refusal,
                                                   answer.reason, limits_)));
    });
}

void PlayRoutes::play(std::string_view test_id, const HttpRequest& request,
                      const HttpReply& reply) {
    const std::optional<MoveRequest> move = read_move_request(request.body);
    if (!move) {
        reply(json_answer(bad_request_reply()));
        return;
    }
    // Moves are admitted on the serving thread before queuing, so a move the desk later refuses
    // still counts in the client's share.
    if (const Admission admission = moves_.admit(request.address); admission.wait.count() > 0) {
        reply(too_many("too_fast", u8"Слишком много ходов с вашего адреса. Повторите через ",
                       admission));
        return;
    }
    referee_later(request, reply, [this, reply, move = *move, test_id = std::string(test_id)] {
        // Both units come from one clock reading, so the seconds and milliseconds given to the
        // desk agree.
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        const DeskAnswer answer =
            desk_.play(test_id, move, std::chrono::duration_cast<std::chrono::seconds>(now).count(),
                       std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
        reply(json_answer(answer.refusal == DeskRefusal::none
                              ? played_reply(answer)
                              : desk_refusal_reply(answer.refusal, answer.referee_refusal,
                                                   answer.reason, limits_)));
    });
}

void PlayRoutes::send(std::string_view test_id, const HttpRequest& request,
                      const HttpReply& reply) {
    const std::optional<PlayerTexts> texts = read_send_request(request.body);
    if (!texts) {
        reply(json_answer(bad_request_reply()));
        return;
    }
    // A client that has had many results refused waits, and so does one without the
    // allowance for a stored result; only a stored result spends that allowance.
    if (const Admission admission = refused_results_.peek(request.address);
        admission.wait.count() > 0) {
        reply(too_many("too_many_refused",
                       u8"Слишком много отклонённых результатов. Повторите через ", admission));
        return;
    }
    if (const Admission admission = results_limit_.peek(request.address);
        admission.wait.count() > 0) {
        reply(too_many("too_many_results",
                       u8"Результат не сохранён: слишком много результатов. Повторите через ",
                       admission));
        return;
    }
    referee_later(
        request, reply,
        [this, reply, texts = *texts, test_id = std::string(test_id), client = request.address] {
            const int64_t now = std::time(nullptr);
            FinishedTest finished = desk_.finished(test_id, texts, now);
            if (finished.refusal != DeskRefusal::none) {
                // A store failure is the service's, not the client's, so only the other refusals
                // count against the client's refused results.
                if (finished.refusal != DeskRefusal::store_failed) {
                    refused_results_.admit(client);
                }
                reply(json_answer(desk_refusal_reply(finished.refusal, RefereeRefusal::none,
                                                     finished.reason, limits_)));
                return;
            }
            // The results allowance is spent only here, once the test has a row to store. The
            // callback gives it back unless a new row was stored, so failures and duplicates cost
            // nothing.
            if (const Admission admission = results_limit_.admit(client);
                admission.wait.count() > 0) {
                reply(
                    too_many("too_many_results",
                             u8"Результат не сохранён: слишком много результатов. Повторите через ",
                             admission));
                return;
            }
            store_.store_async(
                std::move(finished.row), now,
                [this, reply, test_id, client, now](const StoreOutcome& outcome) {
                    const bool stored = outcome.status == StoreStatus::stored;
                    if (!stored || !outcome.result.new_row) {
                        results_limit_.give_back(client);
                    }
                    if (stored) {
                        // Off the writer's thread: marking the test blocks on the store.
                        referees_.post([this, test_id, now] { desk_.result_stored(test_id, now); });
                    }
                    reply(json_answer(sent_reply(outcome)));
                });
        });
}
