// A running test's secret: 256 bits from the kernel's cryptographic source, from which the
// engine's generator is seeded afresh before every request it plays.
#pragma once

#include <array>
#include <cstdint>

struct RefereeSeed {
    std::array<uint8_t, 32> key{};
    bool operator==(const RefereeSeed&) const = default;
};

// From getrandom(2); throws std::system_error if the kernel cannot give it.
RefereeSeed fresh_seed();

// What a request asks, as the first word of its block's nonce: the start is 0, a skip
// skip_request_word, a move move_request_word of its cells (each column and row 0..7).
constexpr uint32_t skip_request_word = uint32_t(2) << 16;
constexpr uint32_t move_request_word(int from_column, int from_row, int to_column, int to_row) {
    return uint32_t(1) << 16 | uint32_t(from_column) | uint32_t(from_row) << 4 |
           uint32_t(to_column) << 8 | uint32_t(to_row) << 12;
}

// The engine's whole 64-bit generator state for a test's request number play_number (0 is the
// start) asking request_word: the first 8 bytes of ChaCha20's block play_number under the
// seed, with request_word as the nonce's first word. What a player sees of one request's
// random numbers tells nothing of another's, nor of another request under the same number: an
// answer lost in a crash shows nothing of the future of the move played in its place.
uint64_t random_state_for_play(const RefereeSeed& seed, uint32_t play_number,
                               uint32_t request_word);
