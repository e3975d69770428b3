// Any body handed to the three readers of the page's requests: at most one takes it, and what
// one takes reads the same when written back plainly, with its texts well-formed UTF-8.
#include "server/play/play_requests.h"
#include "tests/fuzz/well_formed_utf8.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Prints which property broke, then aborts so the fuzzer keeps the input as a crash.
void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// A JSON string as a plain writer makes it: every byte below 0x20 as \u00XX.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(c));
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Column first, then row, as the move body gives them: column 4, row 3 is [4,3].
std::string pair(const Cell& cell) {
    return "[" + std::to_string(cell.column) + "," + std::to_string(cell.row) + "]";
}

// One object and nothing after it: no more is taken past its closing brace, and none less.
template <typename Reader> void check_whole(std::string_view body, Reader read) {
    // One stray byte after the object must make the reader refuse the body.
    if (read(std::string(body) + "x")) {
        fail("a body with a byte after its object was taken");
    }
    // Cutting at the last '}' drops the closing brace and all after it. A taken body with no '}'
    // at all is itself a failure.
    const size_t brace = body.find_last_of('}');
    if (brace == std::string_view::npos || read(body.substr(0, brace))) {
        fail("a body without its closing brace was taken");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const std::optional<TestSettings> start = read_start_request(body);
    const std::optional<MoveRequest> move = read_move_request(body);
    const std::optional<PlayerTexts> send = read_send_request(body);
    // All three readers saw the same bytes; each has_value counts as 0 or 1, so a sum above 1
    // means two readers took the body.
    if (int(start.has_value()) + int(move.has_value()) + int(send.has_value()) > 1) {
        fail("one body was taken as two kinds of request");
    }
    if (start) {
        check_whole(body, read_start_request);
        // Rebuilt with fixed key order, no spaces and no escapes. A reader whose result leaned on
        // the body's spacing or order would read this back differently.
        const std::string plain = "{\"balls\":" + std::to_string(start->initial_ball_count) +
                                  ",\"colours\":" + std::to_string(start->colour_count) +
                                  ",\"rounds\":" + std::to_string(start->round_count) +
                                  ",\"lines\":" + std::to_string(start->lines_per_round) + "}";
        if (read_start_request(plain) != start) {
            fail("a start read differently when written back");
        }
    }
    if (move) {
        check_whole(body, read_move_request);
        const PlayRequest& r = move->request;
        // A skip must leave both cells at their default value.
        if (r.skip && (r.from != Cell{} || r.to != Cell{})) {
            fail("a skip came with cells");
        }
        const std::string plain =
            "{\"play\":" + std::to_string(move->play) +
            (r.skip ? ",\"skip\":true}"
                    : ",\"from\":" + pair(r.from) + ",\"to\":" + pair(r.to) + "}");
        const std::optional<MoveRequest> again = read_move_request(plain);
        if (!again || again->play != move->play || again->request != r) {
            fail("a move read differently when written back");
        }
    }
    if (send) {
        check_whole(body, read_send_request);
        // The page's send request never carries the hidden text, so the reader must leave it empty
        // whatever the body holds.
        if (!send->hidden_text.empty()) {
            fail("the page sent a hidden text");
        }
        for (const std::string* text :
             {&send->nickname, &send->country, &send->city, &send->birth_year, &send->email}) {
            if (!well_formed_utf8(*text)) {
                fail("a text was taken that is no well-formed UTF-8");
            }
        }
        const std::string plain =
            "{\"nickname\":" + quoted(send->nickname) + ",\"country\":" + quoted(send->country) +
            ",\"city\":" + quoted(send->city) + ",\"birth_year\":" + quoted(send->birth_year) +
            ",\"email\":" + quoted(send->email) + "}";
        const std::optional<PlayerTexts> again = read_send_request(plain);
        if (!again || again->nickname != send->nickname || again->country != send->country ||
            again->city != send->city || again->birth_year != send->birth_year ||
            again->email != send->email) {
            fail("texts read differently when written back");
        }
    }
    return 0;
}
