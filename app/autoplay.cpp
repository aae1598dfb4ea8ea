/*
 * Plays the campaign through the game's own screens and prints a table of the outcome. After
 * booting, a loop gets a gun and picks a mission from the menu, plays it frame by frame, and
 * leaves through a button on its end panel, either into another mission or back to the menu.
 * Between frames, control reaches the bot and an optional watcher through hooks that the session
 * overrides. Purchases, grants and mission reports gather in one result, which the summary printer
 * reads afterwards.
 */
#include "app/autoplay.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string_view>

#include "app/bot.h"
#include "app/bot_steps.h"
#include "missions/level_manager.h"
#include "missions/playercontroller.h"
#include "platform/modules/input.h"
#include "platform/modules/ui.h"
#include "shell/game_names.h"

namespace sortie {

namespace {

// Indexed by gun number, so it needs kGuns entries. Gun 0 is free and counts as owned whatever the
// save says.
constexpr int kGunPrices[] = {0, 1500, 2500, 4000, 6000, 9000};
constexpr int kGuns = 6;
// Longest a mission may run before the bot gives up on it (simulated seconds).
constexpr double kMissionLimit = 900;
// How long a failed panel is read before its Restart is tapped (simulated seconds).
constexpr double kFailedPanelLook = 3;

}  // namespace

const char* frame_kind_name(FrameKind k) {
    switch (k) {
        case FrameKind::Menu:
            return "menu";
        case FrameKind::Mission:
            return "mission";
        case FrameKind::CompletionPanel:
            return "completion panel";
        case FrameKind::FailedPanel:
            return "failed panel";
    }
    return "?";
}

namespace {

// Serves for a single run, since run() moves the result out at its end. The game and the output
// stream are held by reference and must outlive it.
class Session : BotSteps {
public:
    Session(Game& game, const AutoplayOptions& o, std::ostream& out)
        : BotSteps(game.runtime(), o.fps, o.after_frame), game_(game), opt_(o), out_(out) {}

    AutoplayResult run();

private:
    void before_frame() override {
        if (bot_) bot_->before_frame();
        if (opt_.frame_watch) opt_.frame_watch->before_frame();
    }
    void after_frame() override {
        if (opt_.frame_watch) opt_.frame_watch->after_frame(frame_kind());
    }
    void before_input() override {
        if (opt_.frame_watch) opt_.frame_watch->before_input();
    }
    void after_input() override {
        if (opt_.frame_watch) opt_.frame_watch->after_input();
    }
    // in_mission_ stays set until play_mission has finished with the end panel, so frames spent on
    // the double reward or on reading a failed panel can be told from play.
    FrameKind frame_kind() {
        if (!in_mission_) return FrameKind::Menu;
        if (failed_panel_.get(rt_)) return FrameKind::FailedPanel;
        if (completion_panel_.get(rt_)) return FrameKind::CompletionPanel;
        return FrameKind::Mission;
    }
    bool in_menu() { return rt_.find_scene(names::kMenuScene) != nullptr; }

    bool shop();
    bool choose_mission();
    // `rehearse`: a mission with a countdown is played to fail, by standing still until its
    // clock runs out.
    bool play_mission(MissionReport& report, bool rehearse);
    void progress(const MissionReport& r, int done, int total, int health, bool final_line);

    Game& game_;
    AutoplayOptions opt_;
    std::ostream& out_;
    std::unique_ptr<Bot> bot_;
    Bot::Scratch spare_;       // the last mission's planner memory, for the next
    bool in_mission_ = false;  // from the instructions' OK to the mission's report
    // Asked about every frame of a mission.
    HeldObject completion_panel_{"Canvas/CompletePenal"};
    HeldObject failed_panel_{"Canvas/FailedPenal"};
    AutoplayResult result_;
};

// Called at the main menu; on true the game is past the gun selection, where choose_mission
// carries on. Only an unanswered Play or Next gives false, while a purchase that fails does not
// stop it.
bool Session::shop() {
    // The best gun the coins allow; the free coins once when even the cheapest upgrade is out
    // of reach and no gun beyond the pistol is owned.
    auto owned = [&](int g) {
        return rt_.store().get_int(keys::GunPurchased(g)) == keys::kOwned || g == 0;
    };
    int best_owned = 0;
    for (int g = 0; g < kGuns; ++g)
        if (owned(g)) best_owned = g;
    // The threshold is the price of the last gun: with gun 0 alone, 5000 coins still lead to the
    // free coins and 9000 do not.
    if (best_owned == 0 && coins() < kGunPrices[kGuns - 1]) {
        if (press("Canvas/MainPenal/FreeCoins")) {
            // Held in 64 bits so that the subtraction below cannot overflow when a far negative
            // balance is raised.
            const std::int64_t before = coins();
            press("Canvas/MoreCoinsPenal/Free");
            step();
            result_.grants += coins() - before;
            press("Canvas/MoreCoinsPenal/Back");
            step();
        }
    }
    if (!press("Canvas/MainPenal/Play")) return false;
    step();
    // Goes from the dearest gun down and stops at the first that is owned or gets bought. With
    // 4500 coins and gun 1 owned, guns 5 and 4 cost too much, gun 3 is bought for 4000 and 500
    // coins remain. Gun 0 counts as owned, so the loop ends there at the latest.
    for (int g = kGuns - 1; g >= 0; --g) {
        if (owned(g)) {
            press("Canvas/GunSelection/Gun" + std::to_string(g));
            step();
            if (rt_.store().get_int(keys::SelectedGun) != g) press("Canvas/GunSelection/Equip");
            step();
            break;
        }
        if (coins() >= kGunPrices[g]) {
            press("Canvas/GunSelection/Gun" + std::to_string(g));
            step();
            const int before = coins();
            press("Canvas/PurchaseGunConfirmation/Yes");
            step();
            // Taken from the balance, so an unanswered purchase adds 0; the gun is then still not
            // owned and the loop tries the next one down.
            result_.guns_bought += before - coins();
            if (owned(g)) {
                if (rt_.store().get_int(keys::SelectedGun) != g) press("Canvas/GunSelection/Equip");
                step();
                break;
            }
        }
    }
    if (!press("Canvas/GunSelection/Next")) return false;
    step();
    return true;
}

bool Session::choose_mission() {
    // The clamp keeps a saved value beyond the campaign on its last mission. Mission buttons keep
    // their campaign-wide number inside a chapter of five: 7 gives chapter 1 and
    // Canvas/Missions1/Mission7.
    const int m = std::clamp(rt_.store().get_int(keys::UnlockLevel), 0, kCampaignMissions - 1);
    const int chapter = m / 5;
    if (!press("Canvas/ModeSelection/Missions")) return false;
    step();
    if (!press("Canvas/Chapters/Chapter" + std::to_string(chapter))) return false;
    step();
    const std::string panel = "Canvas/Missions" + std::to_string(chapter);
    if (!press(panel + "/Mission" + std::to_string(m))) return false;
    step();
    if (!press(panel + "/Start")) return false;
    return wait_until([&] { return rt_.find_scene(names::kMissionScene) != nullptr; }, 20);
}

// On a terminal the carriage return redraws one line in place, and the newline comes with the
// final call. Any other output gets the final line alone, so a file does not fill with updates.
void Session::progress(const MissionReport& r, int done, int total, int health, bool final_line) {
    if (opt_.quiet) return;
    char line[200];
    std::snprintf(line, sizeof line, "mission %2d  %-10s  objectives %d/%d  health %4d  %7.1f s%s",
                  r.mission + 1, r.environment.c_str(), done, total, health, r.seconds,
                  final_line ? (r.won ? "  won" : "  failed") : "");
    if (opt_.progress_to_terminal) {
        out_ << "\r" << line << (final_line ? "\n" : "") << std::flush;
    } else if (final_line) {
        out_ << line << "\n";
    }
}

// False means the instructions did not appear, and nothing has been changed by then. A lost or
// timed-out mission still returns true and is told apart by report.won.
bool Session::play_mission(MissionReport& report, bool rehearse) {
    if (!wait_shown("Canvas/InstructionPenal", 15)) return false;
    const int m = rt_.store().get_int(keys::SelectedLevel);
    report = {};
    report.mission = m;
    report.environment = names::environment_of(m);
    press("Canvas/InstructionPenal/OK");
    in_mission_ = true;
    // Needs both a rehearsal and a visible timer; a mission without one is played by the bot at
    // once and counts as a real attempt.
    report.played_to_fail = rehearse && shown("Levels/Level" + std::to_string(m) + "/Timer");
    Level_Manager* lm = rt_.find_first<Level_Manager>();
    playercontroller* pc = rt_.find_first<playercontroller>();
    // The HUD shows the head-shot counter only on missions that ask for head shots.
    const bool heads = shown("Canvas/Controls/HeadShots");
    // Standing still is simply having no bot, as before_frame() then has nothing to run. The
    // planner memory is moved out of spare_ here and put back after the mission.
    if (!report.played_to_fail)
        bot_ = std::make_unique<Bot>(rt_, m, heads, opt_.frame_watch, std::move(spare_));
    const int coins_before = coins();
    const double start = simulated_;
    auto objectives = [&](int& done, int& total) {
        done = total = 0;
        if (!lm) return;
        const int enemies = m < static_cast<int>(lm->levelEnemies.size()) ? lm->levelEnemies[m] : 0;
        total = enemies + lm->Headshot + lm->camDestoy;
        // Each count is capped at its own goal, so surplus kills cannot hide a missing camera: 5
        // kills of 3 and 0 cameras of 1 give 3/4.
        done = std::min(lm->EnemiesCount, enemies) + std::min(lm->HeadshotCount, lm->Headshot) +
               std::min(lm->camDestroyCount, lm->camDestoy);
    };
    double next_line = simulated_;
    bool won = false;
    while (true) {
        // Looked at before failure and the time limit, so a completion panel that appears on the
        // last permitted frame is still a win.
        if (completion_panel_.get(rt_)) {
            won = true;
            break;
        }
        if (failed_panel_.get(rt_) || simulated_ - start > kMissionLimit || ended_) break;
        step();
        if (opt_.progress_to_terminal && simulated_ >= next_line) {
            report.seconds = simulated_ - start;
            int d, t;
            objectives(d, t);
            progress(report, d, t, pc ? static_cast<int>(pc->hitpoints) : 0, false);
            next_line = simulated_ + 1;
        }
    }
    if (bot_) {
        // The bot has to be gone before the end panel is handled, or before_frame() would go on
        // running it during the waits below.
        bot_->release();
        spare_ = bot_->give_back();
    }
    bot_.reset();
    report.seconds = simulated_ - start;
    report.won = won;
    if (lm) {
        report.kills = lm->EnemiesCount;
        report.head_shots = lm->HeadshotCount;
        report.cameras = lm->camDestroyCount;
    }
    int d, t;
    objectives(d, t);
    const int health = pc ? static_cast<int>(pc->hitpoints) : 0;
    if (won) {
        // The double reward: offered once the completion's interstitial has closed.
        const std::string button = "Canvas/CompletePenal/DoubleReward";
        HeldObject held(button), comment(button + "/Comment");
        auto ready = [&] {
            GameObject* o = held.get(rt_);
            Button* b = o ? o->get_component<Button>() : nullptr;
            if (!b || !b->interactable() || ad_on_screen()) return false;
            GameObject* c = comment.get(rt_);
            Text* t = c ? c->get_component<Text>() : nullptr;
            return t && t->text() == "Watch a video: 2X";
        };
        const bool ok = wait_until(ready, 10);
        if (ok && press(button)) {
            step();
            // The button becoming interactable again is taken as the end of the video. If the
            // limit runs out first, the mission is still reported, with whatever the balance
            // shows.
            wait_until(
                [&] {
                    GameObject* o = held.get(rt_);
                    Button* b = o ? o->get_component<Button>() : nullptr;
                    return b && b->interactable();
                },
                12);
        }
    }
    if (!won && report.played_to_fail) {
        // As a player reads it (an interstitial over it included) before trying again.
        const double until = simulated_ + kFailedPanelLook;
        wait_until([&] { return simulated_ >= until && !ad_on_screen(); }, kAdWait);
    }
    report.reward = coins() - coins_before;
    report.coins_after = coins();
    in_mission_ = false;
    progress(report, d, t, health, true);
    return true;
}

AutoplayResult Session::run() {
    const auto wall_start = std::chrono::steady_clock::now();
    const int wanted = opt_.missions < 0 ? kCampaignMissions : opt_.missions;
    // The scenes a campaign passes through, built once before its first frame.
    std::vector<std::string_view> scenes{names::kSplashScene, names::kMenuScene,
                                         names::kMissionScene};
    scenes.insert(scenes.end(), names::kMissionEnvironments.begin(),
                  names::kMissionEnvironments.end());
    game_.prepare_scenes(scenes);
    game_.boot();
    bool at_menu = wait_until([&] { return in_menu(); }, 15);
    step();
    step();
    bool continuing = false;            // the next mission is loading from the completion panel
    bool rehearsing = opt_.fail_first;  // the coming attempt fails first if it can
    int played = 0;                     // missions played for their result
    // A planned failure does not raise played: with fail_first and one mission wanted, a mission
    // with a countdown gives two reports while played ends at 1. An ordinary loss does count, and
    // the next round starts from the menu with the mission the save then has unlocked.
    while (played < wanted) {
        if (!continuing) {
            if (!at_menu || !shop() || !choose_mission()) {
                // A closed window makes these steps fail too, so stuck is set only if the run was
                // not ended from outside.
                result_.stuck = !ended_;
                break;
            }
        }
        MissionReport report;
        if (!play_mission(report, rehearsing)) {
            result_.stuck = !ended_;
            break;
        }
        // A mission cut short by the watcher is no result.
        if (ended_) break;
        result_.missions.push_back(report);
        rehearsing = false;
        if (report.played_to_fail) {
            // Ran out of time without failing either: nothing to restart from.
            if (!press("Canvas/FailedPenal/Restart")) {
                result_.stuck = true;
                break;
            }
            continuing = true;
            continue;
        }
        rehearsing = opt_.fail_first;
        if (++played >= wanted) break;
        continuing = report.won && report.mission <= names::kLastFollowOn;
        if (continuing) {
            // The tap's result is not needed: if it did nothing, the next play_mission waits in
            // vain for the instructions and the run stops.
            press("Canvas/CompletePenal/Next");
            continue;
        }
        press(report.won ? "Canvas/CompletePenal/Home" : "Canvas/FailedPenal/Home");
        at_menu = wait_until([&] { return in_menu() && shown("Canvas/MainPenal/Play"); }, 20);
        step();
        step();
    }
    result_.ended = ended_;
    result_.simulated = simulated_;
    result_.wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
    // A plain return would copy a member; the move hands the reports over instead.
    return std::move(result_);
}

}  // namespace

AutoplayResult run_autoplay(Game& game, const AutoplayOptions& options, std::ostream& out) {
    Session s(game, options, out);
    return s.run();
}

void print_summary(const AutoplayResult& r, std::ostream& out) {
    char line[200];
    std::snprintf(line, sizeof line, "%-7s %-10s %-6s %9s %5s %5s %7s %6s %7s\n", "mission", "env",
                  "result", "time(s)", "kills", "heads", "cameras", "reward", "coins");
    out << line;
    int won = 0, kills = 0, heads = 0, cams = 0, reward = 0;
    double secs = 0;
    // A planned failure is a row like any other and counts in the total, so one mission failed on
    // purpose and then won reads 1/2 won.
    for (const MissionReport& m : r.missions) {
        std::snprintf(line, sizeof line, "%-7d %-10s %-6s %9.1f %5d %5d %7d %6d %7d\n",
                      m.mission + 1, m.environment.c_str(), m.won ? "won" : "failed", m.seconds,
                      m.kills, m.head_shots, m.cameras, m.reward, m.coins_after);
        out << line;
        won += m.won;
        kills += m.kills;
        heads += m.head_shots;
        cams += m.cameras;
        reward += m.reward;
        secs += m.seconds;
    }
    std::snprintf(line, sizeof line, "total   %d/%zu won %9.1f %5d %5d %7d %6d\n", won,
                  r.missions.size(), secs, kills, heads, cams, reward);
    out << line;
    std::snprintf(line, sizeof line, "coins: %lld granted, %d spent on guns\n",
                  static_cast<long long>(r.grants), r.guns_bought);
    out << line;
    print_speed(r.simulated, r.wall, out);
    if (r.stuck) out << "stopped early: the game did not answer a tap\n";
    if (r.ended) out << "stopped early: the window was closed\n";
    if (!r.log_file.empty()) out << "game log: " << r.log_file << "\n";
}

}  // namespace sortie
