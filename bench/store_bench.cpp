// Latency of saved-data writes as the game sees them: each set_* commits on its own, on the real
// disk, and a frame can only afford the slowest of them.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "platform/store.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWrites = 2000;

fs::path fresh_dir(const char* what) {
    static int serial = 0;
    const fs::path dir =
        fs::temp_directory_path() / ("sortie_store_bench_" + std::string(what) + "_" +
                                     std::to_string(getpid()) + "_" + std::to_string(serial++));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::unique_ptr<sortie::Store> open_store(const fs::path& dir) {
    return sortie::open_file_store(dir / "save.db", [](const std::string& line) {
        std::fprintf(stderr, "store: %s\n", line.c_str());
    });
}

// A game writes a handful of keys over and over (coins, score, progress), not a new key each time.
std::vector<std::string> game_keys() {
    std::vector<std::string> keys;
    for (int i = 0; i < 32; ++i) {
        keys.push_back("player.stat." + std::to_string(i));
    }
    return keys;
}

void report_latencies(benchmark::State& state, std::vector<double>& us) {
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[us.size() * 99 / 100];
    state.counters["max_us"] = us.back();
}

void BM_SetIntLatency(benchmark::State& state) {
    const auto keys = game_keys();
    for (auto _ : state) {
        const fs::path dir = fresh_dir("set_int");
        auto store = open_store(dir);
        std::vector<double> us;
        us.reserve(kWrites);
        for (int i = 0; i < kWrites; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            store->set_int(keys[static_cast<size_t>(i) % keys.size()], i);
            const auto t1 = std::chrono::steady_clock::now();
            us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        }
        state.SetIterationTime(1e-6 * std::accumulate(us.begin(), us.end(), 0.0));
        report_latencies(state, us);
        store.reset();
        fs::remove_all(dir);
    }
    state.SetItemsProcessed(state.iterations() * kWrites);
}
BENCHMARK(BM_SetIntLatency)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The pause a scene load pays to fold the writes above back into the file.
void BM_CheckpointAfterWrites(benchmark::State& state) {
    const auto keys = game_keys();
    for (auto _ : state) {
        const fs::path dir = fresh_dir("checkpoint");
        auto store = open_store(dir);
        for (int i = 0; i < kWrites; ++i) {
            store->set_int(keys[static_cast<size_t>(i) % keys.size()], i);
        }
        const auto t0 = std::chrono::steady_clock::now();
        store->checkpoint();
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        store.reset();
        fs::remove_all(dir);
    }
}
BENCHMARK(BM_CheckpointAfterWrites)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_GetInt(benchmark::State& state) {
    const fs::path dir = fresh_dir("get_int");
    auto store = open_store(dir);
    const auto keys = game_keys();
    for (size_t i = 0; i < keys.size(); ++i) {
        store->set_int(keys[i], static_cast<int32_t>(i));
    }
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store->get_int(keys[i++ % keys.size()]));
    }
    store.reset();
    fs::remove_all(dir);
}
BENCHMARK(BM_GetInt);

}  // namespace
