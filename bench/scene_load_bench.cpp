// One scene load as the game makes it: the frame that applies a replacing load of a shipped
// scene (the old copy unloaded, the new one built and woken) and nothing else. A frame that
// builds a scene is a frame like any other, so its cost is read against the frame budget.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/shipped_game.h"
#include "platform/core/scene.h"
#include "platform/core/scene_library.h"
#include "platform/core/store.h"
#include "shell/saved_keys.h"

namespace sortie {
namespace {

// The scene at the benchmark's build index, named in its label; null (the run skipped) if none.
const std::string* scene_of(benchmark::State& state, Game& g) {
    const std::string* name = g.scenes().scene_at(static_cast<int>(state.range(0)));
    if (name)
        state.SetLabel(*name);
    else
        state.SkipWithError("no scene at that build index");
    return name;
}

void BM_SceneLoad(benchmark::State& state) {
    auto g = bench::shipped_game();
    Runtime& rt = g->runtime();
    const std::string* name = scene_of(state, *g);
    if (!name) return;
    for (auto _ : state) {
        rt.load_scene(*name);
        rt.step(1 / 60.0f);
    }
}
BENCHMARK(BM_SceneLoad)->DenseRange(0, 15)->Unit(benchmark::kMicrosecond)->Iterations(60);

// The same load frame when the game hinted the load beforehand: the scene was built ahead in
// the frames before (outside the timing, with what the last load let go of), so the load frame
// unloads the old copy and wakes the staged one.
void BM_SceneLoadAhead(benchmark::State& state) {
    auto g = bench::shipped_game();
    Runtime& rt = g->runtime();
    const std::string* name = scene_of(state, *g);
    if (!name) return;
    for (auto _ : state) {
        state.PauseTiming();
        rt.build_ahead(*name);
        for (int i = 0; i < 60; ++i)
            rt.step(1 / 60.0f);
        state.ResumeTiming();
        rt.load_scene(*name);
        rt.step(1 / 60.0f);
    }
}
BENCHMARK(BM_SceneLoadAhead)->DenseRange(0, 15)->Unit(benchmark::kMicrosecond)->Iterations(60);

// The load frame of a mission's Next: one city and the mission scene let go, the next city and
// the mission scene, both built ahead during the panel, woken in their place. The cities
// alternate, so every timed frame is a real change of city. Arg 1: the caches are filled with
// other data first, as a mission's hundreds of frames of play leave them, so that the scenes let
// go of are read from memory.
void BM_NextMissionLoad(benchmark::State& state) {
    auto g = bench::shipped_game();
    Runtime& rt = g->runtime();
    // Missions 0 and 1, in the first two cities: the mission scene shows its level.
    const char* cities[] = {"Industrail", "Brazil"};
    auto select = [&rt](int mission) { rt.store().set_int(keys::SelectedLevel, mission); };
    select(0);
    rt.load_scene(cities[0], LoadMode::Single);
    rt.load_scene("GameScene", LoadMode::Additive);
    rt.step(1 / 60.0f);
    // Each city once before the timing: a scene's first build writes the plan it is built
    // ahead from.
    for (int m : {1, 0}) {
        select(m);
        rt.load_scene(cities[m], LoadMode::Single);
        rt.load_scene("GameScene", LoadMode::Additive);
        rt.step(1 / 60.0f);
    }
    std::vector<std::uint64_t> other(state.range(0) ? (64u << 20) / sizeof(std::uint64_t) : 0);
    std::uint64_t sum = 0;
    int next = 1;
    for (auto _ : state) {
        state.PauseTiming();
        rt.build_ahead(cities[next]);
        rt.build_ahead("GameScene");
        for (int i = 0; i < 120; ++i)
            rt.step(1 / 60.0f);
        for (std::size_t i = 0; i < other.size(); i += 8)
            sum += other[i]++;
        select(next);
        state.ResumeTiming();
        rt.load_scene(cities[next], LoadMode::Single);
        rt.load_scene("GameScene", LoadMode::Additive);
        rt.step(1 / 60.0f);
        next = 1 - next;
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_NextMissionLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(60);

// The scene loader's own share of a load: the objects built, not woken, then dropped outside
// the timing. The first build (which makes the plan) is left out.
void BM_SceneBuild(benchmark::State& state) {
    auto g = bench::shipped_game();
    Runtime& rt = g->runtime();
    const std::string* name = scene_of(state, *g);
    if (!name) return;
    auto build = [&] {
        auto scene = std::make_unique<Scene>();
        std::vector<SceneProblem> problems;
        g->scenes().build(rt, *name, *scene, problems);
        return scene;
    };
    auto drop = [&](Scene& scene) {
        const std::vector<GameObject*> roots = scene.roots();
        for (GameObject* r : roots)
            rt.destroy_immediate(*r);
        rt.step(1 / 60.0f);  // frees what was destroyed, so that the next build reuses it
    };
    drop(*build());
    for (auto _ : state) {
        std::unique_ptr<Scene> scene = build();
        state.PauseTiming();
        drop(*scene);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SceneBuild)->DenseRange(0, 15)->Unit(benchmark::kMicrosecond)->Iterations(60);

// The first load of a scene in a game: what a mission pays once, before any later load of the
// same scene can reuse what the first one found.
void BM_SceneFirstLoad(benchmark::State& state) {
    const int index = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto g = bench::shipped_game();
        const std::string* name = g->scenes().scene_at(index);
        if (!name) {
            state.SkipWithError("no scene at that build index");
            return;
        }
        state.SetLabel(*name);
        state.ResumeTiming();
        g->runtime().load_scene(*name);
        g->runtime().step(1 / 60.0f);
        state.PauseTiming();
        g.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SceneFirstLoad)->DenseRange(0, 15)->Unit(benchmark::kMicrosecond)->Iterations(20);

// Start-up: reading the scene library and making the runtime, as every game and test does.
void BM_GameCreate(benchmark::State& state) {
    for (auto _ : state) {
        auto g = bench::shipped_game();
        benchmark::DoNotOptimize(g.get());
        state.PauseTiming();
        g.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GameCreate)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace sortie
