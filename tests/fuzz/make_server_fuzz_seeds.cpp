// Writes the seeds of the results service's fuzz targets, made by the service's own code.
// Usage: make_server_fuzz_seeds CORPUS_FOLDER (one subfolder per target must exist).
#include "record/result_link.h"
#include "record/settings_record.h"
#include "server/referee/referee.h"
#include "server/referee/running_test_codec.h"

#include <fstream>
#include <optional>
#include <string>

namespace {

// The corpus folder from the command line, set once in main before any seed is written; write
// joins it with a target's subfolder.
std::string folder;

// Writes the bytes unchanged, in binary so a seed's line endings stay as given. The result is true
// only while the stream is still good, so a missing subfolder turns ok false and main returns 1.
bool write(const std::string& target, const std::string& name, const std::string& bytes) {
    std::ofstream out(folder + "/" + target + "/" + name, std::ios::binary);
    out << bytes;
    return bool(out);
}

// The test after its first move that the referee takes.
std::optional<RunningTest> after_a_move(const RunningTest& started) {
    // Tries each pair of indices 0..63, cell n being {n / 8, n % 8} (13 gives {1, 5}), each on a
    // fresh copy so a refused move leaves nothing behind. The first pair the referee does not
    // refuse is returned.
    for (int from = 0; from < 64; ++from) {
        for (int to = 0; to < 64; ++to) {
            RunningTest test = started;
            if (play_move(test, {from / 8, from % 8}, {to / 8, to % 8}, 1).refusal ==
                RefereeRefusal::none) {
                return test;
            }
        }
    }
    // No pair taken: moved is empty, so no running-test seed is written and main returns 1.
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    // Exactly one argument, the folder; anything else returns 2 before any write.
    if (argc != 2) {
        return 2;
    }
    folder = argv[1];
    bool ok =
        write("play_requests", "start", R"({"balls":42,"colours":7,"rounds":3,"lines":10})") &&
        write("play_requests", "move", R"({"play":1,"from":[4,3],"to":[4,4]})") &&
        write("play_requests", "skip", "{ \"play\" : 2 , \"skip\" : true }\r\n") &&
        write("play_requests", "send",
              R"({"nickname":"\u0418\u0432\u0430\u043d <b>&","country":"ru",)"
              "\"city\":\"\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0 \\ud83d\\ude00\","
              R"("email":"e@x"})");

    // A fixed key, so the started test and its encoding come out the same on every run.
    RefereeSeed seed;
    for (size_t i = 0; i < seed.key.size(); ++i) {
        seed.key[i] = uint8_t(i * 37 + 11);
    }
    const std::optional<StartedTest> started = start_running_test({42, 7, 3, 10}, seed);
    const std::optional<RunningTest> moved = started ? after_a_move(started->test) : std::nullopt;
    // started is dereferenced only after moved has tested true, and moved is set only when started
    // is.
    ok = ok && moved && write("running_test", "started", encode_running_test(started->test)) &&
         write("running_test", "moved", encode_running_test(*moved));
    // The skip below dereferences moved, so the run stops here once anything has failed.
    if (!ok) {
        return 1;
    }
    RunningTest skipped = *moved;
    // The skip works on a copy, so the "moved" seed already written is untouched.
    ok = ok && skip_test_round(skipped, 2).refusal == RefereeRefusal::none &&
         write("running_test", "skipped", encode_running_test(skipped));

    // The verified seed sits on the panel's edges (two colours with 32 balls, 999 rounds, 9999
    // lines); the last has 60 balls, one over the panel's 59.
    ok = ok && write("class_address", "first-page", "/records/42-7-5x12") &&
         write("class_address", "verified-page", "/records/32-2-999x9999/verified/3") &&
         write("class_address", "not-a-class", "/records/60-7-5x12/01");

    ok = ok && write("client_address", "rightmost", "10.9.9.9, 203.0.113.7") &&
         write("client_address", "ipv6-port", "[2001:db8::1]:443") &&
         write("client_address", "quoted", " \"203.0.113.7:4444\" ,");

    // Ahead of the link: its kind (odd: a record whose link the target writes), the class's
    // size, the place, the arrival and four other move counts.
    const std::string header("\x01\x00\x01\x00\x00\x00\x05\x65\x00\x00\x00\x20\x40\x80\xFF", 15);
    PlayerTexts texts{"<b>Nick</b>&", "ru",   "\xCC\xEE\xF1\xEA\xE2\xE0 \"'",
                      "hidden",       "1980", "e@x"};
    const std::string record = build_settings_record({42, 7, 5, 12}, 99, texts);
    // The link seeds change the header's first byte, its kind, from 1 to 2. After it comes the
    // record's result link query, or "zz" in its place.
    ok = ok && write("result_page", "record", header + record) &&
         write("result_page", "link", "\x02" + header.substr(1) + result_link_query(record)) &&
         write("result_page", "two-colours",
               header + build_settings_record({32, 2, 1, 1}, 1, {"a", "", "", "", "", ""})) &&
         write("result_page", "refused", "\x02" + header.substr(1) + "zz");
    return ok ? 0 : 1;
}
