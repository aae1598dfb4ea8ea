/*
 * Grants a coin prize at most once per calendar day, using the saved day number as the only record
 * of a claim. A claim checks that number against today, adds the prize to the saved coins, stores
 * today, redraws the text and button, then fires the claimed event. Today comes from a day source
 * set per runtime, or else from the device's local date.
 */
#include "kits/daily_reward/daily_reward.h"

#include <ctime>
#include <limits>
#include <string>

#include "platform/core/binding.h"
#include "platform/core/class_wide.h"
#include "platform/modules/ui.h"

namespace sortie {

namespace {

ClassWide<DaySource> day_source;

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
std::int32_t days_from_civil(int y, unsigned m, unsigned d) {
    // Years start in March here, so the leap day falls at the end: 1970-01-01 becomes year 1969,
    // era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int>(doe) - 719468;
}

}  // namespace

std::int32_t device_calendar_day() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // Without a local time the day is counted in UTC.
    if (!localtime_r(&now, &local)) return static_cast<std::int32_t>(now / 86400);
    return days_from_civil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                           static_cast<unsigned>(local.tm_mday));
}

void set_daily_reward_day_source(Runtime& rt, DaySource source) {
    day_source.of(rt) = std::move(source);
}

std::int32_t daily_reward_today(Runtime& rt) {
    const DaySource& s = day_source.of(rt);
    // An empty source falls back to the device's date.
    return s ? s() : device_calendar_day();
}

std::int32_t add_coins_saturating(std::int32_t coins, std::int32_t prize) {
    // Summed in 64 bits because signed 32-bit overflow is undefined; 2147483600 + 100 yields
    // 2147483647, and a negative total yields 0.
    const std::int64_t sum = std::int64_t{coins} + std::int64_t{prize};
    if (sum < 0) return 0;
    if (sum > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(sum);
}

void DailyReward::bind(Binder<DailyReward>& b) {
    b.field("prize", &DailyReward::prize_);
    b.field("prizeText", &DailyReward::prize_text_);
    b.field("claimButton", &DailyReward::claim_button_);
    b.field("onClaimed", &DailyReward::on_claimed_);
    b.method("Claim", &DailyReward::Claim);
    b.method("Refresh", &DailyReward::Refresh);
}

void DailyReward::start() {
    show_state();
}

// A day counter that is absent, or lies ahead of today (the clock was set back), still counts
// as "not today": the player is never locked out for days by a clock change.
bool DailyReward::available() const {
    const std::int32_t today = daily_reward_today(runtime());
    return !store().has_key(kDailyRewardDayKey) || store().get_int(kDailyRewardDayKey, 0) != today;
}

void DailyReward::Claim() {
    // Checked again here, since Claim is bound by name and can be called whatever the button
    // shows.
    if (!available()) {
        show_state();
        return;
    }
    const std::int32_t today = daily_reward_today(runtime());
    const std::int32_t prize = prize_ > 0 ? prize_ : 0;
    store().set_int(kDailyRewardCoinsKey,
                    add_coins_saturating(store().get_int(kDailyRewardCoinsKey, 0), prize));
    // Must precede show_state and the event: both then see today as claimed, so a handler calling
    // Claim again gets no second prize.
    store().set_int(kDailyRewardDayKey, today);
    show_state();
    on_claimed_.invoke(runtime());
}

void DailyReward::Refresh() {
    show_state();
}

void DailyReward::show_state() {
    const bool open = available();
    if (Text* t = prize_text_.get())
        t->set_text(open ? "Daily reward: " + std::to_string(prize_ > 0 ? prize_ : 0) + " coins"
                         : "Come back tomorrow");
    if (Button* b = claim_button_.get()) b->set_interactable(open);
}

void register_daily_reward_types(TypeRegistry& types) {
    types.add<DailyReward>("DailyReward");
}

}  // namespace sortie
