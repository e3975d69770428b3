// The service's routes: the result endpoint at the program's own address, the records table
// (rendered again only after a new result), the fixed pages and the error pages.
#include "server/site/results_site.h"

#include "resources/web_addresses.h"
#include "server/pages/download_page.h"
#include "server/pages/pages.h"
#include "server/row/log_error.h"
#include "server/row/result_row.h"
#include "server/row/utf8_text.h"
#include "server/site/class_pages.h"
#include "server/site/page_answer.h"
#include "server/site/play_files.h"
#include "server/site/stored_result_answer.h"

#include <exception>

namespace {

// The path of an address such as "http://host/path?query".
std::string path_of(std::string_view address) {
    const size_t host = address.find("://");
    const size_t path = address.find('/', host == std::string_view::npos ? 0 : host + 3);
    if (path == std::string_view::npos) {
        return "/";
    }
    return std::string(address.substr(path, address.find('?', path) - path));
}

// Whose results were too many, as the refused client is told.
std::string too_many_from(LimitLevel level) {
    switch (level) {
    case LimitLevel::client:
        return u8str(u8"с вашего адреса пришло слишком много результатов");
    case LimitLevel::network:
        return u8str(u8"из вашей сети пришло слишком много результатов");
    case LimitLevel::service:
        return u8str(u8"на сервер пришло слишком много результатов");
    }
    return {};
}

// A result beyond an allowance: nothing is stored, and the client is told when it may send
// the next.
HttpAnswer too_many_answer(const Admission& refusal) {
    const std::string seconds = std::to_string(refusal.wait.count());
    return error_answer(429,
                        u8str(u8"Результат не сохранён: ") + too_many_from(refusal.level) +
                            u8str(u8". Повторите через ") + seconds + u8str(u8" с."),
                        Caching::none, seconds);
}

// A read that found every reader busy and the queue full: the page is not read at all, so that
// the bound on waiting reads holds.
HttpAnswer reads_busy_answer() {
    return error_answer(503, u8str(u8"Сервер занят. Повторите позже."), Caching::none,
                        busy_retry_seconds);
}

} // namespace

std::string result_link_path() { return path_of(result_link_prefix); }

const std::vector<std::pair<std::string, std::string>>& site_headers() {
    static const std::vector<std::pair<std::string, std::string>> headers = {
        {"Content-Security-Policy",
         "default-src 'none'; style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'; "
         "frame-ancestors 'none'"},
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "no-referrer"},
    };
    return headers;
}

ResultsSite::ResultsSite(ResultsStore& store, RateLimit& results_limit, PageReaders& reads,
                         PlayRoutes* play, const OfferedDownload* download)
    : store_(store), results_limit_(results_limit), reads_(reads), play_(play),
      download_(download) {
    routes_.push_back({result_link_path(), RouteKind::result_link, nullptr});
    // Asked for by browsers on every page of the site: the program's own icon.
    routes_.push_back({"/favicon.ico", RouteKind::icon, nullptr});
    // The clean addresses, in the order of the program's link images, which open the same
    // pages at their own addresses; the records are rendered on demand.
    const auto fixed = [](std::string html) {
        return std::make_shared<const std::string>(std::move(html));
    };
    const Route pages[std::size(link_pages)] = {
        {"/rules", RouteKind::fixed_page, fixed(rules_page())},
        {"/records", RouteKind::records, nullptr},
        {"/forum", RouteKind::fixed_page, fixed(forum_page())},
        {"/", RouteKind::fixed_page, fixed(home_page())},
    };
    for (size_t i = 0; i < std::size(pages); ++i) {
        routes_.push_back(pages[i]);
        const std::string program_path = path_of(link_pages[i]);
        if (program_path != pages[i].path) {
            routes_.push_back({program_path, pages[i].kind, pages[i].page});
        }
    }
    routes_.push_back(
        {std::string(download_path), RouteKind::fixed_page,
         fixed(download_page(download ? std::optional(download->program) : std::nullopt))});
    if (download) {
        routes_.push_back(
            {download_file_path(download->program.file_name), RouteKind::download, nullptr});
    }
}

std::shared_ptr<const std::string> ResultsSite::records_html() {
    // Read before rendering: a result stored meanwhile makes the next request render again.
    // Read outside the lock, since for a shared database it is a round trip to the server:
    // the page rendered is then never older than the generation it is kept under.
    const uint64_t generation = store_.generation();
    const std::lock_guard lock(records_mutex_);
    if (!records_ || records_generation_ != generation) {
        records_ = std::make_shared<const std::string>(
            records_page(store_.records(records_per_class, records_classes)));
        records_generation_ = generation;
    }
    return records_;
}

void ResultsSite::read_later(const HttpReply& reply, std::function<void()> read) {
    if (!reads_.post(std::move(read))) {
        reply(reads_busy_answer());
    }
}

void ResultsSite::handle(const HttpRequest& request, const HttpReply& reply) {
    const size_t mark = request.target.find('?');
    const std::string_view path = request.target.substr(0, mark);
    if (play_ && play_->handle(request, path, reply)) {
        return;
    }
    if (request.post) {
        // Only the browser test's requests take a body; the pages are read.
        HttpAnswer answer = error_answer(405, "", Caching::none);
        answer.headers.emplace_back("Allow", "GET, HEAD");
        reply(std::move(answer));
        return;
    }
    for (const Route& route : routes_) {
        if (path != route.path) {
            continue;
        }
        switch (route.kind) {
        case RouteKind::result_link:
            // The raw query: hexadecimal text, not name=value pairs.
            answer_result(request,
                          mark == std::string_view::npos ? std::string_view()
                                                         : request.target.substr(mark + 1),
                          reply);
            return;
        case RouteKind::fixed_page:
            reply(page_answer(200, route.page, Caching::unstated));
            return;
        case RouteKind::records:
            read_later(reply, [this, reply] { reply(records_answer()); });
            return;
        case RouteKind::download:
            reply(download_answer(*download_, request));
            return;
        case RouteKind::icon:
            if (const PlayFile* icon = play_file(site_icon_path)) {
                reply(play_file_answer(*icon, request));
                return;
            }
            break;
        }
    }
    if (const std::optional<ClassAddress> address = read_class_path(path)) {
        read_later(reply, [this, reply, address = *address] {
            reply(class_page_answer(store_, address));
        });
        return;
    }
    reply(error_answer(404, "", Caching::unstated));
}

void ResultsSite::answer_result(const HttpRequest& request, std::string_view query,
                                const HttpReply& reply) {
    const LinkReading reading = read_result_link(query);
    if (!reading.row) {
        const int status = reading.refusal == Refusal::too_long ? 414 : 400;
        reply(error_answer(status, u8str(u8"Результат не сохранён. ") + reading.reason,
                           Caching::none));
    } else if (request.head) {
        // A HEAD stores nothing: it says only that the link would be taken.
        reply(page_answer(200, std::shared_ptr<const std::string>(), Caching::none));
    } else if (const Admission admission = results_limit_.admit(request.address);
               admission.wait.count() > 0) {
        reply(too_many_answer(admission));
    } else {
        // Its picture read here, not on the page readers: a result never waits behind a
        // crowd reading deep pages, and the look-up is a few bounded reads.
        store_and_answer(store_, *reading.row, reply);
    }
}

HttpAnswer ResultsSite::records_answer() {
    try {
        return page_answer(200, records_html(), Caching::revalidate);
    } catch (const std::exception& e) {
        // On a reader's thread nothing above would catch it.
        log_error(e.what());
        return error_answer(500, u8str(u8"Таблица не прочитана."), Caching::unstated);
    }
}
