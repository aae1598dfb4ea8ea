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
#include <thread>
#include <vector>

#include "platform/core/store.h"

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
    state.counters["over_1ms"] =
        static_cast<double>(us.end() - std::upper_bound(us.begin(), us.end(), 1000.0));
}

// The slowest write is what a frame must afford. The long run passes the length at which the log
// is folded beside the game many times over, so the folds' effect on writes shows in max_us, and
// the log's size shows that it is folded at all.
void BM_SetIntLatency(benchmark::State& state) {
    const auto keys = game_keys();
    const int writes = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const fs::path dir = fresh_dir("set_int");
        const fs::path log = dir / "save.db-wal";
        auto store = open_store(dir);
        std::vector<double> us;
        us.reserve(static_cast<size_t>(writes));
        uintmax_t longest_log = 0;
        for (int i = 0; i < writes; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            store->set_int(keys[static_cast<size_t>(i) % keys.size()], i);
            const auto t1 = std::chrono::steady_clock::now();
            us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
            if (i % 256 == 0) {
                std::error_code ec;
                longest_log = std::max(longest_log, fs::file_size(log, ec));
            }
        }
        state.SetIterationTime(1e-6 * std::accumulate(us.begin(), us.end(), 0.0));
        report_latencies(state, us);
        state.counters["log_max_kb"] = static_cast<double>(longest_log) / 1024.0;
        store.reset();
        fs::remove_all(dir);
    }
    state.SetItemsProcessed(state.iterations() * writes);
}
BENCHMARK(BM_SetIntLatency)
    ->Arg(kWrites)
    ->Arg(40'000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Writes as a game makes them: a few a frame, then the rest of the frame (shortened here) in
// which the fold beside the game catches up, so no write has to fold the log itself.
void BM_SetIntLatencyPaced(benchmark::State& state) {
    const auto keys = game_keys();
    constexpr int kPerFrame = 10;
    constexpr int kFrames = 1000;
    for (auto _ : state) {
        const fs::path dir = fresh_dir("paced");
        const fs::path log = dir / "save.db-wal";
        auto store = open_store(dir);
        std::vector<double> us;
        uintmax_t longest_log = 0;
        for (int frame = 0; frame < kFrames; ++frame) {
            for (int i = 0; i < kPerFrame; ++i) {
                const int n = frame * kPerFrame + i;
                const auto t0 = std::chrono::steady_clock::now();
                store->set_int(keys[static_cast<size_t>(n) % keys.size()], n);
                const auto t1 = std::chrono::steady_clock::now();
                us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
            }
            std::error_code ec;
            longest_log = std::max(longest_log, fs::file_size(log, ec));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        state.SetIterationTime(1e-6 * std::accumulate(us.begin(), us.end(), 0.0));
        report_latencies(state, us);
        state.counters["log_max_kb"] = static_cast<double>(longest_log) / 1024.0;
        store.reset();
        fs::remove_all(dir);
    }
}
BENCHMARK(BM_SetIntLatencyPaced)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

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
