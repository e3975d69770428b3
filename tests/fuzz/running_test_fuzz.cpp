// Any bytes read as a running test, as a store may hold them from another version of the
// service: taken only as written, so that they are written back byte for byte, and never
// holding more than the bytes could have carried. scripts/fuzz bounds any one allocation.
#include "server/referee/running_test_codec.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// The fewest bytes each item of the last answer takes: a step's kind and three numbers, a
// text's id and length, a control's id and state.
constexpr size_t step_bytes = 1 + 3 * 4;
constexpr size_t text_bytes = 4 + 4;
constexpr size_t enabled_bytes = 4 + 1;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<RunningTest> test = decode_running_test(bytes);
    if (!test) {
        return 0;
    }
    const Revealed& answer = test->last_answer;
    size_t text_length = 0;
    for (const auto& [id, text] : answer.texts) {
        text_length += text.size();
    }
    if (answer.steps.size() * step_bytes + answer.texts.size() * text_bytes + text_length +
            answer.enabled.size() * enabled_bytes >
        size) {
        fail("the answer holds more than its bytes carry");
    }
    if (encode_running_test(*test) != bytes) {
        fail("a running test was written back to other bytes");
    }
    return 0;
}
