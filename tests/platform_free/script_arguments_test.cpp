// Every command in scripts/ answers --help with its usage and refuses what it does not
// understand in one line, and in both cases installs and builds nothing.
#include "tests/support/command_run.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

// All but scripts/play, whose one argument is a fraction or --screenshot; common.sh, wine-env
// and x-display are sourced helpers, not commands.
const std::set<std::string> commands = {"bench",  "bench-server", "bootstrap", "build",
                                        "floors", "fuzz",         "lint",      "release",
                                        "serve",  "test",         "wine",      "wine-run"};

// The tools through which a script installs, builds or starts anything. Stand-ins of the same
// names come first on the PATH and note each call.
constexpr const char* working_tools[] = {
    "apt-get", "sudo",   "dpkg",       "dpkg-query", "locale-gen", "cmake",      "ctest",
    "make",    "ninja",  "clang",      "clang++",    "g++",        "clang-tidy", "clang-format",
    "wine",    "wine64", "wineserver", "Xvfb",       "xvfb-run",   "wrk",        "nginx"};

struct ScriptRun {
    int exit_code = -1;
    std::string output;
    std::string errors;
    std::string tools_called;
};

// The whole file as text; a file that cannot be opened gives an empty string.
std::string file_text(const fs::path& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class Scripts : public testing::Test {
  protected:
    // Runs once before the suite. The folder carries this process's id, so two runs of the suite
    // at once keep apart, and gets one shell script per working tool.
    static void SetUpTestSuite() {
        folder = fs::temp_directory_path() / ("trivelle-scripts-" + std::to_string(getpid()));
        fs::create_directories(folder / "stand-ins");
        for (const char* tool : working_tools) {
            const fs::path stand_in = folder / "stand-ins" / tool;
            std::ofstream(stand_in) << "#!/bin/sh\necho " << tool << " >> '"
                                    << (folder / "calls").string() << "'\nexit 1\n";
            fs::permissions(stand_in, fs::perms::owner_all);
        }
    }
    static void TearDownTestSuite() { fs::remove_all(folder); }

    // Runs scripts/COMMAND with the arguments as the shell reads them, from a scratch folder.
    static ScriptRun run_script(const std::string& command, const std::string& arguments) {
        // Empties the calls file before each run, so tools_called holds only this run's calls.
        std::ofstream(folder / "calls").close();
        const fs::path errors = folder / "errors";
        ScriptRun run;
        const CommandRun shell =
            run_command("cd '" + folder.string() + "' && PATH='" + (folder / "stand-ins").string() +
                        "':\"$PATH\" '" + TRIVELLE_SOURCE_DIR + "/scripts/" + command + "' " +
                        arguments + " 2>'" + errors.string() + "' </dev/null");
        run.exit_code = shell.exit_code;
        run.output = shell.output;
        run.errors = file_text(errors);
        run.tools_called = file_text(folder / "calls");
        return run;
    }

    // Shared by every test of the suite and set in SetUpTestSuite, so run_script works only after
    // that.
    static fs::path folder;
};
fs::path Scripts::folder;

// Finds each regular file in scripts/ whose owner may execute it, play left out. A command added
// there without a name in commands fails here, and so does a name in commands whose file is gone
// or not executable.
TEST_F(Scripts, EveryCommandInTheFolderIsChecked) {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(fs::path(TRIVELLE_SOURCE_DIR) / "scripts")) {
        const bool executable =
            (entry.status().permissions() & fs::perms::owner_exec) != fs::perms::none;
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && executable && name != "play") {
            found.insert(name);
        }
    }
    EXPECT_EQ(found, commands);
}

TEST_F(Scripts, HelpPrintsTheUsageAndDoesNothingElse) {
    for (const std::string& command : commands) {
        for (const char* help : {"--help", "-h"}) {
            SCOPED_TRACE("scripts/" + command + " " + help);
            const ScriptRun run = run_script(command, help);
            EXPECT_EQ(run.exit_code, 0) << run.errors;
            // Only the first line is checked: it must be the usage line itself, or that line
            // followed by a space and the arguments, so "usage: scripts/buildx" does not pass for
            // build.
            const std::string first_line = run.output.substr(0, run.output.find('\n'));
            const std::string usage = "usage: scripts/" + command;
            EXPECT_TRUE(first_line == usage || first_line.rfind(usage + " ", 0) == 0) << run.output;
            EXPECT_EQ(run.errors, "");
            EXPECT_EQ(run.tools_called, "");
        }
    }
}

// One command line that a script must refuse.
struct Refusal {
    const char* command;
    const char* arguments;
    const char* says; // a part of the one line that refuses them
};

// Arguments are written as the shell reads them: quotes group words, and an empty string runs the
// command with no arguments at all.
const Refusal refusals[] = {
    {"bench", "--bogus", "takes no arguments"},
    {"bench-server", "-3", "a whole number"},
    {"bench-server", "ten", "a whole number"},
    {"bench-server", "10 20", "a whole number"},
    {"bootstrap", "--bogus", "'--bogus' is no Debian package name"},
    {"bootstrap", "'two words'", "is no Debian package name"},
    {"bootstrap", "server wrk", "'server' stands alone"},
    {"bootstrap", "web cmake", "'web' stands alone"},
    {"build", "bogus", "unknown tree 'bogus': give win32, win64, native, server, web or all"},
    {"build", "all trivelle", "targets need one tree"},
    {"build", "native --target", "'--target' is no target name"},
    {"floors", "--bogus", "takes no arguments"},
    // The time first: a target's name or a negative number was once taken for it.
    {"fuzz", "-3 link_decoder", "not '-3'"},
    {"fuzz", "0", "not '0'"},
    {"fuzz", "2.5", "not '2.5'"},
    {"fuzz", "1000000000", "a whole number from 1 to 999999999"},
    {"fuzz", "bogus",
     "unknown target 'bogus': the targets are class_address client_address dialog_template "
     "field_display link_decoder play_requests record_link result_page running_test "
     "screen_layout stored_record"},
    {"fuzz", "5 link_decoder bogus", "unknown target 'bogus'"},
    {"fuzz", "--bogus", "unknown option '--bogus'"},
    {"lint", "", "format or tidy"},
    {"lint", "bogus", "format or tidy, not 'bogus'"},
    {"lint", "format tidy", "takes one check"},
    {"release", "--bogus", "at most an output folder"},
    {"release", "one two", "at most an output folder"},
    {"serve", "bogus", "unknown option 'bogus'"},
    {"serve", "--port=1 --verbose", "unknown option '--verbose'"},
    {"serve", "--db results.sqlite --port", "--port needs a value"},
    {"test", "--bogus", "takes no arguments"},
    {"test", "native", "takes no arguments"},
    {"wine", "", "give the Windows program"},
    {"wine", "--bogus", "unknown option '--bogus'"},
    {"wine-run", "", "give the Windows program"},
    {"wine-run", "no-such-program.exe", "there is no program 'no-such-program.exe'"},
};

TEST_F(Scripts, WhatACommandDoesNotUnderstandIsRefusedInOneLineBeforeAnythingRuns) {
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(std::string("scripts/") + refusal.command + " " + refusal.arguments);
        const ScriptRun run = run_script(refusal.command, refusal.arguments);
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_EQ(run.output, "");
        const std::string prefix = std::string("scripts/") + refusal.command + ": ";
        // rfind from 0 is a starts-with check: the message must open with "scripts/COMMAND: ".
        EXPECT_EQ(run.errors.rfind(prefix, 0), 0u) << run.errors;
        EXPECT_NE(run.errors.find(refusal.says), std::string::npos) << run.errors;
        // The first newline must be the last character, so the refusal is one line, ended.
        EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << "one line: " << run.errors;
        EXPECT_EQ(run.tools_called, "");
    }
}

// The service program is run first on its own; the serve script's help must then end with the
// service's help, byte for byte.
TEST_F(Scripts, ServeShowsTheServicesOwnUsageBeforeTheServiceIsBuilt) {
    const CommandRun service =
        run_command(std::string("'") + TRIVELLE_RESULTS_SERVICE + "' --help");
    ASSERT_EQ(service.exit_code, 0);
    const ScriptRun run = run_script("serve", "--help");
    // ASSERT ends the test here, since a shorter output would make substr's start wrap around and
    // throw.
    ASSERT_GE(run.output.size(), service.output.size());
    EXPECT_EQ(run.output.substr(run.output.size() - service.output.size()), service.output)
        << run.output;
}

} // namespace
