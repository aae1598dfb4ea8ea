#pragma once
// A game with every class and module and one canvas, for the widget tests: elements are built
// unwoken under the canvas, so that their fields are set before their first showing.

#include <gtest/gtest.h>

#include <string>

#include "game/registry.h"
#include "platform/core/test_support.h"
#include "platform/modules/audio.h"
#include "platform/modules/device.h"
#include "platform/modules/ui.h"

namespace sortie::widget_testing {

class WidgetGame : public ::testing::Test {
protected:
    WidgetGame() {
        register_game_types(game.types);
        add_game_modules(game.rt);
        canvas = &rt().create_object("Canvas");
        canvas->add_component<RectTransform>();
        canvas->add_component<Canvas>();
    }
    Runtime& rt() { return game.rt; }
    void step(int frames = 1) { game.step(frames); }
    void seconds(double s) { test::run_seconds(rt(), s); }
    UiModule& ui() { return *rt().module<UiModule>(); }

    // An element under `parent` (the canvas by default), at `position`, not yet woken.
    GameObject& element(const std::string& name, Vec2 position = {0, 0},
                        GameObject* parent = nullptr) {
        GameObject& o = rt().create_child(name, parent ? parent : canvas, canvas->scene());
        auto& r = o.add_component<RectTransform>();
        r.set_anchored_position(position);
        r.set_size_delta({200, 100});
        return o;
    }
    void wake(GameObject& o) { rt().wake_tree(o); }

    test::TestGame game;
    GameObject* canvas = nullptr;
};

}  // namespace sortie::widget_testing
