// The level-button lock opens the buttons whose text flag holds exactly "T".

#include <gtest/gtest.h>

#include <string>

#include "menu/level_handler_lock.h"
#include "menu/menu_types.h"
#include "platform/core/test_support.h"
#include "shell/saved_keys.h"

namespace sortie {
namespace {

TEST(LevelHandlerLock, OpensOnlyTheButtonsFlaggedExactlyT) {
    test::TestGame g;
    register_ui_types(g.types);
    register_menu_types(g.types);
    GameObject& root = g.rt.create_object("Lock");
    // Kept inactive until the buttons are wired and the flags saved, because start() reads both.
    // Activating the object and stepping once then runs it.
    root.set_active(false);
    auto& lock = root.add_component<LevelHandlerLock>();
    std::vector<Button*> buttons;
    std::vector<GameObject*> marks;
    for (int n = 2; n <= 20; ++n) {
        GameObject& b = g.rt.create_object("level" + std::to_string(n));
        auto& button = b.add_component<Button>();
        // Begins closed, so a button found open after the step was opened by the lock.
        button.set_interactable(false);
        GameObject& mark = g.rt.create_object("mark");
        // The mark becomes child 0, the one start() hides.
        mark.transform().set_parent(&b.transform());
        buttons.push_back(&button);
        marks.push_back(&mark);
    }
    // Same order as the buttons vector: index i is level i + 2, the mapping the checks below rely
    // on.
    Ref<Button>* slots[] = {&lock.level2,  &lock.level3,  &lock.level4,  &lock.level5,
                            &lock.level6,  &lock.level7,  &lock.level8,  &lock.level9,
                            &lock.level10, &lock.level11, &lock.level12, &lock.level13,
                            &lock.level14, &lock.level15, &lock.level16, &lock.level17,
                            &lock.level18, &lock.level19, &lock.level20};
    for (std::size_t i = 0; i < buttons.size(); ++i)
        *slots[i] = Ref<Button>(buttons[i]);

    Store& s = g.rt.store();
    s.set_string(keys::Level_unlock(2), "T");
    s.set_string(keys::Level_unlock(7), "T");
    // Near misses: a lower-case letter and a longer text beginning with T must both leave their
    // buttons closed.
    s.set_string(keys::Level_unlock(8), "t");
    s.set_string(keys::Level_unlock(9), "True");
    // Levels 2 and 20 are the two ends of the range, so a loop or table that is off by one shows
    // up here.
    s.set_string(keys::Level_unlock(20), "T");
    root.set_active(true);
    g.step();

    const ClassInfo* cls = g.types.find<LevelHandlerLock>();
    ASSERT_NE(cls, nullptr);

    for (int n = 2; n <= 20; ++n) {
        SCOPED_TRACE("level" + std::to_string(n));
        const bool open = n == 2 || n == 7 || n == 20;
        const auto i = static_cast<std::size_t>(n - 2);
        EXPECT_EQ(buttons[i]->interactable(), open);
        EXPECT_EQ(marks[i]->active_self(), !open);
        EXPECT_NE(cls->field("level" + std::to_string(n)), nullptr);  // wired by this name
    }
}

}  // namespace
}  // namespace sortie
