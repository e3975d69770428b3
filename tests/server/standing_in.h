// Where a result stands in a class as the class's own look-ups find it: the answer the tests
// hold a store's standing to, and the standing of a class of counts that no store read.
#pragma once

#include "server/store/results_store.h"

#include <limits>

inline ResultStanding standing_in(MovesLookup& read, int32_t moves, bool held) {
    // Nothing has more moves than the most there can be.
    if (moves == std::numeric_limits<int32_t>::max()) {
        const int64_t below = read.results_below({moves}).at(0);
        return {held, below, read.results() - below};
    }
    const std::vector<int64_t> below = read.results_below({moves, moves + 1});
    return {held, below.at(0), below.at(1) - below.at(0)};
}
