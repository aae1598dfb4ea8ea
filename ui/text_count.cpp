#include "ui/text_count.h"

#include <charconv>
#include <cstdio>
#include <string>

#include "platform/core/binding.h"
#include "platform/modules/audio.h"
#include "platform/modules/ui.h"

namespace sortie {

void TextCount::bind(Binder<TextCount>& b) {
    b.field("count", &TextCount::count);
    b.field("Limit", &TextCount::Limit);
    b.field("counter", &TextCount::counter);
}

void TextCount::start() {
    const Text* text = get_component<Text>();
    const std::string& shown = text ? text->text() : std::string();
    const char* end = shown.data() + shown.size();
    // A text that is not a whole number has nothing to count to: it is left as it is.
    if (auto [p, ec] = std::from_chars(shown.data(), end, Limit); ec != std::errc() || p != end) {
        log("TextCount: \"" + shown + "\" is not a whole number; nothing to count");
        finished_ = true;
        runtime().destroy(*this);
        return;
    }
    counter = Limit >= kSteps + 1 ? Limit - kSteps : Limit + kSteps;
    if (auto* tick = get_component<AudioSource>()) {
        tick->set_loop(true);
        tick->play();
    }
    // Written when a panel opens: the line is put together without the heap.
    char line[48];
    std::snprintf(line, sizeof line, "Counter Start : %d", static_cast<int>(Limit));
    log(line);
}

void TextCount::late_update() {
    // Removal is deferred to the frame's end: this frame's late pass still calls.
    if (finished_) return;
    Text* text = get_component<Text>();
    if (count && counter <= Limit) {
        if (text) text->set_text(std::to_string(counter));
        ++counter;
        return;
    }
    if (text) text->set_text(std::to_string(Limit));
    finish();
}

void TextCount::finish() {
    if (auto* tick = get_component<AudioSource>()) {
        tick->stop();
        tick->set_loop(false);
        tick->set_enabled(false);
    }
    finished_ = true;
    runtime().destroy(*this);
}

}  // namespace sortie
