// Exit codes of the command line: 0 done, 1 a failed check or script, 2 bad usage.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli.h"

namespace sortie {
namespace {

int run(std::initializer_list<const char*> args) {
    std::vector<std::string> storage{"sortie"};
    for (const char* a : args)
        storage.emplace_back(a);
    std::vector<char*> argv;
    for (auto& s : storage)
        argv.push_back(s.data());
    return run_cli(static_cast<int>(argv.size()), argv.data());
}

TEST(Cli, UsageErrorsExitTwo) {
    const std::initializer_list<const char*> bad[] = {
        {},
        {"fly"},
        {"drive", "--frobnicate"},
        {"drive", "--fresh", "--save", "x.db"},
        {"drive", "--fps", "0"},
        {"save"},
        {"save", "show", "extra"},
        {"scenes", "check", "a", "b"},
    };
    for (const auto& args : bad)
        EXPECT_EQ(run(args), 2);
}

// Runs the command line with standard error captured into `err`.
int run_err(std::initializer_list<const char*> args, std::string& err) {
    std::ostringstream captured;
    std::streambuf* old = std::cerr.rdbuf(captured.rdbuf());
    const int rc = run(args);
    std::cerr.rdbuf(old);
    err = captured.str();
    return rc;
}

// A refused command line says which word was wrong, so the player need not guess.
TEST(Cli, BadWordsAndNumbersExitTwoNamingThem) {
    struct Case {
        std::initializer_list<const char*> args;
        const char* named;
    };
    const Case cases[] = {
        {{"--bogus"}, "unknown option \"--bogus\""},
        {{"nope"}, "unknown command \"nope\""},
        {{"save", "nope"}, "unknown command \"nope\""},
        {{"drive", "--fresh", "--seed", "-1"}, "not \"-1\""},
        {{"drive", "--fresh", "--seed", "18446744073709551616"}, "not \"18446744073709551616\""},
        {{"drive", "--fresh", "--seed", "1.5"}, "not \"1.5\""},
        {{"autoplay", "--fresh", "--seed", "-7"}, "not \"-7\""},
        {{"autoplay", "--fresh", "--missions", "21"},
         "--missions takes 1 to 20 or all, not \"21\""},
        {{"autoplay", "--fresh", "--missions", "4294967297"}, "not \"4294967297\""},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(run_err(c.args, err), 2) << err;
        EXPECT_NE(err.find(c.named), std::string::npos) << err;
    }
}

TEST(Cli, TheWholeSeedRangeIsTaken) {
    const auto empty = std::filesystem::temp_directory_path() / "sortie-cli-empty.drive";
    std::ofstream(empty).close();
    for (const char* seed : {"0", "18446744073709551615"})
        EXPECT_EQ(run({"drive", "--fresh", "--seed", seed, empty.c_str()}), 0) << seed;
    std::filesystem::remove(empty);
}

// A script path that cannot be read is a failed run with a message, never an abort.
TEST(Cli, AScriptThatCannotBeReadFailsWithAMessage) {
    const auto dir = std::filesystem::temp_directory_path();
    const std::string missing = (dir / "sortie-no-such-script.drive").string();
    struct Case {
        std::string path;
        const char* why;
    };
    const Case cases[] = {{dir.string(), "is a folder, not a script"},
                          {missing, "cannot be opened"}};
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(run_err({"drive", "--fresh", c.path.c_str()}, err), 1) << c.path;
        EXPECT_NE(err.find(c.path + " " + c.why), std::string::npos) << err;
    }
}

TEST(Cli, SaveCommandsWorkOnTheGivenFile) {
    const auto file = std::filesystem::temp_directory_path() / "sortie-cli-test.db";
    std::filesystem::remove(file);
    EXPECT_EQ(run({"save", "path", "--save", file.c_str()}), 0);
    EXPECT_EQ(run({"save", "show", "--save", file.c_str()}), 0);
    EXPECT_EQ(run({"save", "reset", "--yes", "--save", file.c_str()}), 0);
    std::filesystem::remove(file);
    std::filesystem::remove(file.string() + "-wal");
    std::filesystem::remove(file.string() + "-shm");
}

TEST(Cli, ScenesCheckFailsOnABadDirectory) {
    EXPECT_EQ(run({"scenes", "check", "/nonexistent-sortie-dir"}), 1);
    EXPECT_EQ(run({"scenes", "check", SORTIE_SOURCE_DIR "/tests/scenes"}), 0);
    EXPECT_EQ(run({"scenes", "check"}), 0);
}

}  // namespace
}  // namespace sortie
