// A mission as the game plays it: loading an environment block with the mission scene on top,
// and one frame of the mission with the most enemies in play.

#include <benchmark/benchmark.h>

#include "bench/frame_bench.h"
#include "kits/shooter/enemy.h"
#include "missions/level_manager.h"
#include "missions/playercontroller.h"
#include "platform/modules/ui.h"
#include "shell/game_names.h"

namespace sortie {
namespace {

std::unique_ptr<Game> make_game(int mission) {
    auto g = bench::shipped_game();
    g->runtime().store().set_int(keys::SelectedLevel, mission);
    return g;
}

void BM_Mission_Load(benchmark::State& state) {
    const int mission = static_cast<int>(state.range(0));
    auto g = make_game(mission);
    Runtime& rt = g->runtime();
    for (auto _ : state) {
        rt.load_scene(names::environment_of(mission));
        rt.load_scene(names::kMissionScene, LoadMode::Additive);
        rt.apply_scene_requests_now();
        benchmark::DoNotOptimize(rt.find_scene(names::kMissionScene));
    }
}
BENCHMARK(BM_Mission_Load)->Arg(0)->Arg(19)->Unit(benchmark::kMillisecond);

void BM_Menu_Load(benchmark::State& state) {
    auto g = make_game(0);
    Runtime& rt = g->runtime();
    for (auto _ : state) {
        rt.load_scene(names::kMenuScene);
        rt.apply_scene_requests_now();
        benchmark::DoNotOptimize(rt.find_scene(names::kMenuScene));
    }
}
BENCHMARK(BM_Menu_Load)->Unit(benchmark::kMillisecond);

void BM_Mission_Frame(benchmark::State& state) {
    const int mission = static_cast<int>(state.range(0));
    auto g = make_game(mission);
    Runtime& rt = g->runtime();
    rt.load_scene(names::environment_of(mission));
    rt.load_scene(names::kMissionScene, LoadMode::Additive);
    rt.apply_scene_requests_now();
    // Past the introduction; close the instructions as the OK button would.
    bench::step_frames(rt, 240);
    Level_Manager::live(rt)->oktoMissionInstruction();
    if (state.range(1)) {
        // In the thick of it: the player stands among the enemies (and cannot die, so the
        // frame stays a fighting frame however long the benchmark runs).
        GameObject* player = rt.find("PlayerRoot/Player");
        auto* pc = player->get_component<playercontroller>();
        pc->hitpoints = pc->maxhitpoints = 1e9f;
        GameObject* enemy = rt.find("Levels/Level" + std::to_string(mission) + "/Enemy0");
        player->transform().set_position(enemy->transform().position() + Vec3(0, 0, 4));
    }
    bench::step_frames(rt, 120);
    bench::measure_frames(state, rt);
    int alert = 0;
    for (Enemy* e : rt.find_all<Enemy>())
        if (e->state() == EnemyState::Alert) ++alert;
    state.counters["enemies_alert"] = alert;
    state.counters["enemies"] = static_cast<double>(rt.find_all<Enemy>().size());
}
// Mission 18 has the most enemies (12) and no countdown to end it while the benchmark runs.
BENCHMARK(BM_Mission_Frame)->Args({18, 0})->Args({18, 1})->Args({0, 0});

}  // namespace
}  // namespace sortie
