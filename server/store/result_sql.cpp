// The SQL both stores ask in the same words.
#include "server/store/result_sql.h"

#include "server/store/move_blocks.h"
#include "server/store/result_columns.h"

namespace {

// Joins the sigil and the number, so '$' and 3 give "$3" and '?' and 3 give "?3".
std::string parameter(char sigil, int n) { return std::string(1, sigil) + std::to_string(n); }

} // namespace

std::array<std::string, 4> class_parameters(char sigil) {
    return {parameter(sigil, 1), parameter(sigil, 2), parameter(sigil, 3), parameter(sigil, 4)};
}

// Each column gets the alias in front and is joined by AND; with alias "o." and settings from
// class_parameters('$') the first term reads "o.initial_ball_count = $1".
std::string class_match(const std::array<std::string, 4>& settings, std::string_view alias) {
    static constexpr std::array<std::string_view, 4> columns = {
        "initial_ball_count", "colour_count", "round_count", "lines_per_round"};
    std::string match;
    for (size_t i = 0; i < columns.size(); ++i) {
        match += i > 0 ? " AND " : "";
        match += alias;
        match += columns[i];
        match += " = ";
        match += settings[i];
    }
    return match;
}

std::string class_size_sql(char sigil) {
    return std::string("SELECT result_count FROM class_counts WHERE ") +
           class_match(class_parameters(sigil));
}

std::string class_standing_sql(char sigil) {
    // As a bigint, since one more than the most moves there can be overflows PostgreSQL's
    // integer; SQLite's are 64 bits.
    const std::string moves = sigil == '$' ? parameter(sigil, 6) + "::bigint" : parameter(sigil, 6);
    const std::array<std::string, 4> settings = class_parameters(sigil);
    // coalesce makes a class with no class_counts row read 0 rather than give no row.
    std::string sql = "SELECT coalesce((SELECT result_count FROM class_counts WHERE ";
    sql += class_match(settings);
    sql += "), 0), (SELECT count(*) FROM results WHERE link_key = ";
    sql += parameter(sigil, 5);
    sql += "), ";
    sql += results_below_sql(settings, moves);
    sql += ", ";
    // The second count minus the first is how many results have exactly parameter 6 moves.
    sql += results_below_sql(settings, "(" + moves + " + 1)");
    return sql;
}

std::string page_sql(char sigil) {
    std::string sql = "SELECT ";
    sql += published_columns;
    sql += " FROM results WHERE ";
    sql += class_match(class_parameters(sigil));
    // OFFSET skips parameter 7 rows counted only from the first result with parameter 5 moves or
    // more, not from the class's start.
    sql += " AND total_moves >= " + parameter(sigil, 5);
    sql += " ORDER BY total_moves, id LIMIT " + parameter(sigil, 6);
    sql += " OFFSET " + parameter(sigil, 7);
    return sql;
}

std::string verified_size_sql(char sigil) {
    return std::string("SELECT result_count FROM verified_counts WHERE ") +
           class_match(class_parameters(sigil));
}

std::string verified_page_sql(char sigil) {
    std::string sql = "SELECT ";
    sql += published_columns;
    sql += " FROM results WHERE ";
    sql += class_match(class_parameters(sigil));
    // Without a moves bound, OFFSET counts from the first verified result of the class.
    sql += " AND verified ORDER BY total_moves, id LIMIT " + parameter(sigil, 5);
    sql += " OFFSET " + parameter(sigil, 6);
    return sql;
}

std::string every_published_sql() {
    std::string sql = "SELECT ";
    sql += class_columns;
    sql += ", ";
    sql += published_columns;
    // Class first, then moves and id, so each class's rows come together in order of place.
    sql += " FROM results ORDER BY ";
    sql += class_columns;
    sql += ", total_moves, id";
    return sql;
}

// Place is the results with fewer moves, plus those with as many and a lower id, plus 1: with 3
// fewer and 1 earlier tie, place 5.
std::string stored_sql(const std::string& condition) {
    const std::array<std::string, 4> settings = {"r.initial_ball_count", "r.colour_count",
                                                 "r.round_count", "r.lines_per_round"};
    std::string sql = "SELECT " + result_columns_of("r.") + ",\n    ";
    sql += results_below_sql(settings, "r.total_moves");
    sql += "\n    + (SELECT count(*) FROM results o WHERE " + class_match(settings, "o.");
    sql += " AND o.total_moves = r.total_moves AND o.id < r.id) + 1,\n    (SELECT c.result_count ";
    sql += "FROM class_counts c WHERE " + class_match(settings, "c.") + ")\nFROM results r WHERE ";
    // The condition is pasted as given, so it must name results through the alias r.
    sql += condition;
    return sql;
}
