// Field by field rather than the structs' memory: padding and layout are the compiler's, and
// services of one deployment may be built apart.
#include "server/referee/running_test_codec.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace {

// The first byte of every encoding. decode_running_test gives no test for any other value, so
// changing the field list, the field order or any width calls for a new value.
constexpr uint8_t codec_version = 1;
// Far above anything one request shows (a round's board and panel), so that a damaged length
// cannot make the decoder reserve memory for it.
constexpr uint32_t most_items = 4096;

// Appends each integer little-endian in exactly sizeof(Int) bytes, whatever its sign, so int32_t
// -1 becomes ff ff ff ff. A text is written as its 32-bit length, then its bytes.
class Writer {
  public:
    template <typename Int> void number(Int value) {
        using Unsigned = std::make_unsigned_t<Int>;
        // Converting to unsigned makes the right shifts bring in zeros, and a negative value keeps
        // its two's-complement bytes.
        auto bits = static_cast<Unsigned>(value);
        for (size_t i = 0; i < sizeof(Int); ++i) {
            out_ += char(uint8_t(bits & 0xff));
            bits = Unsigned(bits >> 4 >> 4); // two shifts: a one-byte Int has no 8-bit shift
        }
    }
    template <typename Int, size_t n> void numbers(const Int (&values)[n]) {
        for (const Int value : values) {
            number(value);
        }
    }
    void text(const std::string& value) {
        number(uint32_t(value.size()));
        out_ += value;
    }
    std::string take() { return std::move(out_); }

  private:
    std::string out_;
};

// Reads back what Writer writes. A failed read sets failed_ for good, but later reads still go on
// over the bytes left and return values that are to be thrown away, so callers check whole() once
// at the end.
class Reader {
  public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    template <typename Int> Int number() {
        using Unsigned = std::make_unsigned_t<Int>;
        // Too few bytes left: the read gives 0, consumes nothing and marks the failure.
        if (bytes_.size() < sizeof(Int)) {
            failed_ = true;
            return 0;
        }
        Unsigned bits = 0;
        // Goes from the last byte down to the first, so the first byte ends up lowest: bytes 01 02
        // read as uint16_t give 0x0201.
        for (size_t i = sizeof(Int); i-- > 0;) {
            bits = Unsigned(bits << 4 << 4 | static_cast<uint8_t>(bytes_[i]));
        }
        bytes_.remove_prefix(sizeof(Int));
        return static_cast<Int>(bits);
    }
    template <typename Int, size_t n> void numbers(Int (&values)[n]) {
        for (Int& value : values) {
            value = number<Int>();
        }
    }
    // A flag the writer writes as 0 or 1: any other byte is damage or another version's, and
    // taking it would read bytes this build never wrote.
    bool flag() {
        const auto byte = number<uint8_t>();
        failed_ = failed_ || byte > 1;
        return byte == 1;
    }
    // The ids of a map, which the writer gives in ascending order, each once.
    int32_t id_after(std::optional<int32_t>& last) {
        const auto id = number<int32_t>();
        // An id equal to or below the one before marks a failure. The id is still returned and
        // stored, and whole() then refuses the decode.
        failed_ = failed_ || (last && id <= *last);
        last = id;
        return id;
    }
    uint32_t count() {
        const auto n = number<uint32_t>();
        // A count above most_items fails. After any earlier failure the count is 0, so the loops
        // in read_revealed end at once instead of running on a damaged length.
        failed_ = failed_ || n > most_items;
        return failed_ ? 0 : n;
    }
    std::string text() {
        const auto length = number<uint32_t>();
        // A length beyond what is left fails before any string is made, so a damaged length never
        // allocates.
        if (failed_ || length > bytes_.size()) {
            failed_ = true;
            return {};
        }
        std::string value(bytes_.substr(0, length));
        bytes_.remove_prefix(length);
        return value;
    }
    void fail() { failed_ = true; }
    // Success needs no failure and every byte used: bytes left over after the last field also
    // refuse the decode.
    bool whole() const { return !failed_ && bytes_.empty(); }

  private:
    std::string_view bytes_;
    bool failed_ = false;
};

// One list of the fields both ways, so that the writer and the reader cannot disagree.
template <typename Codec, typename State> void state_fields(Codec& codec, State& s) {
    // The writer passes each value at its own type, and the reader asks number for the field's own
    // type, so each field has the same width both ways. Plain arrays go through numbers instead,
    // element by element.
    auto field = [&codec](auto& value) {
        if constexpr (std::is_same_v<Codec, Writer>) {
            codec.number(value);
        } else {
            value = codec.template number<std::remove_cvref_t<decltype(value)>>();
        }
    };
    field(s.settings.initial_ball_count);
    field(s.settings.colour_count);
    field(s.settings.round_count);
    field(s.settings.lines_per_round);
    field(s.current_round);
    field(s.lines_this_round);
    field(s.total_lines);
    field(s.total_moves);
    field(s.ball_count);
    codec.numbers(s.board);
    codec.numbers(s.marks);
    codec.numbers(s.free_columns);
    codec.numbers(s.free_rows);
    field(s.free_last);
    codec.numbers(s.preview_colours);
    field(s.preview_count);
    field(s.scoring_enabled);
    field(s.selection_active);
    field(s.selected_column);
    field(s.selected_row);
    field(s.selected_value);
    field(s.random_state);
}

void write_revealed(Writer& out, const Revealed& revealed) {
    // Each list is written as a uint32_t count followed by its items. read_revealed reads them in
    // this order and refuses counts above most_items.
    out.number(uint32_t(revealed.steps.size()));
    for (const BoardStep& step : revealed.steps) {
        out.number(uint8_t(step.kind));
        out.number(int32_t(step.column_or_slot));
        out.number(int32_t(step.row));
        out.number(int32_t(step.colour));
    }
    out.number(uint32_t(revealed.texts.size()));
    for (const auto& [id, text] : revealed.texts) {
        out.number(int32_t(id));
        out.text(text);
    }
    out.number(uint32_t(revealed.enabled.size()));
    for (const auto& [id, on] : revealed.enabled) {
        out.number(int32_t(id));
        out.number(uint8_t(on));
    }
    out.number(int32_t(revealed.play_number));
    out.number(uint8_t(revealed.cross_cursor));
    // The preview is a fixed-size array, so it is written without a count, and the reader fills
    // the same number of elements.
    for (const int colour : revealed.preview) {
        out.number(int32_t(colour));
    }
    out.number(revealed.round);
    out.number(uint8_t(revealed.over));
}

Revealed read_revealed(Reader& in) {
    Revealed revealed;
    for (uint32_t n = in.count(); n > 0; --n) {
        BoardStep step{};
        const auto kind = in.number<uint8_t>();
        // A kind past the last enumerator marks a failure. The min keeps the stored value within
        // the enumeration until whole() refuses the decode.
        if (kind > uint8_t(StepKind::message)) {
            in.fail();
        }
        step.kind = StepKind(std::min(kind, uint8_t(StepKind::message)));
        step.column_or_slot = in.number<int32_t>();
        step.row = in.number<int32_t>();
        step.colour = in.number<int32_t>();
        revealed.steps.push_back(step);
    }
    std::optional<int32_t> last;
    for (uint32_t n = in.count(); n > 0; --n) {
        const auto id = in.id_after(last);
        revealed.texts[id] = in.text();
    }
    last.reset();
    for (uint32_t n = in.count(); n > 0; --n) {
        const auto id = in.id_after(last);
        revealed.enabled[id] = in.flag();
    }
    revealed.play_number = in.number<int32_t>();
    revealed.cross_cursor = in.flag();
    for (int& colour : revealed.preview) {
        colour = in.number<int32_t>();
    }
    revealed.round = in.number<int32_t>();
    revealed.over = in.flag();
    return revealed;
}

void write_cell(Writer& out, Cell cell) {
    out.number(int8_t(cell.column));
    out.number(int8_t(cell.row));
}

Cell read_cell(Reader& in) {
    // The column is read first because write_cell writes it first.
    const auto column = in.number<int8_t>();
    return {column, in.number<int8_t>()};
}

} // namespace

std::string encode_running_test(const RunningTest& test) {
    Writer out;
    // The version byte leads. Then come state_fields, the seed, the answered count, the last
    // request and the last answer, in the same order decode_running_test reads them.
    out.number(codec_version);
    // state_fields takes its state by non-const reference for the reader's sake, so the writer
    // works on a copy of the test's state.
    GameState state = test.state;
    state_fields(out, state);
    for (const uint8_t byte : test.seed.key) {
        out.number(byte);
    }
    out.number(test.answered);
    out.number(uint8_t(test.last_request.skip));
    write_cell(out, test.last_request.from);
    write_cell(out, test.last_request.to);
    write_revealed(out, test.last_answer);
    return out.take();
}

std::optional<RunningTest> decode_running_test(std::string_view bytes) {
    Reader in(bytes);
    // Any other version fails here, and so does empty input, since a failed read gives 0.
    if (in.number<uint8_t>() != codec_version) {
        return std::nullopt;
    }
    RunningTest test;
    state_fields(in, test.state);
    for (uint8_t& byte : test.seed.key) {
        byte = in.number<uint8_t>();
    }
    test.answered = in.number<int32_t>();
    test.last_request.skip = in.flag();
    test.last_request.from = read_cell(in);
    test.last_request.to = read_cell(in);
    test.last_answer = read_revealed(in);
    // Every read above runs even after a failure. This one check refuses a decode that failed
    // anywhere or left bytes over.
    if (!in.whole()) {
        return std::nullopt;
    }
    return test;
}
