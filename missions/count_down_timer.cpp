/*
 * Runs the countdown as a sequence begun in awake, so a timer of 0 or less goes straight to the
 * mission's failure.
 */
#include "missions/count_down_timer.h"

#include "platform/core/binding.h"

#include <string>

#include "missions/level_manager.h"
#include "platform/modules/audio.h"

namespace sortie {

void CountDownTimer::bind(Binder<CountDownTimer>& b) {
    b.field("timer", &CountDownTimer::timer);
}

void CountDownTimer::awake() {
    start_sequence(count_down(), "CountDown");
}

void CountDownTimer::tick_sound(bool on) {
    AudioSource* source = get_component<AudioSource>();
    if (!source) return;
    source->set_enabled(on);
    if (on && !source->is_playing()) source->play();
}

Sequence CountDownTimer::count_down() {
    while (timer > 0) {
        // Lowered before the wait but displayed after it: a timer of 3 shows 2, 1 and 0 at
        // one-second steps, then fails.
        --timer;
        tick_sound(true);
        co_await game_seconds(1);
        Ref<Text>(get_component<Text>())->set_text(std::to_string(timer));
        tick_sound(false);
    }
    Ref<Level_Manager> manager(Level_Manager::live(runtime()));
    start_sequence(manager->Missionfailed(), "Missionfailed");
}

}  // namespace sortie
