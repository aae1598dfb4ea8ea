// The game's real screens, drawn: the menu after the splash and a mission in play, probed at
// places the runtime names (each shown button's face, each visible enemy's head) and compared
// with a golden picture per screen.
//
// The golden pictures (tests/golden/*.png) are written anew, after a change of the scene data or
// of the renderer has been looked at, with
//     SORTIE_UPDATE_GOLDEN=1 build/front/render/sortie_render_tests --gtest_filter='GameScreens.*'
// and SORTIE_RENDER_DUMP=DIR writes every frame these tests draw into DIR, to look at.

#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "front/render/render_test_support.h"
#include "front/render/renderer.h"
#include "game/game.h"
#include "game/shipped_game.h"
#include "kits/shooter/enemy.h"
#include "kits/shooter/shot_effects.h"
#include "kits/shooter/weapon.h"
#include "kits/weapons/weapon_kit.h"
#include "platform/core/test_support.h"
#include "platform/modules/device.h"
#include "platform/modules/input.h"
#include "platform/modules/particle_burst.h"
#include "platform/modules/physics.h"
#include "platform/modules/ui.h"
#include "platform/modules/visuals.h"
#include "shell/game_names.h"

namespace sortie {
namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
const std::filesystem::path kGoldenDir = SORTIE_SOURCE_DIR "/tests/golden";

// A picture's texels, for what a sprite should show at a point of its face.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    // uv from the bottom-left, as UI meshes have it.
    Color at(Vec2 uv) const {
        const int x = std::clamp(static_cast<int>(uv.x * static_cast<float>(width)), 0, width - 1);
        const int y =
            std::clamp(static_cast<int>((1 - uv.y) * static_cast<float>(height)), 0, height - 1);
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
        return {rgba[i] / 255.0f, rgba[i + 1] / 255.0f, rgba[i + 2] / 255.0f, rgba[i + 3] / 255.0f};
    }
};

Picture load_picture(const std::filesystem::path& file) {
    Picture p;
    int channels = 0;
    stbi_uc* data = stbi_load(file.string().c_str(), &p.width, &p.height, &channels, 4);
    if (!data) return p;
    p.rgba.assign(data, data + static_cast<std::size_t>(p.width) * p.height * 4);
    stbi_image_free(data);
    return p;
}

class GameScreens : public ::testing::Test {
protected:
    void SetUp() override {
        context_ = test::GlContext::create(kWidth, kHeight, error_);
        ASSERT_TRUE(context_) << error_;
        GameOptions go;
        go.scenes_dir = SORTIE_SOURCE_DIR "/scenes";
        std::vector<SceneProblem> problems;
        game_ = Game::create(std::move(go), problems);
        for (const SceneProblem& p : problems)
            ADD_FAILURE() << p.to_string();
        ASSERT_TRUE(game_);
        rt_ = &game_->runtime();
        rt_->log().to_stderr(false);
        ui_ = rt_->module<UiModule>();
        ASSERT_TRUE(ui_);
        ui_->set_screen(UiScreen{kWidth, kHeight, 0});
        if (Device* d = rt_->module<Device>()) d->set_screen_size(kWidth, kHeight);
        renderer_ = Renderer::create(game_->scenes().assets(), error_);
        ASSERT_TRUE(renderer_) << error_;
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i)
            rt_->step(1.0f / 60);
    }
    test::Frame render(const std::string& name) {
        renderer_->draw(*rt_, kWidth, kHeight);
        test::Frame f = test::read_frame(*renderer_, kWidth, kHeight);
        test::dump_if_asked(f, name);
        return f;
    }

    void open_menu() {
        ASSERT_TRUE(game_->boot());
        frames(2);
        ASSERT_TRUE(rt_->load_scene("Main_Menu"));
        frames(90);  // past the panels' fades
    }
    // The mission in play: the instructions read and OK pressed.
    void open_mission(int m) {
        rt_->store().set_int(keys::SelectedLevel, m);
        ASSERT_TRUE(rt_->load_scene(names::environment_of(m)));
        ASSERT_TRUE(rt_->load_scene(names::kMissionScene, LoadMode::Additive));
        frames(3);
        for (int i = 0; i < 600 && !rt_->find("Canvas/InstructionPenal/OK"); ++i)
            frames(1);
        GameObject* ok = rt_->find("Canvas/InstructionPenal/OK");
        ASSERT_TRUE(ok) << "no instructions to close";
        ui_->tap(*ok);
        frames(30);
    }

    // The garage by name, settled on its default view. Where the build does not list it yet, a
    // copy of the shipped scenes that lists it is drawn instead.
    void open_garage() {
        if (!rt_->load_scene("Garage")) {
            game_ = test::shipped_game_with(copy_.path(), {"Garage"});
            ASSERT_TRUE(game_);
            rt_ = &game_->runtime();
            ui_ = rt_->module<UiModule>();
            ui_->set_screen(UiScreen{kWidth, kHeight, 0});
            if (Device* d = rt_->module<Device>()) d->set_screen_size(kWidth, kHeight);
            // The atlas knows the pictures of the game it was made for.
            renderer_ = Renderer::create(game_->scenes().assets(), error_);
            ASSERT_TRUE(renderer_) << error_;
        }
        ASSERT_TRUE(game_->boot());
        frames(2);
        ASSERT_TRUE(rt_->load_scene("Garage"));
        frames(30);
    }
    Vec2 on_screen(Vec3 world) const {
        const Camera* camera = rt_->module<Visuals>()->main_camera();
        const auto p = camera ? camera->world_to_screen(world, kWidth, kHeight) : std::nullopt;
        EXPECT_TRUE(p) << "off the screen";
        return p.value_or(Vec2(-1));
    }
    void call(const char* object, const char* op, int arg) {
        GameObject* o = rt_->find(object);
        ASSERT_TRUE(o) << object;
        ASSERT_EQ(rt_->send_message(*o, op, Arg::of(std::int32_t{arg})), 1) << object << " " << op;
    }

    void input_fire_once() {
        Input* input = rt_->module<Input>();
        input->press_button("Fire1");
        frames(1);
        input->release_button("Fire1");
        frames(1);
    }

    // Screen rectangles of the graphics drawn after `g`, in the order they lie on top of it.
    bool covered_later(const Graphic& g, Vec2 p) const {
        bool after = false, covered = false;
        const float s = ui_->scale_factor();
        ui_->for_each_drawn([&](Graphic& other) {
            if (&other == &g) {
                after = true;
                return;
            }
            if (!after || covered || other.drawn_alpha() <= 0) return;
            const UiPlacement pl = other.placement();
            const UiMesh& m = other.mesh();
            // Quad by quad, so a caption covers its glyphs and not the gaps between them.
            for (std::size_t k = 0; k + 5 < m.index_count(); k += 6) {
                Vec2 lo(1e9f), hi(-1e9f);
                for (std::size_t j = k; j < k + 6; ++j) {
                    const Vec2 q = pl.to_canvas(m.stream_vertex(j).position) * s;
                    lo = glm::min(lo, q);
                    hi = glm::max(hi, q);
                }
                if (p.x >= lo.x - 2 && p.x <= hi.x + 2 && p.y >= lo.y - 2 && p.y <= hi.y + 2)
                    covered = true;
            }
        });
        return covered;
    }

    // The point of the face nearest its centre that nothing drawn later covers and where the
    // picture is opaque, with the colour the face should show there.
    bool face_probe(const Image& face, const Picture* picture, Vec2& at, Color& expect) const {
        const UiRect r = face.placement().canvas();
        const float s = ui_->scale_factor();
        const Color tint = face.color();
        for (int ring = 0; ring <= 8; ++ring)
            for (int dx = -ring; dx <= ring; ++dx)
                for (int dy = -ring; dy <= ring; ++dy) {
                    if (std::max(std::abs(dx), std::abs(dy)) != ring) continue;
                    const Vec2 uv(0.5f + 0.05f * static_cast<float>(dx),
                                  0.5f + 0.05f * static_cast<float>(dy));
                    const Vec2 p = (r.min() + uv * Vec2(r.width, r.height)) * s;
                    if (covered_later(face, p)) continue;
                    Color texel = Color::white();
                    if (picture) {
                        texel = picture->at(uv);
                        // Near an outline the filtered texel blends its neighbours.
                        if (texel.a < 0.98f || texel != picture->at(uv + Vec2(0.01f, 0.01f)) ||
                            texel != picture->at(uv - Vec2(0.01f, 0.01f)))
                            continue;
                    }
                    at = p;
                    expect = {tint.r * texel.r, tint.g * texel.g, tint.b * texel.b, 1};
                    return true;
                }
        return false;
    }

    // Every shown button whose face does not show its colour, with what was seen.
    std::vector<std::string> wrong_faces(const test::Frame& f, int& probed) {
        std::vector<std::string> out;
        std::vector<const Image*> faces;
        ui_->for_each_drawn([&](Graphic& g) {
            auto* image = dynamic_cast<Image*>(&g);
            if (image && g.game_object().get_component<Button>() && g.drawn_alpha() >= 0.999f &&
                g.color().a >= 0.999f)
                faces.push_back(image);
        });
        for (const Image* face : faces) {
            Picture picture;
            if (const Asset* a = face->sprite().asset; a && !a->file.empty()) {
                picture = load_picture(game_->scenes().assets().path_of(*a));
                if (picture.rgba.empty()) {
                    out.push_back(face->game_object().path() + ": its picture cannot be read");
                    continue;
                }
            }
            Vec2 at;
            Color expect;
            if (!face_probe(*face, picture.rgba.empty() ? nullptr : &picture, at, expect)) {
                out.push_back(face->game_object().path() + ": no uncovered opaque point");
                continue;
            }
            ++probed;
            if (auto ok = test::close_to(f.at(at), expect, 12); !ok)
                out.push_back(face->game_object().path() + ": " + ok.message());
        }
        return out;
    }

    // Compares with tests/golden/NAME.png: a pixel differs when a channel is off by more than
    // the fuzz; at most the budget's share of pixels may differ.
    void expect_golden(const test::Frame& f, const std::string& name) {
        constexpr int kFuzz = 8;           // of 255: filtering differences between drivers
        constexpr double kBudget = 0.005;  // of the pixels: glyph edges, a moved outline
        const std::filesystem::path file = kGoldenDir / (name + ".png");
        if (const char* u = std::getenv("SORTIE_UPDATE_GOLDEN"); u && *u == '1') {
            std::filesystem::create_directories(kGoldenDir);
            std::string error;
            ASSERT_TRUE(write_png(file, f.width, f.height, f.rgba, error)) << error;
            return;
        }
        const Picture golden = load_picture(file);
        ASSERT_FALSE(golden.rgba.empty())
            << file
            << " cannot be read; write it with SORTIE_UPDATE_GOLDEN=1 (see this file's top)";
        ASSERT_EQ(golden.width, f.width);
        ASSERT_EQ(golden.height, f.height);
        std::size_t differ = 0;
        for (std::size_t i = 0; i < f.rgba.size(); i += 4)
            for (std::size_t c = 0; c < 3; ++c)
                if (std::abs(int(f.rgba[i + c]) - int(golden.rgba[i + c])) > kFuzz) {
                    ++differ;
                    break;
                }
        const auto pixels = static_cast<std::size_t>(f.width) * f.height;
        EXPECT_LE(differ, static_cast<std::size_t>(kBudget * static_cast<double>(pixels)))
            << differ << " of " << pixels << " pixels differ from " << file
            << "; if the change is meant, look at it and rewrite the golden (see this file's top)";
    }

    std::unique_ptr<test::GlContext> context_;
    std::string error_;
    test::TempDir copy_;
    std::unique_ptr<Game> game_;
    Runtime* rt_ = nullptr;
    UiModule* ui_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
};

TEST_F(GameScreens, EveryShownButtonOfTheMenuShowsItsFace) {
    open_menu();
    const test::Frame f = render("main_menu");
    int probed = 0;
    EXPECT_EQ(wrong_faces(f, probed), std::vector<std::string>{});
    EXPECT_GE(probed, 3) << "the menu shows buttons";
}

TEST_F(GameScreens, TheMenuLooksAsItsGoldenPicture) {
    open_menu();
    expect_golden(render("main_menu"), "main_menu");
}

// The promotion panel slid into place over the menu: its first picture, its close button.
TEST_F(GameScreens, TheMenusPromotionPanelLooksAsItsGoldenPicture) {
    open_menu();
    GameObject* more = rt_->find("Canvas/MainPenal/MoreGames");
    ASSERT_TRUE(more);
    ASSERT_TRUE(ui_->tap(*more));
    frames(60);  // the slide home
    GameObject* ad = rt_->find("Canvas/PromoPenal/Ad");
    ASSERT_TRUE(ad);
    EXPECT_EQ(ad->get_component<Image>()->sprite().name(), "promo_0");
    expect_golden(render("promotion"), "promotion");
}

TEST_F(GameScreens, TheHudsButtonsShowTheirFacesInPlay) {
    open_mission(0);
    const test::Frame f = render("mission_00");
    int probed = 0;
    EXPECT_EQ(wrong_faces(f, probed), std::vector<std::string>{});
    EXPECT_GE(probed, 1) << "the HUD shows buttons";
}

TEST_F(GameScreens, AMissionInPlayLooksAsItsGoldenPicture) {
    open_mission(0);
    expect_golden(render("mission_00"), "mission_00");
}

// The completion panel once its interstitial has closed: the gradient heading, the reward counted
// up to what was paid, the fixed promotion beside it.
TEST_F(GameScreens, TheCompletionPanelLooksAsItsGoldenPicture) {
    open_mission(0);
    GameObject* manager = rt_->find("LevelManager");
    ASSERT_TRUE(manager);
    for (int i = 0; i < 3; ++i)
        rt_->send_message(*manager, "EnemyDead");
    frames(60 * 10);  // the accomplished banner, the payment and the interstitial's show
    GameObject* reward = rt_->find("Canvas/CompletePenal/Reward");
    ASSERT_TRUE(reward);
    EXPECT_EQ(reward->get_component<Text>()->text(), "300");
    expect_golden(render("mission_complete"), "mission_complete");
}

// A fire fight in the first mission: the street marked by earlier shots, the guard alerted (his
// mark over his head) and firing (his muzzle flash), the player's shot in flight (its flash at
// the muzzle, its tracer, the hit mark on the crosshair).
TEST_F(GameScreens, AFireFightLooksAsItsGoldenPicture) {
    open_mission(0);
    GameObject* player = rt_->find("PlayerRoot/Player");
    GameObject* guard = rt_->find("Levels/Level0/Enemy0");
    Input* input = rt_->module<Input>();
    ASSERT_TRUE(player && guard && input);
    auto* look = player->get_component<LookScript>();
    player->transform().set_position({60, 0.05f, -29.71f});
    frames(1);
    // Three shots into the street beside him.
    const Vec3 to = guard->transform().position() - player->transform().position();
    const float yaw = std::atan2(to.x, to.z) * kDegreesPerRadian;
    for (int shot = 0; shot < 3; ++shot) {
        look->set_view(yaw + 12 + 5 * static_cast<float>(shot), 24);
        input->press_button("Fire1");
        frames(1);
        input->release_button("Fire1");
        frames(24);
    }
    ShotEffects* fx = rt_->find_first<ShotEffects>();
    ASSERT_TRUE(fx);
    EXPECT_EQ(fx->marks_shown(), 3u) << "the street took no marks";
    Transform* alert_at = guard->transform().find("Alert");
    ASSERT_TRUE(alert_at);
    GameObject* alert = &alert_at->game_object();
    for (int i = 0; i < 300 && !alert->active_in_hierarchy(); ++i)
        frames(1);
    ASSERT_TRUE(alert->active_in_hierarchy()) << "the guard never saw the player";
    look->LookAt(&guard->transform().find("Body")->game_object());
    // The moment he fires back: his flash and the player's shot in one picture.
    GameObject* his_flash = &guard->transform().find("Flash")->game_object();
    for (int i = 0; i < 300 && !his_flash->active_self(); ++i)
        frames(1);
    ASSERT_TRUE(his_flash->active_self()) << "the guard never fired";
    input->press_button("Fire1");
    frames(1);
    input->release_button("Fire1");
    GameObject* hit = rt_->find("Canvas/Controls/HitMarker/Hit");
    ASSERT_TRUE(hit && hit->active_in_hierarchy()) << "the shot found no enemy";
    const test::Frame f = render("fire_fight");
    // The hit mark's strokes are white on the crosshair's diagonals.
    const float s = ui_->scale_factor();
    const Vec2 centre(kWidth / 2.0f, kHeight / 2.0f);
    bool white = false;
    for (float d = 8; d < 20; d += 1)
        white = white || test::close_to(f.at(centre + Vec2(d, d) * s), {1, 1, 1, 1}, 40);
    EXPECT_TRUE(white) << "no hit mark on the crosshair";
    // The alert mark glows in its own colour over the guard's head.
    Camera* camera = rt_->module<Visuals>()->main_camera();
    Transform* bar = alert->transform().find("Bar");
    ASSERT_TRUE(bar);
    const auto over = camera->world_to_screen(bar->position(), kWidth, kHeight);
    ASSERT_TRUE(over);
    EXPECT_TRUE(test::close_to(f.at(*over), {1, 0.82f, 0.1f, 1}, 40));
    expect_golden(f, "fire_fight");
}

// Each of the six guns in hand is a shape of its own: the lower right of the screen, where the
// gun is held, differs from every other gun's.
TEST_F(GameScreens, EachGunInHandLooksItsOwn) {
    for (int g = 1; g < 6; ++g)
        rt_->store().set_int("Gun" + std::to_string(g) + "Purchased", 1);
    open_mission(0);
    GameObject* player = rt_->find("PlayerRoot/Player");
    ASSERT_TRUE(player);
    auto* set = player->get_component<WeaponSet>();
    ASSERT_TRUE(set);
    std::vector<test::Frame> guns;
    for (int g = 0; g < 6; ++g) {
        set->Draw(g);
        frames(2);
        guns.push_back(render("gun_" + std::to_string(g)));
    }
    for (int a = 0; a < 6; ++a)
        for (int b = a + 1; b < 6; ++b) {
            std::size_t differ = 0;
            for (int y = 0; y < kHeight / 2; ++y)
                for (int x = kWidth / 2; x < kWidth; ++x) {
                    const auto pa = guns[a].at(Vec2(x, y));
                    const auto pb = guns[b].at(Vec2(x, y));
                    differ +=
                        std::abs(pa.r - pb.r) + std::abs(pa.g - pb.g) + std::abs(pa.b - pb.b) > 30;
                }
            EXPECT_GT(differ, 2000u) << "gun " << a << " and gun " << b << " look alike";
        }
}

// The reload and the low-health edges, drawn for a look (SORTIE_RENDER_DUMP): the gun dipped
// half way, the screen's edges dark; the darkness is read at a corner and at the centre.
TEST_F(GameScreens, AReloadAndLowHealthShowOnScreen) {
    open_mission(0);
    GameObject* player = rt_->find("PlayerRoot/Player");
    ASSERT_TRUE(player);
    const test::Frame before = render("healthy");
    rt_->send_message(*player, "Damage", Arg::of(800.0f));
    auto* set = player->get_component<WeaponSet>();
    Weapon* gun = set ? set->current_weapon() : nullptr;
    ASSERT_TRUE(gun);
    input_fire_once();
    gun->Reload();
    frames(36);  // half of the pistol's reload, the edges faded in
    const test::Frame during = render("reload_low_health");
    const auto dark = [](test::Rgba p) { return p.r + p.g + p.b; };
    EXPECT_LT(dark(during.at(Vec2(20, kHeight - 20))), dark(before.at(Vec2(20, kHeight - 20))) - 60)
        << "the corner is not darker";
    EXPECT_NEAR(dark(during.at(Vec2(kWidth / 2 - 60, kHeight / 2 + 60))),
                dark(before.at(Vec2(kWidth / 2 - 60, kHeight / 2 + 60))), 60)
        << "the middle stays clear";
}

// The model that shows `o`: its own, or the first one below it.
const Model* model_of(const GameObject& o) {
    if (const Model* m = o.get_component<Model>(); m && m->is_active_and_enabled()) return m;
    for (const Transform* c : o.transform().children())
        if (const Model* m = model_of(c->game_object())) return m;
    return nullptr;
}

bool within(const GameObject& o, const GameObject& root) {
    for (const Transform* t = &o.transform(); t; t = t->parent())
        if (&t->game_object() == &root) return true;
    return false;
}

// The camera at `eye` turned so that `target` lands a little left of the crosshair (which covers
// the screen's centre): whether the first solid thing on the line to it lies within `root`.
bool look_at_from(Camera& camera, Physics& physics, Vec3 eye, Vec3 target, const GameObject& root,
                  std::vector<RaycastHit>& hits) {
    Transform& t = camera.game_object().transform();
    t.set_position(eye);
    const Vec3 to = glm::normalize(target - eye);
    const Vec3 aside = glm::normalize(glm::cross(kUp, to));  // the camera's right
    t.look_at(target + aside * (0.08f * glm::distance(target, eye)));
    physics.raycast_all(eye, to, hits, glm::distance(target, eye) + 1, kAllLayers,
                        QueryTriggers::Ignore);
    return !hits.empty() && within(hits.front().collider->game_object(), root);
}

// Each enemy of a mission in turn, seen from a few metres before it (or beside or behind it,
// wherever nothing stands between), shows its head's material colour, lit, where the camera
// projects the head. One mission in each environment.
class EnemiesInSight : public GameScreens, public ::testing::WithParamInterface<int> {};

TEST_P(EnemiesInSight, ShowTheirHeadsWhereTheCameraProjectsThem) {
    const int mission = GetParam();
    const std::string name = "mission_" + std::to_string(mission);
    open_mission(mission);
    render(name + "_" + std::string(names::environment_of(mission)));
    Visuals* visuals = rt_->module<Visuals>();
    Physics* physics = rt_->module<Physics>();
    ASSERT_TRUE(visuals && physics);
    Camera* camera = visuals->main_camera();
    ASSERT_TRUE(camera) << "the mission shows no camera";
    std::vector<RaycastHit> hits;
    int probed = 0, enemies = 0, without_looks = 0;
    for (Enemy* enemy : rt_->find_all<Enemy>()) {
        const HitZone* head = nullptr;
        for (HitZone* z : rt_->find_all<HitZone>())
            if (z->kind() == HitZoneKind::Head && within(z->game_object(), enemy->game_object()))
                head = z;
        if (!head) continue;
        ++enemies;
        const Model* looks = model_of(head->game_object());
        if (!looks) {
            ++without_looks;
            continue;
        }
        SCOPED_TRACE(enemy->game_object().path());
        const Transform& body = enemy->game_object().transform();
        const Vec3 at = looks->game_object().transform().position();
        const Vec3 sides[] = {body.forward(), body.right(), -body.right(), -body.forward()};
        bool seen = false;
        for (Vec3 side : sides) {
            const Vec3 eye = at + glm::normalize(Vec3(side.x, 0, side.z)) * 5.0f + Vec3(0, 0.3f, 0);
            if ((seen = look_at_from(*camera, *physics, eye, at, enemy->game_object(), hits)))
                break;
        }
        if (!seen) continue;
        const auto p = camera->world_to_screen(at, kWidth, kHeight);
        ASSERT_TRUE(p);
        const test::Frame f = render(name + "_enemy_" + std::to_string(probed));
        EXPECT_TRUE(test::lit_like(f.at(*p), looks->color()));
        ++probed;
    }
    EXPECT_EQ(without_looks, 0) << "enemy heads without a Model";
    EXPECT_GE(probed, 1) << "no enemy of " << enemies << " can be seen from beside it";
    EXPECT_GE(probed * 2, enemies) << "only " << probed << " of " << enemies << " enemies seen";
}

INSTANTIATE_TEST_SUITE_P(OnePerEnvironment, EnemiesInSight, ::testing::Range(0, 5));

// The squad's barrel, seen from the squad's blind street, shows its red; set off (its own
// "Damage", as a shot delivers it), it is gone and a fireball shows where it stood.
TEST_F(GameScreens, ABarrelSetOffShowsItsFireball) {
    constexpr int kSquadMission = 6;
    open_mission(kSquadMission);
    const std::string barrel = "Levels/Level" + std::to_string(kSquadMission) + "/SquadBarrel";
    GameObject* body = rt_->find(barrel + "/Barrel");
    ASSERT_TRUE(body);
    const Vec3 at = body->transform().position();
    Camera* camera = rt_->module<Visuals>()->main_camera();
    ASSERT_TRUE(camera);
    std::vector<RaycastHit> hits;
    const Vec3 eye = at + Vec3(0, 1.7f, -9);
    const Model* red = model_of(*body);
    ASSERT_TRUE(red);
    const Vec3 middle = red->game_object().transform().position();
    ASSERT_TRUE(look_at_from(*camera, *rt_->module<Physics>(), eye, middle, *body, hits));
    const auto before = camera->world_to_screen(middle, kWidth, kHeight);
    ASSERT_TRUE(before);
    EXPECT_TRUE(test::lit_like(render("barrel_squad").at(*before), red->color()));

    rt_->send_message(*body, "Damage", Arg::of(1000.0f));
    frames(2);  // destroyed at the frame's end, the blast shown and started in the next
    EXPECT_FALSE(rt_->find(barrel + "/Barrel"));
    GameObject* fireball = rt_->find(barrel + "/Blast/Fireball");
    ASSERT_TRUE(fireball && fireball->active_in_hierarchy()) << "the blast does not show";
    const Model* looks = model_of(*fireball);
    ASSERT_TRUE(looks);
    const Vec3 centre = fireball->transform().position();
    look_at_from(*camera, *rt_->module<Physics>(), eye, centre, *fireball, hits);
    const auto p = camera->world_to_screen(centre, kWidth, kHeight);
    ASSERT_TRUE(p);
    const test::Frame f = render("barrel_blast");
    EXPECT_TRUE(test::lit_like(f.at(*p), looks->color()));
}

// The garage shows what the player picks: the paint on the body, the rim on the wheel the view
// looks at, and the sparkle that greets each change, where the runtime puts each of them.
TEST_F(GameScreens, TheGarageShowsThePaintTheRimAndTheSparkle) {
    open_garage();
    GameObject* body = rt_->find("Car/Body");
    GameObject* rim = rt_->find("Car/WheelFL/Rim");
    // The sparkle waits hidden until a change.
    ParticleBurst* burst = rt_->find_first<ParticleBurst>(true);
    ASSERT_TRUE(body && rim && burst);
    const Vec2 paint_at = on_screen(body->transform().position());
    const test::Frame plain = render("garage_plain");

    call("Customizer", "ChangeTex", 2);
    frames(40);  // past the sparkle
    const test::Frame painted = render("garage_painted");
    const test::Rgba before = plain.at(paint_at), after = painted.at(paint_at);
    EXPECT_GT(
        std::abs(before.r - after.r) + std::abs(before.g - after.g) + std::abs(before.b - after.b),
        60)
        << "the body shows " << after << " painted, " << before << " before";

    // The rim's picture is on the wheel away from the default view: fly to the rims first.
    GameObject* rims = rt_->find("Canvas/FocusRims");
    ASSERT_TRUE(rims);
    ASSERT_TRUE(ui_->tap(*rims));
    frames(180);
    const Vec2 rim_at = on_screen(rim->transform().position());
    const test::Frame first_rim = render("garage_rim_0");
    call("Car/WheelFL/Rim", "SelectWheelRim", 3);
    frames(2);
    const test::Frame rimmed = render("garage_rim");
    int rim_changed = 0;
    // Over the rim's face, where the spokes of one rim and the gaps of another lie.
    for (int dx = -45; dx <= 45; dx += 15)
        for (int dy = -45; dy <= 45; dy += 15) {
            const test::Rgba a = first_rim.at(rim_at + Vec2(dx, dy)),
                             b = rimmed.at(rim_at + Vec2(dx, dy));
            rim_changed += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 30;
        }
    EXPECT_GE(rim_changed, 6) << "the wheel shows the rim chosen";

    // A change under way: the burst's sparks are brighter than the same places once it is over
    // (but for those the car still hides).
    GameObject* done = rt_->find("Canvas/Done");
    ASSERT_TRUE(done);
    ASSERT_TRUE(ui_->tap(*done));
    frames(180);
    call("Customizer", "ChangeTex", 1);
    frames(18);  // out of the car's body, which hides the first few frames of it
    ASSERT_TRUE(burst->playing());
    const test::Frame sparkling = render("garage");
    std::vector<Vec2> sparks;
    for (const ParticleBurst::Spark& s : burst->sparks())
        sparks.push_back(on_screen(s.position));
    frames(60);
    ASSERT_FALSE(burst->playing());
    const test::Frame settled = render("garage_settled");
    int brighter = 0;
    for (Vec2 p : sparks) {
        const test::Rgba a = sparkling.at(p), b = settled.at(p);
        brighter += a.r + a.g + a.b > b.r + b.g + b.b + 60;
    }
    EXPECT_GE(brighter, static_cast<int>(sparks.size()) / 2) << "of " << sparks.size() << " sparks";
    expect_golden(sparkling, "garage");
}

// Each switch of the settings panel reads as on (a lit green track) or off (a grey one) and
// flips its face with a tap; each has its caption beside it.
TEST_F(GameScreens, TheSettingsSwitchesShowWhetherTheyAreOn) {
    open_menu();
    GameObject* open = rt_->find("Canvas/MainPenal/Settings");
    ASSERT_TRUE(open);
    ASSERT_TRUE(ui_->tap(*open));
    frames(60);  // the slide home
    const Color lit{40 / 255.0f, 168 / 255.0f, 72 / 255.0f, 1};
    const Color unlit{104 / 255.0f, 108 / 255.0f, 120 / 255.0f, 1};
    auto track = [&](const test::Frame& f, const Toggle& t) {
        // Halfway along, above the word: the track itself, clear of the knob at either end.
        const UiRect r = t.get_component<RectTransform>()->screen_rect();
        return f.at(Vec2(r.x + r.width * 0.5f, r.y + r.height * 0.8f));
    };
    std::vector<Toggle*> switches;
    for (const char* name : {"Ambient", "FPS", "Bloom", "Color", "Fog", "HeadBob"}) {
        GameObject* o = rt_->find(std::string("Canvas/SettingsPenal/") + name);
        ASSERT_TRUE(o) << name;
        switches.push_back(o->get_component<Toggle>());
        ASSERT_TRUE(switches.back()) << name;
        GameObject* caption = rt_->find(std::string("Canvas/SettingsPenal/") + name + "/Caption");
        ASSERT_TRUE(caption) << name;
        EXPECT_FALSE(caption->get_component<Text>()->text().empty()) << name;
    }
    const test::Frame before = render("settings");
    for (Toggle* t : switches)
        EXPECT_TRUE(test::close_to(track(before, *t), t->on() ? lit : unlit, 24))
            << t->game_object().name() << (t->on() ? " on" : " off");
    for (Toggle* t : switches)
        EXPECT_TRUE(ui_->tap(t->game_object())) << t->game_object().name();
    frames(2);
    const test::Frame after = render("settings_flipped");
    for (Toggle* t : switches)
        EXPECT_TRUE(test::close_to(track(after, *t), t->on() ? lit : unlit, 24))
            << t->game_object().name() << (t->on() ? " on" : " off");
}

}  // namespace
}  // namespace sortie
