// A fire fight with every effect running: the busiest mission's twelve enemies lined up down the
// street from the player, who holds the minigun's trigger and turns between the nearest enemy
// standing and a wall. Every frame has shots, muzzle flashes, tracers, wall marks from a full
// pool, hit and kill marks, enemies flinching, alerted, firing back (heard from their side, the
// direction of each hit shown on the HUD), falling and fading out one after another, the
// low-health edges dark and the loops playing; a front end's poll of what can be heard is part
// of each frame. One minute of it is measured; once the fight has settled, no frame may touch
// the heap.

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/alloc_counter.h"
#include "game/game.h"
#include "kits/shooter/enemy.h"
#include "kits/shooter/shot_effects.h"
#include "kits/weapons/weapon_kit.h"
#include "missions/level_manager.h"
#include "missions/playercontroller.h"
#include "platform/core/test_support.h"
#include "platform/modules/audio.h"
#include "platform/modules/input.h"
#include "shell/game_names.h"

namespace sortie {
namespace {

constexpr int kMission = 18;  // the most enemies
constexpr float kFrame = 1 / 60.0f;
constexpr int kSettle = 300;     // frames before the measured minute: pools and lists fill
constexpr int kMeasured = 3600;  // one minute
// The player turns from its target to the wall and back this often (frames).
constexpr int kTurnEvery = 20;

struct FireFight {
    std::unique_ptr<Game> game;
    Runtime* rt = nullptr;
    GameObject* player = nullptr;
    GameObject* wall = nullptr;
    LookScript* look = nullptr;
    std::vector<Voice> heard;
    std::vector<Ref<Enemy>> enemies;
    std::vector<Ref<GameObject>> bodies;
    long long frame = 0;

    FireFight() {
        GameOptions go;
        go.scenes_dir = SORTIE_SCENES_DIR;
        std::vector<SceneProblem> problems;
        game = Game::create(std::move(go), problems);
        rt = &game->runtime();
        rt->log().to_stderr(false);
        rt->store().set_int(keys::SelectedLevel, kMission);
        rt->store().set_int("Gun5Purchased", 1);
        rt->store().set_int("SelectedGun", 5);
        rt->load_scene(names::environment_of(kMission));
        rt->load_scene(names::kMissionScene, LoadMode::Additive);
        rt->apply_scene_requests_now();
        for (int i = 0; i < 240; ++i)
            rt->step(kFrame);
        Level_Manager::live(*rt)->oktoMissionInstruction();
        player = rt->find("PlayerRoot/Player");
        look = player->get_component<LookScript>();
        // Hurt badly but never dying: the edges stay dark and the fight goes on.
        auto* pc = player->get_component<playercontroller>();
        pc->maxhitpoints = 1e9f;
        pc->hitpoints = 2e8f;
        pc->regen = 0;
        line_up();
        wall = rt->find("Environment/Building_1_1_00");
        if (!wall) wall = rt->find("Environment/Wall0");
        heard.reserve(128);
        rt->module<Input>()->press_button("Fire1");
    }

    // Down the first enemy's street, two abreast, each tougher than the one before, so that they
    // fall one after another through the minute.
    void line_up() {
        GameObject* first = rt->find("Levels/Level" + std::to_string(kMission) + "/Enemy0");
        const Vec3 at = first->transform().position();
        player->transform().set_position(at + Vec3(0, 0.05f, 6));
        int k = 0;
        for (Enemy* e : rt->find_all<Enemy>()) {
            e->transform().set_position(at + Vec3(k % 2 ? 0.8f : -0.8f, 0, -1.5f * (k / 2)));
            test::field<float>(*e, "health") = 300.0f + 350.0f * static_cast<float>(k);
            enemies.emplace_back(e);
            Transform* body = e->transform().find("Body");
            bodies.emplace_back(body ? &body->game_object() : nullptr);
            ++k;
        }
    }

    // The first enemy still standing, by its body (where the shots go).
    GameObject* target() const {
        for (std::size_t i = 0; i < enemies.size(); ++i)
            if (Enemy* e = enemies[i].get(); e && !e->dead()) return bodies[i].get();
        return nullptr;
    }

    void step() {
        if (frame % kTurnEvery == 0 && look) {
            GameObject* body = (frame / kTurnEvery) % 2 == 1 ? nullptr : target();
            look->LookAt(body ? body : wall);
        }
        rt->step(kFrame);
        rt->module<Audio>()->audible(heard);
        ++frame;
    }

    int count(bool (*pick)(const Enemy&)) const {
        int n = 0;
        for (const Ref<Enemy>& e : enemies)
            n += e && pick(*e);
        return n;
    }
};

void BM_FireFight_Minute(benchmark::State& state) {
    long long allocations = 0, allocating = 0;
    int most_alert = 0, fell = 0;
    std::size_t most_voices = 0, most_marks = 0;
    double wall_us = 0;
    for (auto _ : state) {
        FireFight f;
        for (int i = 0; i < kSettle; ++i)
            f.step();
        ShotEffects* fx = f.rt->find_first<ShotEffects>();
        const int standing = f.count([](const Enemy& e) { return !e.dead(); });
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kMeasured; ++i) {
            const long long at = bench::g_allocations.load();
            f.step();
            const long long n = bench::g_allocations.load() - at;
            allocations += n;
            allocating += n > 0;
            most_alert = std::max(
                most_alert, f.count([](const Enemy& e) { return e.state() == EnemyState::Alert; }));
            most_voices = std::max(most_voices, f.heard.size());
            if (fx) most_marks = std::max(most_marks, fx->marks_shown());
        }
        wall_us +=
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count();
        fell = standing - f.count([](const Enemy& e) { return !e.dead(); });
    }
    const double frames = static_cast<double>(kMeasured) * static_cast<double>(state.iterations());
    state.counters["us/frame"] = wall_us / frames;
    state.counters["allocs/frame"] = static_cast<double>(allocations) / frames;
    state.counters["allocating_frames"] = static_cast<double>(allocating);
    state.counters["most_alert"] = most_alert;
    state.counters["fell_in_the_minute"] = fell;
    state.counters["most_voices"] = static_cast<double>(most_voices);
    state.counters["most_marks"] = static_cast<double>(most_marks);
}
BENCHMARK(BM_FireFight_Minute)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace sortie
