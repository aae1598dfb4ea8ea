// What a player sees in the shipped scenes, checked through the runtime as each mission loads:
// every enemy stands out from the city it is in, and its head from its body; what blocks or is
// hit looks as big as it is; one view from the player's eye under one sun, the gun in hand on
// screen, and a view still when the player falls; the places to reach stand above the roofs;
// the cameras look like cameras; the menu has a view and the shop's gun shows in it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "game/game.h"
#include "game/shipped_game.h"
#include "kits/shooter/player_body.h"
#include "platform/modules/physics.h"
#include "platform/modules/ui.h"
#include "platform/modules/visuals.h"
#include "shell/game_names.h"

namespace sortie {
namespace {

// CIE L*a*b* of an sRGB colour: distances in it follow what the eye tells apart.
Vec3 lab(Color c) {
    auto linear = [](float v) {
        return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
    };
    const float r = linear(c.r), g = linear(c.g), b = linear(c.b);
    const float x = (0.4124f * r + 0.3576f * g + 0.1805f * b) / 0.95047f;
    const float y = 0.2126f * r + 0.7152f * g + 0.0722f * b;
    const float z = (0.0193f * r + 0.1192f * g + 0.9505f * b) / 1.08883f;
    auto f = [](float t) { return t > 0.008856f ? std::cbrt(t) : 7.787f * t + 16.0f / 116; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

float colour_distance(Color a, Color b) {
    return glm::length(lab(a) - lab(b));
}

float luminance(Color c) {
    return lab(c).x / 100;
}

// Colours apart by this much are told apart at a glance, in shade or in sun.
constexpr float kStandsOut = 40;
// A head-shot target needs its own shade on the body, if less than the body against the city.
constexpr float kOwnShade = 30;
// What a collider's look may differ from it by: a roof's overhang.
constexpr float kLookSlack = 0.15f;

// The world box of a model: its unit primitive through its object's placement.
Bounds model_bounds(const Model& m) {
    Vec3 half{0.5f, 0.5f, 0.5f};
    switch (m.primitive()) {
        case Primitive::Capsule:
        case Primitive::Cylinder:
            half = {0.5f, 1, 0.5f};
            break;
        case Primitive::Plane:
            half = {5, 0, 5};
            break;
        case Primitive::Quad:
            half = {0.5f, 0.5f, 0};
            break;
        default:
            break;
    }
    const Mat4& w = m.transform().local_to_world();
    constexpr float inf = std::numeric_limits<float>::infinity();
    Bounds b{{inf, inf, inf}, {-inf, -inf, -inf}};
    for (int k = 0; k < 8; ++k) {
        const Vec3 corner{k & 1 ? half.x : -half.x, k & 2 ? half.y : -half.y,
                          k & 4 ? half.z : -half.z};
        const Vec3 p = Vec3(w * Vec4(corner, 1));
        b.min = glm::min(b.min, p);
        b.max = glm::max(b.max, p);
    }
    return b;
}

// Every model of an object and its descendants, shown or not.
void models_under(GameObject& o, std::vector<Model*>& out) {
    for (Model* m : o.get_components<Model>())
        out.push_back(m);
    for (Transform* c : o.transform().children())
        models_under(c->game_object(), out);
}
std::vector<Model*> models_under(GameObject& o) {
    std::vector<Model*> out;
    models_under(o, out);
    return out;
}

// A collider's look: a Model on its object, or on the children named "Look" (and a building's
// "Roof"), which carry the size so that the collider's own object is never scaled.
std::vector<Model*> looks_of(GameObject& o) {
    std::vector<Model*> out = o.get_components<Model>();
    for (Transform* c : o.transform().children()) {
        const std::string& n = c->game_object().name();
        if (n == "Look" || n == "Roof")
            for (Model* m : c->game_object().get_components<Model>())
                out.push_back(m);
    }
    return out;
}

float largest(Vec3 v) {
    return std::max({v.x, v.y, v.z});
}

std::string show(Vec3 v) {
    return std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z);
}

class Looks : public ::testing::Test {
protected:
    void SetUp() override {
        game = test::shipped_game();
        ASSERT_TRUE(game);
        rt = &game->runtime();
        visuals = rt->module<Visuals>();
        ASSERT_TRUE(visuals);
        // As the player starts it: the start-up scene's managers live on into the missions.
        ASSERT_TRUE(game->boot());
        frames(2);
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i)
            rt->step(1.0f / 60);
    }

    // Loads mission m as the menu does: its environment, then the mission scene on top. Keeps
    // the colours of the environment's own models (walls, roofs, streets, ground).
    void load_mission(int m) {
        rt->store().set_int(keys::SelectedLevel, m);
        ASSERT_TRUE(rt->load_scene(names::environment_of(m)));
        frames(1);
        city.clear();
        for (Model* model : visuals->models())
            city.push_back({model->color(), model->game_object().path()});
        ASSERT_FALSE(city.empty());
        ASSERT_TRUE(rt->load_scene(names::kMissionScene, LoadMode::Additive));
        frames(3);
        level = rt->find("Levels/Level" + std::to_string(m));
        ASSERT_TRUE(level);
        ASSERT_TRUE(level->active_in_hierarchy());
    }

    // Past the introduction and the instructions: in play.
    void play() {
        auto ok = [&] { return rt->find("Canvas/InstructionPenal/OK"); };
        for (int i = 0; i < 400 && !(ok() && ok()->active_in_hierarchy()); ++i)
            frames(1);
        ASSERT_TRUE(ok() && ok()->active_in_hierarchy());
        rt->module<UiModule>()->tap(*ok());
        frames(2);
    }

    std::vector<GameObject*> level_children(std::string_view prefix) {
        std::vector<GameObject*> out;
        for (Transform* t : level->transform().children()) {
            const std::string& n = t->game_object().name();
            if (n.rfind(prefix, 0) == 0 && n.find("Way") == std::string::npos)
                out.push_back(&t->game_object());
        }
        return out;
    }

    // The closest the colour comes to any colour of the city, and where.
    std::pair<float, std::string> nearest_in_city(Color c) const {
        std::pair<float, std::string> best{std::numeric_limits<float>::infinity(), ""};
        for (const auto& [colour, where] : city)
            best = std::min(best, {colour_distance(c, colour), where});
        return best;
    }

    float tallest_roof() const {
        float top = 0;
        rt->for_each_object([&](GameObject& o) {
            if (o.name().rfind("Building", 0) == 0)
                if (auto* box = o.get_component<BoxCollider>())
                    top = std::max(top, box->bounds().max.y);
        });
        return top;
    }

    std::unique_ptr<Game> game;
    Runtime* rt = nullptr;
    Visuals* visuals = nullptr;
    GameObject* level = nullptr;
    std::vector<std::pair<Color, std::string>> city;
};

TEST_F(Looks, EveryEnemyStandsOutFromItsCityAndItsHeadFromItsBody) {
    for (int m = 0; m < keys::kMissionCount; ++m) {
        SCOPED_TRACE("mission " + std::to_string(m));
        load_mission(m);
        const std::vector<GameObject*> enemies = level_children("Enemy");
        ASSERT_FALSE(enemies.empty());
        for (GameObject* enemy : enemies) {
            SCOPED_TRACE(enemy->path());
            GameObject* head = enemy->transform().find("Head")
                                   ? &enemy->transform().find("Head")->game_object()
                                   : nullptr;
            GameObject* body = enemy->transform().find("Body")
                                   ? &enemy->transform().find("Body")->game_object()
                                   : nullptr;
            ASSERT_TRUE(head && body);
            const std::vector<Model*> head_looks = looks_of(*head);
            const std::vector<Model*> body_looks = looks_of(*body);
            ASSERT_EQ(head_looks.size(), 1u);
            ASSERT_EQ(body_looks.size(), 1u);
            for (Model* look : {head_looks[0], body_looks[0]}) {
                ASSERT_TRUE(look->material()) << look->game_object().path();
                const auto [distance, where] = nearest_in_city(look->color());
                EXPECT_GE(distance, kStandsOut)
                    << look->game_object().path() << " is hard to tell from " << where;
            }
            EXPECT_GE(colour_distance(head_looks[0]->color(), body_looks[0]->color()), kOwnShade);
        }
    }
}

// The player aims at what they see: a look smaller than its collider hides hits that land, a
// bigger one shows walls that are not there.
TEST_F(Looks, WhatBlocksOrIsHitLooksAsBigAsItIs) {
    for (int m = 0; m < keys::kMissionCount; ++m) {
        SCOPED_TRACE("mission " + std::to_string(m));
        load_mission(m);
        int checked = 0;
        rt->for_each_object([&](GameObject& o) {
            if (!o.active_in_hierarchy() || o.path().rfind("PlayerRoot", 0) == 0) return;
            for (Collider* c : o.get_components<Collider>()) {
                if (c->is_trigger()) continue;
                const std::vector<Model*> looks = looks_of(o);
                if (looks.empty()) {
                    ADD_FAILURE() << o.path() << " blocks or is hit but has no look";
                    continue;
                }
                constexpr float inf = std::numeric_limits<float>::infinity();
                Bounds seen{{inf, inf, inf}, {-inf, -inf, -inf}};
                for (Model* look : looks) {
                    const Bounds b = model_bounds(*look);
                    seen.min = glm::min(seen.min, b.min);
                    seen.max = glm::max(seen.max, b.max);
                }
                const Bounds real = c->bounds();
                EXPECT_LE(largest(glm::abs(seen.min - real.min)), kLookSlack)
                    << o.path() << ": seen from " << show(seen.min) << ", is from "
                    << show(real.min);
                EXPECT_LE(largest(glm::abs(seen.max - real.max)), kLookSlack)
                    << o.path() << ": seen to " << show(seen.max) << ", is to " << show(real.max);
                ++checked;
            }
        });
        EXPECT_GT(checked, 20);
    }
}

TEST_F(Looks, EachMissionIsSeenFromThePlayersEyeUnderOneSunWithTheGunInHandOnScreen) {
    for (int m = 0; m < keys::kMissionCount; ++m) {
        SCOPED_TRACE("mission " + std::to_string(m));
        load_mission(m);
        // The introduction shows the mission area from above, over the eye.
        Camera* intro = visuals->main_camera();
        ASSERT_TRUE(intro);
        EXPECT_EQ(intro->game_object().path(), level->path() + "/IntroCam");
        play();
        GameObject* eye = rt->find("PlayerRoot/Player/CameraPitch/MainCamera");
        ASSERT_TRUE(eye);
        ASSERT_EQ(visuals->cameras().size(), 1u) << visuals->cameras()[1]->game_object().path();
        Camera* main = visuals->main_camera();
        ASSERT_TRUE(main);
        EXPECT_EQ(&main->game_object(), eye);
        int suns = 0;
        for (Light* l : visuals->lights())
            suns += l->type() == LightType::Directional;
        EXPECT_EQ(suns, 1);
        // The gun in hand sits in the lower right of the view, every part of it in front of the
        // near plane.
        int shown_gun_parts = 0;
        GameObject* guns = rt->find("PlayerRoot/Player/CameraPitch/MainCamera/Guns");
        ASSERT_TRUE(guns);
        for (Model* part : models_under(*guns)) {
            if (!part->game_object().active_in_hierarchy()) continue;
            ++shown_gun_parts;
            const std::optional<Vec2> at =
                main->world_to_screen(part->transform().position(), 1280, 720);
            ASSERT_TRUE(at) << part->game_object().path();
            EXPECT_GT(at->x, 640) << part->game_object().path();
            EXPECT_LT(at->y, 360) << part->game_object().path();
        }
        EXPECT_GE(shown_gun_parts, 2);
    }
}

// The body left where the player falls keeps the screen showing the street while the mission
// fails.
TEST_F(Looks, AFallenPlayerStillSeesTheStreet) {
    for (int m = 0; m < keys::kMissionCount; ++m) {
        SCOPED_TRACE("mission " + std::to_string(m));
        load_mission(m);
        play();
        GameObject* player = rt->find("PlayerRoot/Player");
        ASSERT_TRUE(player);
        rt->send_message(*player, "Die", Arg::none());
        frames(2);
        ASSERT_FALSE(rt->find("PlayerRoot/Player"));
        Camera* view = visuals->main_camera();
        ASSERT_TRUE(view);
        EXPECT_TRUE(view->game_object().get_component_in_parent<DeadBody>())
            << view->game_object().path();
        EXPECT_LT(view->game_object().transform().position().y, 1);
    }
}

// The task point and the checkpoints: a column over every roof of the block in a colour the sky
// and the city do not have, so the player finds them from anywhere.
TEST_F(Looks, PlacesToReachStandAboveTheRoofsInTheirOwnColour) {
    int marked = 0;
    for (int m = 0; m < keys::kMissionCount; ++m) {
        SCOPED_TRACE("mission " + std::to_string(m));
        load_mission(m);
        const float roofs = tallest_roof();
        const Color sky = visuals->main_camera()->background();
        std::vector<GameObject*> places = level_children("Checkpoint");
        for (GameObject* t : level_children("TaskPoint"))
            places.push_back(t);
        for (GameObject* place : places) {
            SCOPED_TRACE(place->path());
            float top = 0;
            Color colour = Color::white();
            for (Model* look : models_under(*place)) {
                const float y = model_bounds(*look).max.y;
                if (y > top) {
                    top = y;
                    colour = look->color();
                }
            }
            EXPECT_GE(top, roofs + 10);
            EXPECT_GE(colour_distance(colour, sky), kStandsOut);
            EXPECT_GE(nearest_in_city(colour).first, kOwnShade) << nearest_in_city(colour).second;
            ++marked;
        }
        if (GameObject* package = rt->find(level->path() + "/Package")) {
            EXPECT_FALSE(looks_of(*package).empty());
        }
    }
    EXPECT_GT(marked, 9);
}

// Dark, with a lens along the way it watches and a red light on.
TEST_F(Looks, SurveillanceCamerasLookLikeCameras) {
    int cameras = 0;
    for (int m = 0; m < keys::kMissionCount; ++m) {
        SCOPED_TRACE("mission " + std::to_string(m));
        load_mission(m);
        for (GameObject* cam : level_children("Camera")) {
            SCOPED_TRACE(cam->path());
            const std::vector<Model*> body = looks_of(*cam);
            ASSERT_FALSE(body.empty());
            EXPECT_EQ(body[0]->primitive(), Primitive::Box);
            EXPECT_LT(luminance(body[0]->color()), 0.25f);
            bool lens = false;
            for (Model* part : models_under(*cam)) {
                if (part->primitive() != Primitive::Cylinder) continue;
                // In front of the body along the way the camera watches (its +z).
                const Vec3 local =
                    Vec3(cam->transform().world_to_local() * Vec4(part->transform().position(), 1));
                lens = lens || (local.z > 0.3f && std::abs(local.y) < 0.2f);
            }
            EXPECT_TRUE(lens);
            bool red_light = false;
            std::vector<GameObject*> stack{cam};
            while (!stack.empty()) {
                GameObject* o = stack.back();
                stack.pop_back();
                for (Light* l : o->get_components<Light>())
                    red_light = red_light || (l->color().r > 0.8f && l->color().g < 0.2f &&
                                              l->color().b < 0.2f && l->intensity() > 0);
                for (Transform* c : o->transform().children())
                    stack.push_back(&c->game_object());
            }
            EXPECT_TRUE(red_light);
            ++cameras;
        }
    }
    EXPECT_GT(cameras, 5);
}

// The shop shows the gun on offer in the space its panel leaves free, in front of the menu's
// backdrop, not hidden behind the near plane or off screen.
TEST_F(Looks, TheMenuHasAViewAndTheShopsGunIsOnScreen) {
    ASSERT_TRUE(rt->load_scene(names::kMenuScene));
    frames(3);
    Camera* view = visuals->main_camera();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->game_object().path(), "MenuCamera");
    GameObject* play_button = rt->find("Canvas/MainPenal/Play");
    ASSERT_TRUE(play_button);
    ASSERT_TRUE(rt->module<UiModule>()->tap(*play_button));
    frames(2);
    GameObject* guns = rt->find("GunModels");
    ASSERT_TRUE(guns);
    int parts = 0;
    for (Model* part : models_under(*guns)) {
        if (!part->game_object().active_in_hierarchy()) continue;
        ++parts;
        const std::optional<Vec2> at =
            view->world_to_screen(part->transform().position(), 1920, 1080);
        ASSERT_TRUE(at) << part->game_object().path();
        // Left of the gun's description, above the row of gun buttons.
        EXPECT_LT(at->x, 960 + 350) << part->game_object().path();
        EXPECT_GT(at->y, 540 - 290 + 60) << part->game_object().path();
    }
    EXPECT_GE(parts, 2);
}

}  // namespace
}  // namespace sortie
