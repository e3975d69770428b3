// Reads the referee's answers as the page does; Boost.JSON's sources are compiled here, once
// for each program that reads them.
#include "tests/server/page_answers.h"

#include <boost/json/src.hpp>

namespace json = boost::json;

// Parses without throwing; text that is no JSON, or JSON that is not an object such as an array or
// a number, gives an empty object.
json::object answer_object(const std::string& body) {
    boost::system::error_code error;
    json::value value = json::parse(body, error);
    return !error && value.is_object() ? value.as_object() : json::object();
}

// The steps are gathered in a Revealed and applied only at the end, so a throw from at() or as_*()
// on an answer of the wrong shape leaves the board as it was.
void apply_answer(PageBoard& board, const json::object& answer) {
    Revealed revealed;
    for (const json::value& step : answer.at("steps").as_array()) {
        const json::array& s = step.as_array();
        const std::string_view kind = s.at(0).as_string();
        // Reads the i-th item of a step as an int; as_int64 throws for anything that is not held
        // as a signed integer.
        const auto n = [&s](size_t i) { return int(s.at(i).as_int64()); };
        // A step of an unknown kind is passed over; a number that a kind does not carry is set to
        // 0.
        if (kind == "put") {
            revealed.steps.push_back({StepKind::put, n(1), n(2), n(3)});
        } else if (kind == "take") {
            revealed.steps.push_back({StepKind::take, n(1), n(2), 0});
        } else if (kind == "show") {
            revealed.steps.push_back({StepKind::show, n(1), 0, n(2)});
        } else if (kind == "hide") {
            revealed.steps.push_back({StepKind::hide, n(1), 0, 0});
        }
    }
    const json::array& preview = answer.at("preview").as_array();
    // Slots past either length keep the values Revealed starts with; a JSON null becomes -1.
    for (size_t slot = 0; slot < preview.size() && slot < revealed.preview.size(); ++slot) {
        revealed.preview[slot] = preview[slot].is_null() ? -1 : int(preview[slot].as_int64());
    }
    board.apply(revealed);
}
