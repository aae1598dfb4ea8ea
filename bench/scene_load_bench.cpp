// One scene load as the game makes it: the frame that applies a replacing load of a shipped
// scene (the old copy unloaded, the new one built and woken) and nothing else. A frame that
// builds a scene is a frame like any other, so its cost is read against the frame budget.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/shipped_game.h"
#include "platform/core/scene_library.h"

namespace sortie {
namespace {

void BM_SceneLoad(benchmark::State& state) {
    auto g = bench::shipped_game();
    Runtime& rt = g->runtime();
    const std::string* name = g->scenes().scene_at(static_cast<int>(state.range(0)));
    if (!name) {
        state.SkipWithError("no scene at that build index");
        return;
    }
    state.SetLabel(*name);
    for (auto _ : state) {
        rt.load_scene(*name);
        rt.step(1 / 60.0f);
    }
}
BENCHMARK(BM_SceneLoad)->DenseRange(0, 15)->Unit(benchmark::kMicrosecond)->Iterations(60);

}  // namespace
}  // namespace sortie
