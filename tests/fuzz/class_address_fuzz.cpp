// Any path read as a class's address is written back as the same path, and names settings the
// panel allows; and any class and page written as a path read back as themselves, or refused
// when the panel could not have sent those settings.
#include "server/pages/class_address.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// The panel's ranges: 29..59 balls, 2..7 colours (two only with at most 32 balls), 1..999
// rounds, 1..9999 lines a round.
bool panel_allows(const TestSettings& s) {
    return s.initial_ball_count >= 29 && s.initial_ball_count <= 59 && s.colour_count >= 2 &&
           s.colour_count <= 7 && (s.colour_count > 2 || s.initial_ball_count <= 32) &&
           s.round_count >= 1 && s.round_count <= 999 && s.lines_per_round >= 1 &&
           s.lines_per_round <= 9999;
}

bool same(const ClassAddress& a, const TestSettings& settings, int64_t page, ClassView view) {
    return a.settings == settings && a.page == page && a.view == view;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view path(reinterpret_cast<const char*>(data), size);
    if (const std::optional<ClassAddress> read = read_class_path(path)) {
        if (!panel_allows(read->settings) || read->page < 1) {
            fail("a path named a class or page the program cannot show");
        }
        if (class_path(read->settings, read->page, read->view) != path) {
            fail("a path read as a class was written back otherwise");
        }
    }

    // The first bytes as a class (near the panel's ranges, so that both sides of each edge
    // come up), a page and a view.
    if (size < 9) {
        return 0;
    }
    const TestSettings settings{20 + data[0] % 50, data[1] % 10,
                                int32_t(data[2] << 8 | data[3]) - 4,
                                int32_t(data[4] << 8 | data[5]) - 4};
    uint32_t page_bits = 0;
    std::memcpy(&page_bits, data + 6, 3);
    const int64_t page = int64_t(page_bits) + 1;
    const ClassView view = data[8] & 1 ? ClassView::verified : ClassView::all;
    const std::optional<ClassAddress> back = read_class_path(class_path(settings, page, view));
    if (panel_allows(settings) ? !back || !same(*back, settings, page, view) : bool(back)) {
        fail("a class's path did not read back as that class");
    }
    return 0;
}
