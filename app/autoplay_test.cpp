// The autoplay summary: one row per mission, the totals, the coins and the speed; and the
// command's refusals.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/cli.h"
#include "platform/core/test_support.h"
#include "shell/saved_keys.h"

namespace sortie {
namespace {

// The newline that ends the text does not produce an extra empty element, so the size is the
// number of printed lines.
std::vector<std::string> lines_of(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

TEST(AutoplaySummary, RowsTotalsCoinsAndSpeed) {
    AutoplayResult r;
    // Filled by position in the order of MissionReport's fields, so a field added in the middle of
    // that struct shifts these values.
    r.missions.push_back({0, "Industrail", true, 29.04, 3, 0, 0, 600, 11600});
    r.missions.push_back({7, "ShipReck", false, 900, 4, 1, 2, 0, 11600});
    r.grants = 20000;
    r.guns_bought = 9000;
    r.simulated = 1000;
    r.wall = 0.5;
    std::ostringstream out;
    print_summary(r, out);
    const auto l = lines_of(out.str());
    ASSERT_EQ(l.size(), 6u);
    EXPECT_EQ(l[0], "mission env        result   time(s) kills heads cameras reward   coins");
    // Missions are numbered from 1 as the menu shows them.
    EXPECT_EQ(l[1], "1       Industrail won         29.0     3     0       0    600   11600");
    EXPECT_EQ(l[2], "8       ShipReck   failed     900.0     4     1       2      0   11600");
    // 29.04 and 900 add up to 929.04, shown with one decimal. The row stops at the reward because
    // the closing balance is not something to sum.
    EXPECT_EQ(l[3], "total   1/2 won     929.0     7     1       2    600");
    EXPECT_EQ(l[4], "coins: 20000 granted, 9000 spent on guns");
    EXPECT_EQ(l[5], "speed: 1000.0 simulated s in 0.50 wall s = 2000 x");
}

TEST(AutoplaySummary, StoppedEarlyIsSaid) {
    AutoplayResult r;
    r.stuck = true;
    std::ostringstream out;
    print_summary(r, out);
    const auto l = lines_of(out.str());
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(l.back(), "stopped early: the game did not answer a tap");
    // With no missions the total follows the header directly, at index 1, and every sum prints as
    // zero.
    EXPECT_EQ(l[1], "total   0/0 won       0.0     0     0       0      0");
}

// Takes its arguments by value because argv needs writable characters. The pointers are gathered
// after the program name is inserted, since inserting moves the strings.
int run(std::vector<std::string> args) {
    args.insert(args.begin(), "sortie");
    std::vector<char*> argv;
    for (auto& s : args)
        argv.push_back(s.data());
    return run_cli(static_cast<int>(argv.size()), argv.data());
}

TEST(AutoplayCommand, BadArgumentsExitTwo) {
    // Covers a count below the range, text that is no number, a number with trailing text, a zero
    // frame rate, two options that exclude each other, and an unknown option.
    const std::vector<std::vector<std::string>> bad = {
        {"autoplay", "--missions", "0"},           {"autoplay", "--missions", "some"},
        {"autoplay", "--missions", "3x"},          {"autoplay", "--fps", "0"},
        {"autoplay", "--fresh", "--save", "x.db"}, {"autoplay", "--frobnicate"},
    };
    for (const auto& args : bad)
        EXPECT_EQ(run(args), 2) << args[1] << " " << (args.size() > 2 ? args[2] : "");
}

// The free coins lift a balance far below zero to the grant; the summary counts the whole rise,
// which passes 32 bits, so the save still agrees with it.
TEST(AutoplayCommand, GrantsFromTheLowestBalanceAgreeWithTheSave) {
    GameOptions go;
    go.scenes_dir = SORTIE_SCENES_DIR;
    go.store = make_memory_store();
    go.store->set_int(keys::TotalCoins, INT32_MIN);
    std::vector<SceneProblem> problems;
    auto game = Game::create(std::move(go), problems);
    ASSERT_TRUE(game) << problems.size();
    game->runtime().log().to_stderr(false);
    AutoplayOptions opt;
    opt.missions = 1;
    opt.quiet = true;
    std::ostringstream out;
    const AutoplayResult r = run_autoplay(*game, opt, out);
    ASSERT_EQ(r.missions.size(), 1u) << out.str();
    EXPECT_GT(r.grants, 0);
    // Start plus grants, minus guns, plus reward must equal the saved balance. It holds because
    // the run takes each of these from changes in the balance, not from listed prices.
    const std::int64_t balance =
        std::int64_t{INT32_MIN} + r.grants - r.guns_bought + r.missions[0].reward;
    EXPECT_EQ(balance, game->runtime().store().get_int(keys::TotalCoins));
}

// The data folder of these runs: a temporary one, never the player's own.
class AutoplayRun : public ::testing::Test {
protected:
    void SetUp() override {
        // Copied into a string before setenv, which may invalidate the pointer getenv returned.
        if (const char* old = std::getenv("XDG_DATA_HOME")) saved = old;
        setenv("XDG_DATA_HOME", data.c_str(), 1);
    }
    void TearDown() override {
        // A variable that was not set before is removed again, as an empty value would not be the
        // same state.
        if (saved)
            setenv("XDG_DATA_HOME", saved->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }
    // A file that cannot be opened reads as an empty string, so a search for expected text then
    // fails the test.
    static std::string read(const std::filesystem::path& p) {
        std::ifstream in(p);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    test::TempDir folder;
    // Has to stay declared after folder, whose path it is built from.
    const std::filesystem::path data = folder.path();
    std::optional<std::string> saved;
};

TEST_F(AutoplayRun, OneMissionWonWithTheGameLogInTheDataFolder) {
    const auto log_file = data / "sortie" / "autoplay.log";
    std::filesystem::create_directories(log_file.parent_path());
    // Left there so the test can show that a run replaces the old log and does not append to it.
    // The temporary stream closes at the end of the statement, before the command starts.
    std::ofstream(log_file) << "a line of an earlier run\n";
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int rc = run({"autoplay", "--fresh", "--missions", "1", "--seed", "7", "--require-win"});
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, 0) << out;
    const auto l = lines_of(out);
    ASSERT_GE(l.size(), 4u);
    // Not a terminal: one plain progress line for the mission, then the table.
    EXPECT_EQ(l[0].rfind("mission  1  Industrail  objectives 3/3  health", 0), 0u) << l[0];
    EXPECT_NE(l[0].find("won"), std::string::npos);
    // Index 2 because the progress line and the table's header come first.
    EXPECT_EQ(l[2].rfind("1       Industrail won", 0), 0u) << l[2];
    // The screen holds the bot's lines only; the game's log is in the file the summary names,
    // and holds this run's lines only.
    EXPECT_EQ(out.find("[frame"), std::string::npos) << out;
    EXPECT_EQ(err.find("[frame"), std::string::npos) << err;
    EXPECT_EQ(l.back(), "game log: " + log_file.string());
    const std::string logged = read(log_file);
    EXPECT_NE(logged.find("[frame"), std::string::npos);
    EXPECT_EQ(logged.find("earlier run"), std::string::npos);
}

// Two runs share one data folder here, so the last check, that no log file exists, speaks for both
// of them.
TEST_F(AutoplayRun, LogPutsTheGameLogOnTheScreenAndQuietKeepsItOut) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(run({"autoplay", "--fresh", "--missions", "1", "--log"}), 0);
    std::string err = testing::internal::GetCapturedStderr();
    std::string out = testing::internal::GetCapturedStdout();
    // With --log the game's lines go to standard error, which leaves the table on standard output
    // undisturbed.
    EXPECT_NE(err.find("[frame"), std::string::npos);
    EXPECT_EQ(out.find("game log:"), std::string::npos) << out;

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(run({"autoplay", "--fresh", "--missions", "1", "--quiet"}), 0);
    err = testing::internal::GetCapturedStderr();
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(err.find("[frame"), std::string::npos) << err;
    EXPECT_EQ(out.rfind("mission env", 0), 0u) << out;  // the summary alone
    EXPECT_EQ(out.find("game log:"), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(data / "sortie" / "autoplay.log"));
}

// The sixth mission has a countdown: standing still runs its clock out, its failed panel's
// Restart brings it back, and it is won. The planned failure is marked as one.
TEST(AutoplayFailFirst, ACountdownMissionIsFailedThenWonFromItsRestart) {
    GameOptions go;
    go.scenes_dir = SORTIE_SCENES_DIR;
    go.seed = 7;
    go.store = make_memory_store();
    // Missions count from 0, so 5 is the sixth; choose_mission reads this value and opens chapter
    // 1.
    go.store->set_int(keys::UnlockLevel, 5);
    std::vector<SceneProblem> problems;
    auto game = Game::create(std::move(go), problems);
    ASSERT_TRUE(game) << problems.size();
    game->runtime().log().to_stderr(false);
    AutoplayOptions opt;
    opt.missions = 1;
    opt.quiet = true;
    opt.fail_first = true;
    std::ostringstream out;
    const AutoplayResult r = run_autoplay(*game, opt, out);
    EXPECT_FALSE(r.stuck);
    // One mission was asked for, yet two reports are expected, because the planned failure is
    // recorded without being counted as played.
    ASSERT_EQ(r.missions.size(), 2u);
    EXPECT_EQ(r.missions[0].mission, 5);
    EXPECT_FALSE(r.missions[0].won);
    EXPECT_TRUE(r.missions[0].played_to_fail);
    // The whole countdown has to pass, as no bot plays this attempt; that is also why the kills
    // stay at 0.
    EXPECT_NEAR(r.missions[0].seconds, 299, 1);
    EXPECT_EQ(r.missions[0].kills, 0);
    EXPECT_EQ(r.missions[1].mission, 5);
    EXPECT_TRUE(r.missions[1].won);
    // The rehearsal is switched off after the first attempt, so the restarted mission gets a bot
    // although its timer shows again.
    EXPECT_FALSE(r.missions[1].played_to_fail);
    EXPECT_GT(r.missions[1].reward, 0);
}

}  // namespace
}  // namespace sortie
