// The class pages and their verified views: their addresses read strictly and without the
// store, their links to the pages before and after and to the other view, and a class or page
// that does not exist refused for the price of one look at the class's size.
#include "server/pages/class_address.h"
#include "server/pages/pages.h"
#include "server/site/class_pages.h"
#include "server/site/rate_limit.h"
#include "server/site/results_site.h"
#include "tests/server/no_running_tests.h"
#include "tests/server/result_links.h"
#include "tests/support/record_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>

namespace {

// A GET of target from nobody in particular.
HttpRequest get(std::string_view target) {
    HttpRequest request;
    request.target = target;
    return request;
}

// Each path must either read to the settings, page and view given or be refused. Any path that is
// read must be written back by class_path to the same text, so each class page has one address.
TEST(ClassAddress, ReadsOnlyTheAddressesItWritesForSettingsThatCanExist) {
    // Empty settings mean the path must be refused; page and view are then not checked.
    struct Case {
        std::string path;
        std::optional<TestSettings> settings;
        int64_t page = 1;
        ClassView view = ClassView::all;
    };
    // The accepted and refused cases mark the bounds: 29 and 59 are the ends of the first number,
    // 2 and 7 of the second, 1 and 999 of the third, 1 and 9999 of the fourth, and 1099511627776
    // is the highest page.
    const Case cases[] = {
        {"/records/42-7-5x12", TestSettings{42, 7, 5, 12}},
        {"/records/42-7-5x12/2", TestSettings{42, 7, 5, 12}, 2},
        {"/records/29-2-1x1", TestSettings{29, 2, 1, 1}},
        {"/records/32-2-1x1", TestSettings{32, 2, 1, 1}},
        {"/records/59-7-999x9999/1099511627776", TestSettings{59, 7, 999, 9999}, 1099511627776},
        // Settings the program cannot send.
        {"/records/28-7-5x12", {}},
        {"/records/60-7-5x12", {}},
        {"/records/42-1-5x12", {}},
        {"/records/42-8-5x12", {}},
        {"/records/33-2-5x12", {}}, // two colours only with at most 32 balls
        {"/records/42-7-0x12", {}},
        {"/records/42-7-1000x12", {}},
        {"/records/42-7-5x0", {}},
        {"/records/42-7-5x10000", {}},
        {"/records/42-7-5x99999999999999999999", {}},
        // Pages: the first has no number, and none is beyond any class's last.
        {"/records/42-7-5x12/1", {}},
        {"/records/42-7-5x12/0", {}},
        {"/records/42-7-5x12/02", {}},
        {"/records/42-7-5x12/-2", {}},
        {"/records/42-7-5x12/+2", {}},
        {"/records/42-7-5x12/1099511627777", {}},
        {"/records/42-7-5x12/99999999999999999999999", {}},
        {"/records/42-7-5x12/", {}},
        {"/records/42-7-5x12/2/", {}},
        {"/records/42-7-5x12/2/3", {}},
        // The verified view, paged alike.
        {"/records/42-7-5x12/verified", TestSettings{42, 7, 5, 12}, 1, ClassView::verified},
        {"/records/42-7-5x12/verified/2", TestSettings{42, 7, 5, 12}, 2, ClassView::verified},
        {"/records/59-7-999x9999/verified/1099511627776", TestSettings{59, 7, 999, 9999},
         1099511627776, ClassView::verified},
        {"/records/42-7-5x12/verified/1", {}},
        {"/records/42-7-5x12/verified/", {}},
        {"/records/42-7-5x12/verified/2/", {}},
        {"/records/42-7-5x12/verified/verified", {}},
        {"/records/42-7-5x12/2/verified", {}},
        {"/records/42-7-5x12/verifiedx", {}},
        {"/records/42-7-5x12/Verified", {}},
        {"/records/42-7-5x12verified", {}},
        {"/records/33-2-5x12/verified", {}},
        {"/records/verified", {}},
        // Not the form it is written in.
        {"/records", {}},
        {"/records/", {}},
        {"/records/042-7-5x12", {}},
        {"/records/42-7-5-12", {}},
        {"/records/42-7-5x12x", {}},
        {"/records/42-7-5X12", {}},
        {"/records/42--7-5x12", {}},
        {"/records/ 42-7-5x12", {}},
        {"/records/42-7-5x12%2F2", {}},
        {"/records.html/42-7-5x12", {}},
        {"/recordsX42-7-5x12", {}},
    };
    for (const Case& c : cases) {
        const std::optional<ClassAddress> address = read_class_path(c.path);
        // ASSERT, since the checks below read c.settings, which a wrong acceptance would find
        // empty.
        ASSERT_EQ(address.has_value(), c.settings.has_value()) << c.path;
        if (address) {
            EXPECT_EQ(address->settings, *c.settings) << c.path;
            EXPECT_EQ(address->page, c.page) << c.path;
            EXPECT_EQ(address->view, c.view) << c.path;
            // The round trip is why "/1" and "/verified/1" are refused above: the first page is
            // written without a number, so those would be second addresses for it.
            EXPECT_EQ(class_path(address->settings, address->page, address->view), c.path)
                << "one address";
        }
    }
}

TEST(ClassAddress, APlaceIsOnThePageOfFiftyThatHoldsIt) {
    // Fifty places to a page: 50 is the last place on page 1, 51 the first on page 2, and 101 the
    // first on page 3.
    const std::pair<int64_t, int64_t> cases[] = {{1, 1}, {50, 1}, {51, 2}, {100, 2}, {101, 3}};
    for (const auto& [place, page] : cases) {
        EXPECT_EQ(class_page_of(place), page) << place;
    }
}

// A page of count results of class 42-7-5x12, which has class_size results in all. Each result is
// named n with its place and has 300 + i moves, so a page's first row shows which place it starts
// at.
ClassRecords page_of_class(int64_t class_size, int64_t first_place, int count) {
    ClassRecords results{{42, 7, 5, 12}, class_size, {}};
    for (int i = 0; i < count; ++i) {
        results.results.push_back({first_place + i, "n" + std::to_string(first_place + i), "ru", "",
                                   300 + i, 1765324800});
    }
    return results;
}

// A class of 120 results has three pages: 50, 50 and the last 20. Page 1 has no previous link,
// page 3 has no next, and every page links the other view of its own class.
TEST(ClassPages, EachPageLinksThePagesBeforeAndAfterItAndTheOtherView) {
    struct Case {
        int64_t page;
        ClassView view;
        const char* previous; // nullptr: none
        const char* next;
        const char* other_view;
    };
    const Case cases[] = {
        {1, ClassView::all, nullptr, "/records/42-7-5x12/2", "/records/42-7-5x12/verified"},
        {2, ClassView::all, "/records/42-7-5x12", "/records/42-7-5x12/3",
         "/records/42-7-5x12/verified"},
        {3, ClassView::all, "/records/42-7-5x12/2", nullptr, "/records/42-7-5x12/verified"},
        {1, ClassView::verified, nullptr, "/records/42-7-5x12/verified/2", "/records/42-7-5x12"},
        {2, ClassView::verified, "/records/42-7-5x12/verified", "/records/42-7-5x12/verified/3",
         "/records/42-7-5x12"},
        {3, ClassView::verified, "/records/42-7-5x12/verified/2", nullptr, "/records/42-7-5x12"},
    };
    for (const Case& c : cases) {
        // Page 3 starts at (3 - 1) * 50 + 1 = 101 with fifty to a page.
        const int64_t first = (c.page - 1) * class_page_results + 1;
        const std::string html =
            class_page(page_of_class(120, first, c.page == 3 ? 20 : 50), c.page, c.view);
        EXPECT_NE(
            html.find(utf8_text(u8"Страница ") + std::to_string(c.page) + utf8_text(u8" из 3")),
            std::string::npos)
            << c.page;
        // rel="prev" and rel="next" appear exactly when a page has a page before or after it.
        EXPECT_EQ(html.find("rel=\"prev\"") != std::string::npos, c.previous != nullptr) << c.page;
        EXPECT_EQ(html.find("rel=\"next\"") != std::string::npos, c.next != nullptr) << c.page;
        for (const char* link : {c.previous, c.next, c.other_view}) {
            if (link) {
                EXPECT_NE(html.find(std::string("href=\"") + link + "\""), std::string::npos)
                    << c.page << " links " << link;
            }
        }
        // The first row must carry the page's first place, followed by the nickname's cell.
        EXPECT_NE(html.find("<td class=\"num\">" + std::to_string(first) + "</td><td>n"),
                  std::string::npos)
            << "its first place, " << first;
    }
    const std::string only = class_page(page_of_class(3, 1, 3), 1);
    EXPECT_EQ(only.find("rel=\""), std::string::npos) << "one page links none";
    // A verified view with no results shows its message instead of a table, and still links to
    // play and to the class's full view.
    const std::string none = class_page(page_of_class(0, 1, 0), 1, ClassView::verified);
    EXPECT_NE(none.find(utf8_text(u8"Проверенных результатов в этом тесте пока нет")),
              std::string::npos);
    for (const char* link : {"/play", "/records/42-7-5x12"}) {
        EXPECT_NE(none.find(std::string("href=\"") + link + "\""), std::string::npos) << link;
    }
    EXPECT_EQ(none.find("<table"), std::string::npos);
}

TEST(ClassPages, TheRecordsLinkEachClassAndSayWhenItHasMore) {
    // The first class is shown with records_per_class of its 12 results and the second with all 3
    // of its 3. Only a class whose size goes past what is shown links to all of its results, with
    // that size.
    const std::string html =
        records_page({page_of_class(12, 1, records_per_class), page_of_class(3, 1, 3)});
    // Each class's heading links to its class page.
    EXPECT_NE(html.find("<h2><a href=\"/records/42-7-5x12\">"), std::string::npos);
    EXPECT_EQ(html.find(utf8_text(u8"Все результаты этого теста (12)")) != std::string::npos, true);
    EXPECT_EQ(html.find(utf8_text(u8"Все результаты этого теста (3)")), std::string::npos)
        << "all three are shown already";
}

// The place in a page's first row; empty without rows.
std::string first_place_shown(const std::string& html) {
    // The first row is found by its opening cells; the place is what lies between them and the
    // first "</td>" after them.
    const std::string row = "<tr><td class=\"num\">";
    const size_t at = html.find(row);
    return at == std::string::npos
               ? ""
               : html.substr(at + row.size(), html.find("</td>", at) - at - row.size());
}

// A store that only counts what the site asks of it, with one class of 120 results, 60 of them
// verified.
struct CountingStore final : ResultsStore {
    // Counts what the site reads: the whole class, its verified results, and anything else, which
    // the cases require to stay at 0.
    int class_reads = 0;
    int verified_reads = 0;
    int other_reads = 0;
    // -1 until verified_class_results is called; after that, the first_place of its last call.
    int64_t first_place_asked = -1;
    // Storing fails at once; no page read stores anything.
    void store_async(ResultRow, int64_t, std::function<void(StoreOutcome)> done) override {
        done({StoreStatus::failed, {}});
    }
    std::vector<ClassRecords> records(int, int) override {
        ++other_reads;
        return {};
    }
    // first_place counts from 0: rows begin at place first_place + 1, as many as count and the 120
    // allow. For example, first_place 100 with count 50 gives 20 rows from place 101, and 120 or
    // more gives none.
    ClassRecords class_results(const TestSettings& settings, int64_t first_place,
                               int count) override {
        ++class_reads;
        // Any other settings make an empty class, as 42-7-5x13 is below.
        if (!(settings == TestSettings{42, 7, 5, 12})) {
            return {settings, 0, {}};
        }
        const int64_t shown = std::max<int64_t>(0, std::min<int64_t>(count, 120 - first_place));
        return page_of_class(120, first_place + 1, int(shown));
    }
    ClassRecords verified_class_results(const TestSettings& settings, int64_t first_place,
                                        int count) override {
        ++verified_reads;
        first_place_asked = first_place;
        if (!(settings == TestSettings{42, 7, 5, 12})) {
            return {settings, 0, {}};
        }
        // The verified view has 60 results, so page 2 asks from 50 and shows places 51 to 60, and
        // page 3 asks from 100 and finds none.
        const int64_t shown = std::max<int64_t>(0, std::min<int64_t>(count, 60 - first_place));
        ClassRecords page = page_of_class(60, first_place + 1, int(shown));
        for (PublishedResult& r : page.results) {
            r.verified = true;
        }
        return page;
    }
    void look_up_moves(const TestSettings&, const std::string&, int32_t,
                       const std::function<void(MovesLookup&, const ResultStanding&)>&) override {
        ++other_reads;
    }
    int64_t result_count() override { return 120; }
    int64_t size_bytes() override { return 0; }
    uint64_t generation() override { return 1; }
    int64_t erase_player(PlayerField, std::string_view) override { return 0; }
    void each_published(
        const std::function<void(const TestSettings&, const PublishedResult&)>&) override {}
    // Hands out the running tests that keep none, since no page read needs them.
    RunningTests& running_tests() override { return no_running_tests(); }
};

// Each path gets a fresh store and site, so every count starts at 0. A malformed or impossible
// address is refused with no read, and a page past a class's end is refused after the one read
// that finds it empty.
TEST(ClassPages, AnAddressThatCannotExistCostsNoReadAndOnePastTheEndOneLook) {
    struct Case {
        std::string path;
        int status;
        int class_reads;
        int verified_reads = 0;
        int64_t first_place = -1; // asked of the verified results; -1: not asked
        int first_shown = 0;      // the first place the page shows; 0: none
    };
    // The verified view asks from (page - 1) * 50: page 1099511627776 asks from 54975581388750,
    // and page 4 of the full class reads from 150 and finds nothing.
    const Case cases[] = {
        {"/records/42-7-5x12", 200, 1, 0, -1, 1},
        {"/records/42-7-5x12/3", 200, 1, 0, -1, 101},
        {"/records/42-7-5x12/4", 404, 1},
        {"/records/42-7-5x12/1099511627776", 404, 1},
        {"/records/42-7-5x13", 404, 1}, // can exist, has no results
        {"/records/42-7-5x12/99999999999999999999", 404, 0},
        {"/records/60-7-5x12", 404, 0},
        {"/records/33-2-5x12", 404, 0},
        {"/records/42-7-5x12/1", 404, 0},
        {"/records/../records/42-7-5x12", 404, 0},
        // The verified view: places among the verified, its own pages and its own size.
        {"/records/42-7-5x12/verified", 200, 0, 1, 0, 1},
        {"/records/42-7-5x12/verified/2", 200, 0, 1, 50, 51},
        {"/records/42-7-5x12/verified/3", 404, 0, 1, 100},
        {"/records/42-7-5x12/verified/1099511627776", 404, 0, 1, 54975581388750},
        // Linked from every class page, so it answers with none yet; its pages beyond do not.
        {"/records/42-7-5x13/verified", 200, 0, 1, 0},
        {"/records/42-7-5x13/verified/2", 404, 0, 1, 50},
        {"/records/42-7-5x12/verified/1", 404, 0},
        {"/records/60-7-5x12/verified", 404, 0},
    };
    for (const Case& c : cases) {
        CountingStore store;
        RateLimit results_limit({});
        PageReaders reads(1, 1);
        ResultsSite site(store, results_limit, reads);
        std::promise<HttpAnswer> answered;
        // The answer may come on another thread, so it travels through a promise; the wait below
        // is bounded at ten seconds, so a lost answer fails the case instead of hanging.
        site.handle(get(c.path), [&answered](HttpAnswer a) { answered.set_value(std::move(a)); });
        std::future<HttpAnswer> reply = answered.get_future();
        ASSERT_EQ(reply.wait_for(std::chrono::seconds(10)), std::future_status::ready) << c.path;
        const HttpAnswer answer = reply.get();
        EXPECT_EQ(answer.status, c.status) << c.path;
        EXPECT_EQ(store.class_reads, c.class_reads) << c.path;
        EXPECT_EQ(store.verified_reads, c.verified_reads) << c.path;
        EXPECT_EQ(store.first_place_asked, c.first_place) << c.path;
        // No path may reach records or look_up_moves.
        EXPECT_EQ(store.other_reads, 0) << c.path;
        ASSERT_TRUE(answer.body) << c.path;
        // One page holds at most 50 rows, so each reply must stay under 20000 bytes.
        EXPECT_LT(answer.body->size(), 20000u) << c.path << ": one page of 50 at most";
        // The first row's place is compared as text; a first_shown of 0 stands for no rows, which
        // first_place_shown gives as "".
        EXPECT_EQ(first_place_shown(*answer.body),
                  c.first_shown ? std::to_string(c.first_shown) : "")
            << c.path;
    }
}

// A page read that holds the only page reader until released.
struct HeldStore final : ResultsStore {
    // The first class read sets entered and waits on released, then clears released, so only that
    // read is held and later reads go straight through.
    std::promise<void> entered;
    std::shared_future<void> released;
    // Counts moves look-ups; the test expects the one made for the result link.
    int look_ups = 0;
    void store_async(ResultRow row, int64_t received_at,
                     std::function<void(StoreOutcome)> done) override {
        // Storing succeeds at once and hands the row back.
        done({StoreStatus::stored, {std::move(row), received_at, true, 1, 1}});
    }
    std::vector<ClassRecords> records(int, int) override { return {}; }
    ClassRecords class_results(const TestSettings&, int64_t, int) override {
        if (released.valid()) {
            entered.set_value();
            // The wait is bounded, so a test that never releases the read ends after ten seconds
            // instead of hanging.
            released.wait_for(std::chrono::seconds(10));
            released = {};
        }
        return page_of_class(3, 1, 3);
    }
    ClassRecords verified_class_results(const TestSettings& settings, int64_t, int) override {
        return {settings, 0, {}};
    }
    void look_up_moves(const TestSettings&, const std::string&, int32_t,
                       const std::function<void(MovesLookup&, const ResultStanding&)>&) override {
        ++look_ups;
    }
    int64_t result_count() override { return 3; }
    int64_t size_bytes() override { return 0; }
    uint64_t generation() override { return 1; }
    int64_t erase_player(PlayerField, std::string_view) override { return 0; }
    void each_published(
        const std::function<void(const TestSettings&, const PublishedResult&)>&) override {}
    RunningTests& running_tests() override { return no_running_tests(); }
};

// With one page reader held by the store and one read waiting behind it, a further page read is
// refused with 503 and Retry-After 2. Pages that need no page reader are still answered.
TEST(ClassPages, ACrowdOfPageReadsWaitsForThePageReaderAloneAndBeyondItsQueueIsRefused) {
    HeldStore store;
    std::promise<void> release;
    store.released = release.get_future().share();
    std::future<void> entered = store.entered.get_future();
    RateLimit results_limit({});
    PageReaders reads(1, 1);
    ResultsSite site(store, results_limit, reads);

    std::promise<HttpAnswer> held_answer;
    std::promise<HttpAnswer> queued_answer;
    site.handle(get("/records/42-7-5x12"),
                [&](HttpAnswer a) { held_answer.set_value(std::move(a)); });
    // The second read is sent only after the first has entered the store, so the first holds the
    // reader and the second waits behind it.
    ASSERT_EQ(entered.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    site.handle(get("/records/42-7-5x12"),
                [&](HttpAnswer a) { queued_answer.set_value(std::move(a)); });

    // Answered before handle returns, on the serving thread, while the reader is held: a read
    // beyond the queue, the fixed pages and a result link, whose picture is read there too.
    const std::pair<std::string, int> at_once[] = {
        {"/records/42-7-5x12", 503},
        {"/records", 503},
        {"/rules", 200},
        {result_path(typical_query("Prompt", 345)), 200},
    };
    // Each answer must be set as soon as handle returns, which shows it was given on this thread
    // during the call.
    for (const auto& [path, status] : at_once) {
        std::optional<HttpAnswer> answer;
        site.handle(get(path), [&answer](HttpAnswer a) { answer = std::move(a); });
        ASSERT_TRUE(answer) << path;
        EXPECT_EQ(answer->status, status) << path;
        std::string retry_after;
        // Takes the value of the last Retry-After header; with none the value stays empty, as the
        // 200 answers require.
        for (const auto& [name, value] : answer->headers) {
            retry_after = name == "Retry-After" ? value : retry_after;
        }
        EXPECT_EQ(retry_after, status == 503 ? "2" : "") << path;
    }
    // The result link's page looked up its moves once, while the reader was held.
    EXPECT_EQ(store.look_ups, 1);

    // Releasing the held read lets it finish and the waiting read run after it; both must then
    // answer 200.
    release.set_value();
    for (std::promise<HttpAnswer>* answered : {&held_answer, &queued_answer}) {
        std::future<HttpAnswer> answer = answered->get_future();
        ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_EQ(answer.get().status, 200);
    }
}

} // namespace
