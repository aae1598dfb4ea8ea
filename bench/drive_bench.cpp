// The driver on the project's own start-up scene: creating the game up to its first command,
// and a script that waits 600 s of simulated time (36,000 frames).

#include <benchmark/benchmark.h>

#include <sstream>

#include "app/driver.h"
#include "app/script.h"
#include "bench/shipped_game.h"

namespace sortie {
namespace {

void BM_Drive_StartUp(benchmark::State& state) {
    for (auto _ : state) {
        auto g = bench::shipped_game();
        benchmark::DoNotOptimize(g.get());
    }
}
BENCHMARK(BM_Drive_StartUp)->Unit(benchmark::kMillisecond);

void BM_Drive_Wait600s(benchmark::State& state) {
    std::vector<Command> script;
    ScriptError err;
    parse_script("boot\nwait 600\n", script, err);
    for (auto _ : state) {
        auto g = bench::shipped_game();
        std::ostringstream out;
        run_script(*g, script, DriveOptions{}, out);
        benchmark::DoNotOptimize(out.str());
    }
}
BENCHMARK(BM_Drive_Wait600s)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sortie
