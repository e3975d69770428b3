// Any result link read into a row and answered with its pages: the result page, and a records
// table holding it, or the error page of its refusal. Each page is well-formed UTF-8, its markup
// is the same whatever the player typed (every text escaped), the public texts show as typed,
// and the private ones change nothing.
#include "record/result_link.h"
#include "server/pages/pages.h"
#include "server/pages/pictures.h"
#include "server/row/result_row.h"
#include "tests/fuzz/well_formed_utf8.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// A page cut into its tags and the text between them, the text with its character references
// read; nothing when a tag is left open or holds a '<', or a '&' starts no reference.
struct Cut {
    std::vector<std::string> tags;
    std::string text;
};
std::optional<Cut> cut(std::string_view page) {
    static const std::pair<std::string_view, std::string_view> references[] = {
        {"&amp;", "&"},   {"&lt;", "<"},  {"&gt;", ">"},
        {"&quot;", "\""}, {"&#39;", "'"}, {"&nbsp;", "\xC2\xA0"}};
    Cut cut;
    for (size_t at = 0; at < page.size();) {
        if (page[at] == '<') {
            const size_t close = page.find('>', at);
            if (close == std::string_view::npos ||
                page.substr(at + 1, close - at - 1).find('<') != std::string_view::npos) {
                return std::nullopt;
            }
            cut.tags.emplace_back(page.substr(at, close + 1 - at));
            cut.text += '\n'; // no text runs on into the next cell
            at = close + 1;
        } else if (page[at] == '&') {
            const auto* known =
                std::find_if(std::begin(references), std::end(references),
                             [&](const auto& r) { return page.substr(at).starts_with(r.first); });
            if (known == std::end(references)) {
                return std::nullopt;
            }
            cut.text += known->second;
            at += known->first.size();
        } else {
            cut.text += page[at++];
        }
    }
    return cut;
}

PlayerTexts with_public_texts_plain(const PlayerTexts& texts) {
    PlayerTexts plain = texts;
    for (std::string* text : {&plain.nickname, &plain.country, &plain.city}) {
        if (!text->empty()) {
            *text = "x";
        }
    }
    return plain;
}

PlayerTexts without_private_texts(const PlayerTexts& texts) {
    PlayerTexts kept = texts;
    kept.hidden_text = kept.birth_year = kept.email = "";
    return kept;
}

// The pages a row is shown on.
struct Shown {
    std::string result;
    std::string records;
};
Shown pages_of(const StoredResult& result, const AccuracyHistogram& histogram) {
    const ResultRow& row = result.row;
    const PublishedResult published{
        result.place,        row.utf8_texts.nickname, row.utf8_texts.country,
        row.utf8_texts.city, row.total_moves,         result.received_at,
        row.verified};
    const ClassRecords records{row.settings, result.class_size, {published}};
    return {result_page(result, histogram), records_page({records})};
}

void check_page(const std::string& page, const std::string& plain, const PlayerTexts& texts) {
    if (!well_formed_utf8(page)) {
        fail("a page is no well-formed UTF-8");
    }
    const std::optional<Cut> parts = cut(page);
    const std::optional<Cut> plain_parts = cut(plain);
    if (!parts || !plain_parts) {
        fail("a page has a tag left open, a stray '<' or a bare '&'");
    }
    if (parts->tags != plain_parts->tags) {
        fail("a player's text changed the page's markup");
    }
    for (const std::string* text : {&texts.nickname, &texts.country, &texts.city}) {
        if (parts->text.find(*text) == std::string::npos) {
            fail("a player's text does not show as typed");
        }
    }
}

uint32_t bytes_at(const uint8_t* data, size_t count) {
    uint32_t value = 0;
    for (size_t i = 0; i < count; ++i) {
        value = value << 8 | data[i];
    }
    return value;
}

// Ahead of the link: what it is, its class's size, its place and arrival, and four other move
// counts for the class's picture.
constexpr size_t header_bytes = 15;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < header_bytes) {
        return 0;
    }
    // The rest is a query as it comes, or a record the program wrote, whose link holds.
    const std::string_view rest(reinterpret_cast<const char*>(data + header_bytes),
                                size - header_bytes);
    const std::string query = data[0] & 1 ? result_link_query(rest) : std::string(rest);
    const LinkReading reading = read_result_link(query);
    if (!reading.row) {
        const std::string page = error_page(400, reading.reason);
        if (!well_formed_utf8(page) || !cut(page) || reading.reason.empty()) {
            fail("a refusal's page is not well-formed, or gives no reason");
        }
        return 0;
    }

    StoredResult result;
    result.row = *reading.row;
    result.class_size = 1 + bytes_at(data + 1, 3);
    result.place = 1 + bytes_at(data + 4, 3) % result.class_size;
    result.received_at = bytes_at(data + 7, 4);
    const int32_t moves = result.row.total_moves;
    const int32_t lines = line_count(result.row.settings);
    std::map<int32_t, int64_t> by_moves = {{moves, 1}};
    for (size_t i = 11; i < header_bytes; ++i) {
        const int64_t other =
            std::clamp(int64_t(moves) * (data[i] + 1) / 64, int64_t(lines), int64_t(INT32_MAX));
        by_moves[int32_t(other)] += data[i] % 5 + 1;
    }
    std::vector<MovesCount> counts;
    for (const auto& [total_moves, results] : by_moves) {
        counts.push_back({total_moves, results});
    }
    const AccuracyHistogram histogram = accuracy_histogram(counts, lines, moves);

    const Shown shown = pages_of(result, histogram);
    StoredResult plain = result;
    plain.row.utf8_texts = with_public_texts_plain(result.row.utf8_texts);
    const Shown plain_shown = pages_of(plain, histogram);
    const PlayerTexts& texts = result.row.utf8_texts;
    check_page(shown.result, plain_shown.result, texts);
    check_page(shown.records, plain_shown.records, texts);

    StoredResult kept = result;
    kept.row.utf8_texts = without_private_texts(texts);
    const Shown kept_shown = pages_of(kept, histogram);
    if (kept_shown.result != shown.result || kept_shown.records != shown.records) {
        fail("a private text changed a page");
    }
    return 0;
}
