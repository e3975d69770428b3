// The places of a class's results as both stores number them, and where a page deep in a
// class starts.
#include "server/store/class_places.h"

#include <algorithm>

// Numbers the results consecutively from first; callers pass first_place + 1, so places start at
// 1.
void number_places(std::vector<PublishedResult>& results, int64_t first) {
    for (PublishedResult& result : results) {
        result.place = first++;
    }
}

// Restarts at 1 whenever settings differ from the previous call's, so rows must come grouped by
// class: settings A, A, B give 1, 2, 1.
int64_t PlaceCounter::next(const TestSettings& settings) {
    place_ = current_ && *current_ == settings ? place_ + 1 : 1;
    current_ = settings;
    return place_;
}

ClassRecords class_page(const TestSettings& settings, int64_t class_size, MoveBlocksReader& blocks,
                        int64_t first_place, int count, const PageRows& rows) {
    ClassRecords page{settings, class_size, {}};
    // A negative or too-large first_place, or a non-positive count, still gives the class size but
    // no results.
    if (first_place < 0 || first_place >= class_size || count <= 0) {
        return page;
    }
    // rows is then asked for count rows, starting first_place - start.below rows into the block at
    // start.moves.
    const MovesPlace start = blocks.places({first_place}).at(0);
    page.results = rows(start.moves, first_place - start.below, count);
    number_places(page.results, first_place + 1);
    return page;
}

ClassRecords verified_page(const TestSettings& settings, int64_t verified_size, int64_t first_place,
                           int count, const VerifiedRows& rows) {
    // The class size is capped at verified_places_counted, and the count is clamped to the places
    // left: size 25, first 20, count 10 asks for 5.
    ClassRecords page{settings, std::min(verified_size, verified_places_counted), {}};
    if (first_place < 0 || first_place >= page.class_size || count <= 0) {
        return page;
    }
    page.results = rows(first_place, int(std::min<int64_t>(count, page.class_size - first_place)));
    number_places(page.results, first_place + 1);
    return page;
}
