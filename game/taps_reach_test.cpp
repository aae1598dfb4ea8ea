// A finger on a shown control reaches it. In every shipped scene, as loaded and with each of its
// hidden panels opened in turn, a tap at the centre pixel of every shown control's rectangle must
// land on that control -- or in a panel of other controls drawn in front of it (the pause panel
// over the HUD, the gun shop over the main panel it replaces). Nothing that only shows (a label,
// a glow, the pain flash, a banner) may take it, nor a control that overlaps it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game.h"
#include "game/shipped_game.h"
#include "platform/core/test_support.h"
#include "platform/modules/ui.h"
#include "shell/game_names.h"

namespace sortie {
namespace {

bool holds_control(GameObject& o) {
    if (o.get_component<Selectable>()) return true;
    for (Transform* c : o.transform().children())
        if (holds_control(c->game_object())) return true;
    return false;
}

// The object a tap at `hit` goes to, as UiModule::tap_at chooses it.
GameObject& receiver(GameObject& hit) {
    for (Transform* t = &hit.transform(); t; t = t->parent())
        if (t->game_object().get_component<Selectable>()) return t->game_object();
    return hit;
}

bool is_ancestor_or_self(const GameObject& a, const GameObject& b) {
    for (const Transform* t = &b.transform(); t; t = t->parent())
        if (&t->game_object() == &a) return true;
    return false;
}

// Whether what took the tap aimed at `control` lies in a panel drawn in front of it on purpose:
// the branch holding `took` (below the two objects' nearest common ancestor) is a panel -- not a
// control itself, holding controls of its own, with a background that takes taps where the finger
// landed. A bare decoration holds no controls; a control overlapping another is no panel.
bool covered_by_a_panel(GameObject& took, const GameObject& control, Vec2 at, float scale) {
    GameObject* branch = &took;
    while (branch->transform().parent() &&
           !is_ancestor_or_self(branch->transform().parent()->game_object(), control))
        branch = &branch->transform().parent()->game_object();
    if (is_ancestor_or_self(*branch, control) || branch->get_component<Selectable>() ||
        !holds_control(*branch))
        return false;
    const Graphic* background = branch->get_component<Graphic>();
    return background && background->raycast_target() &&
           background->placement().canvas().contains(at / scale);
}

class TapsReach : public ::testing::Test {
protected:
    void SetUp() override {
        game = test::shipped_game();
        ASSERT_TRUE(game);
        rt = &game->runtime();
        ui = rt->module<UiModule>();
        ASSERT_TRUE(ui);
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i)
            rt->step(1.0f / 60);
    }

    // Every shown control whose centre tap lands elsewhere, with what took it.
    std::vector<std::string> missed(const std::string& state) {
        std::vector<GameObject*> controls;
        ui->for_each_drawn([&](Graphic& g) {
            GameObject& o = g.game_object();
            if (auto* s = o.get_component<Selectable>();
                s && s->is_active_and_enabled() && (controls.empty() || controls.back() != &o))
                controls.push_back(&o);
        });
        std::vector<std::string> out;
        for (GameObject* c : controls) {
            const UiRect r = c->get_component<RectTransform>()->screen_rect();
            Graphic* hit = ui->hit_test(r.center());
            GameObject* took = hit ? &receiver(hit->game_object()) : nullptr;
            if (took == c) continue;
            if (took && covered_by_a_panel(*took, *c, r.center(), ui->scale_factor())) continue;
            out.push_back(state + ": " + c->path() + " <- " + (took ? took->path() : "nothing"));
        }
        return out;
    }

    // The state as it is, then each hidden object under a canvas that holds controls, shown (with
    // its hidden ancestors) and hidden again.
    std::vector<std::string> sweep(const std::string& state) {
        std::vector<std::string> out = missed(state);
        std::vector<GameObject*> panels;
        rt->for_each_object([&](GameObject& o) {
            if (!o.active_self() && o.get_component<RectTransform>() && holds_control(o))
                panels.push_back(&o);
        });
        for (GameObject* p : panels) {
            std::vector<GameObject*> opened;
            for (Transform* t = &p->transform(); t; t = t->parent())
                if (!t->game_object().active_self()) opened.push_back(&t->game_object());
            for (auto it = opened.rbegin(); it != opened.rend(); ++it)
                (*it)->set_active(true);
            // A sliding pop-up enters from off-screen: a finger meets it once it is in place.
            if (slides(*p)) frames(kSlideFrames);
            for (std::string& m : missed(state + " with " + p->path() + " open"))
                out.push_back(std::move(m));
            for (GameObject* o : opened)
                o->set_active(false);
        }
        return out;
    }

    // A slide covers 0.156 of the remaining way a frame: well within a pixel of home after this.
    static constexpr int kSlideFrames = 60;
    static bool slides(GameObject& o) {
        for (Transform* t = &o.transform(); t; t = t->parent())
            if (t->game_object().get_component("UI_SlideIn")) return true;
        return false;
    }

    std::unique_ptr<Game> game;
    Runtime* rt = nullptr;
    UiModule* ui = nullptr;
};

TEST_F(TapsReach, EveryShownControlOfTheMenuTakesATapAtItsCentre) {
    ASSERT_TRUE(game->boot());
    frames(2);
    EXPECT_EQ(sweep("Splash"), std::vector<std::string>{});
    ASSERT_TRUE(rt->load_scene("Main_Menu"));
    frames(3);
    EXPECT_EQ(sweep("Main_Menu"), std::vector<std::string>{});
}

TEST_F(TapsReach, EveryShownControlOfEachMissionTakesATapAtItsCentre) {
    for (int m = 0; m < keys::kMissionCount; ++m) {
        SCOPED_TRACE("mission " + std::to_string(m));
        rt->store().set_int(keys::SelectedLevel, m);
        ASSERT_TRUE(rt->load_scene(names::environment_of(m)));
        ASSERT_TRUE(rt->load_scene(names::kMissionScene, LoadMode::Additive));
        frames(3);
        EXPECT_EQ(sweep("mission " + std::to_string(m)), std::vector<std::string>{});
        // In play, hurt: the pain flash lies over the whole HUD.
        if (GameObject* ok = rt->find("Canvas/InstructionPenal/OK")) ui->tap(*ok);
        if (GameObject* player = rt->find("PlayerRoot/Player"))
            rt->send_message(*player, "Damage", Arg::of(400.0f));
        frames(10);
        EXPECT_EQ(missed("mission " + std::to_string(m) + " in play"), std::vector<std::string>{});
    }
}

TEST_F(TapsReach, EveryShownControlOfTheLevelListsAndTheLevelsTakesATapAtItsCentre) {
    ASSERT_TRUE(rt->load_scene("LevelSelect"));
    frames(3);
    EXPECT_EQ(sweep("LevelSelect"), std::vector<std::string>{});
    for (const char* scene : {"ModeTwoLevel", "ParkingLevel"}) {
        ASSERT_TRUE(rt->load_scene(scene));
        frames(3);
        EXPECT_EQ(sweep(scene), std::vector<std::string>{});
    }
}

// The vehicle family as it is in the build: both menus, the garage, the truck test menu and the
// drive in each of its modes, before and after the fly-in hands over to the car.
TEST_F(TapsReach, EveryShownControlOfTheVehicleScenesTakesATapAtItsCentre) {
    for (const char* s : {"Cars_Menu", "Cars_Menu_Two", "Garage", "TruckTest"}) {
        ASSERT_TRUE(rt->load_scene(s));
        frames(3);
        EXPECT_EQ(sweep(s), std::vector<std::string>{});
    }
    for (int mood = 0; mood < 3; ++mood) {
        const std::string state = "Drive, mode " + std::to_string(mood);
        rt->store().set_int(keys::Mood, mood);
        ASSERT_TRUE(rt->load_scene("Drive"));
        frames(3);
        EXPECT_EQ(sweep(state), std::vector<std::string>{});
        frames(8 * 60);  // past the fly-in
        EXPECT_EQ(missed(state + " in play"), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace sortie
