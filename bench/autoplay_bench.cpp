// The bot's twenty-mission campaign on a fresh save, from launch: the speed in simulated seconds
// per wall second is the figure that matters for running campaigns in bulk.

#include <benchmark/benchmark.h>

#include <sstream>

#include "app/autoplay.h"
#include "game/game.h"

namespace sortie {
namespace {

void BM_Autoplay_Campaign(benchmark::State& state) {
    double simulated = 0, wall = 0;
    for (auto _ : state) {
        GameOptions go;
        go.scenes_dir = SORTIE_SCENES_DIR;
        go.seed = 7;
        std::vector<SceneProblem> problems;
        auto g = Game::create(std::move(go), problems);
        g->runtime().log().to_stderr(false);
        AutoplayOptions o;
        o.quiet = true;
        std::ostringstream out;
        const AutoplayResult r = run_autoplay(*g, o, out);
        simulated += r.simulated;
        wall += r.wall;
        benchmark::DoNotOptimize(r.missions.size());
    }
    state.counters["sim_s_per_wall_s"] = wall > 0 ? simulated / wall : 0;
}
BENCHMARK(BM_Autoplay_Campaign)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace sortie
