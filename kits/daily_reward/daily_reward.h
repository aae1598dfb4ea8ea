#pragma once
// The daily-reward stand-in: one prize a calendar day, credited to the player's coins.
//
// A panel (DailyReward on its object, a claim button, a prize text) placed on a screen. The
// claim button's onClick calls Claim(). A claim adds `prize` to "TotalCoins" (saturating at the
// largest coin count: never wraps, never goes negative), commits it, records the day under its
// own saved key "DailyRewardKit.LastClaimDay" (days since 1970-01-01 of the local calendar),
// and then tells the screen to refresh its coin label.
//
// The kit sits below the game and cannot name the screen's class, so the refresh is a hook the
// game side fills, in either of two ways:
//   - scene data: list the screen's operation in `onClaimed`, e.g.
//       "onClaimed": [{"target": "LevelSelect:LevelSelect", "op": "UpdateCoinstext"}]
//   - code: on_claimed().add_listener([](const Arg&) { ... });
// Both run after the coins are committed, so what they show is what the save holds.
//
// The day comes from the device's clock through a per-game day source, which tests replace
// (set_daily_reward_day_source) to step the calendar.

#include <cstdint>
#include <functional>

#include "platform/core/class_info.h"
#include "platform/core/event.h"
#include "platform/core/runtime.h"

namespace sortie {

class Text;
class Button;

inline constexpr const char* kDailyRewardDayKey = "DailyRewardKit.LastClaimDay";
// The game's coin balance, which the prize is credited to.
inline constexpr const char* kDailyRewardCoinsKey = "TotalCoins";

// Today's local calendar day, counted from 1970-01-01.
using DaySource = std::function<std::int32_t()>;
// The device's clock (local time).
std::int32_t device_calendar_day();
// Replaces the day source of this game (an empty function puts the device's clock back).
void set_daily_reward_day_source(Runtime& rt, DaySource source);
std::int32_t daily_reward_today(Runtime& rt);

// `coins` + `prize`, held within 0 .. INT32_MAX.
std::int32_t add_coins_saturating(std::int32_t coins, std::int32_t prize);

class DailyReward : public Behaviour {
public:
    static void bind(Binder<DailyReward>& b);

    // Whether today's prize is still there.
    bool available() const;
    // Credits today's prize; does nothing (and says so on the prize text) once claimed today.
    void Claim();
    // Shows the panel's state again (the day may have turned while it was open).
    void Refresh();
    Event& on_claimed() { return on_claimed_; }

    void start() override;

private:
    void show_state();

    std::int32_t prize_ = 100;
    Ref<Text> prize_text_;
    Ref<Button> claim_button_;
    Event on_claimed_{Arg::Kind::None};
};

void register_daily_reward_types(TypeRegistry& types);

}  // namespace sortie
