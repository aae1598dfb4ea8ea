/*
 * Binds nineteen scene-assigned buttons by name and, on start, opens those whose saved text flag
 * matches, hiding the mark on each. One table of member pointers serves both steps, so a button's
 * bound name and its saved key come from the same level number.
 */
#include "menu/level_handler_lock.h"

#include "platform/core/binding.h"

#include <string>

#include "shell/saved_keys.h"

namespace sortie {

// Entry i is the field for level i + 2, so the order matters: level7 sits at index 5.
const std::array<LevelHandlerLock::Slot, LevelHandlerLock::kLast - LevelHandlerLock::kFirst + 1>
    LevelHandlerLock::kSlots = {
        &LevelHandlerLock::level2,  &LevelHandlerLock::level3,  &LevelHandlerLock::level4,
        &LevelHandlerLock::level5,  &LevelHandlerLock::level6,  &LevelHandlerLock::level7,
        &LevelHandlerLock::level8,  &LevelHandlerLock::level9,  &LevelHandlerLock::level10,
        &LevelHandlerLock::level11, &LevelHandlerLock::level12, &LevelHandlerLock::level13,
        &LevelHandlerLock::level14, &LevelHandlerLock::level15, &LevelHandlerLock::level16,
        &LevelHandlerLock::level17, &LevelHandlerLock::level18, &LevelHandlerLock::level19,
        &LevelHandlerLock::level20,
};

void LevelHandlerLock::bind(Binder<LevelHandlerLock>& b) {
    for (int n = kFirst; n <= kLast; ++n)
        b.field("level" + std::to_string(n), kSlots[static_cast<std::size_t>(n - kFirst)]);
}

void LevelHandlerLock::start() {
    const Store& s = store();
    for (int n = kFirst; n <= kLast; ++n) {
        // A level whose flag does not match is skipped, not locked: its button keeps the scene's
        // state.
        if (!keys::text_flag_is(s, keys::Level_unlock(n), keys::kUnlockedText)) continue;
        Button& button = *(this->*kSlots[static_cast<std::size_t>(n - kFirst)]);
        button.set_interactable(true);
        Transform& t = button.transform();
        // A button without children is still opened; it has no mark to hide.
        if (t.child_count() > 0) t.child(0).game_object().set_active(false);
    }
}

}  // namespace sortie
