#!/usr/bin/env bash
# Builds the fuzz harnesses (clang's libFuzzer, with the address and undefined-behaviour
# sanitizers) in build-fuzz/ and runs each for SECONDS (default 60), seeded with the shipped
# scenes, prefabs and driver scripts: fuzz_scene (the scene loader, as `sortie scenes check`
# runs it) and fuzz_script (the driver's script language, run against the test scenes).
# Fails on a crash, a sanitizer or leak report, or an input slower than one second; the input
# that did it is kept in build-fuzz/found/ and the fuzzer's output in build-fuzz/NAME.log.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: scripts/fuzz.sh [SECONDS]" >&2
    exit 2
fi
source scripts/setup.sh
# Only the fuzz build needs clang and its runtime libraries (libFuzzer and the sanitizers),
# whose package carries clang's major version.
install_missing clang
install_missing "libclang-rt-$(clang -dumpversion | cut -d. -f1)-dev"

configure build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DSORTIE_FUZZ=ON -DSORTIE_BENCH=OFF
cmake --build build-fuzz -j"$(nproc)" --target fuzz_scene fuzz_script

# Seeds are copied fresh each run; what the fuzzer finds new stays in build-fuzz/corpus/.
seed() {
    local dir=build-fuzz/seeds/$1
    shift
    rm -rf "$dir"
    mkdir -p "$dir"
    local f
    for f in "$@"; do
        cp "$f" "$dir/${f//\//_}"  # named by its path: two build.json stay two seeds
    done
}
seed scene scenes/*.json scenes/prefabs/*.json tests/scenes/*.json
mapfile -t scripts < <(find tests -name '*.drive' | sort)
seed script "${scripts[@]}"
mkdir -p build-fuzz/found

failed=0
run() {
    local name=$1 seeds=$2 dict=$3
    mkdir -p "build-fuzz/corpus/$name"
    echo "fuzz: $name for ${seconds}s"
    if ! "build-fuzz/fuzz/$name" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 \
        -dict="$dict" -artifact_prefix="build-fuzz/found/$name-" -print_final_stats=1 \
        "build-fuzz/corpus/$name" "$seeds" >"build-fuzz/$name.log" 2>&1; then
        tail -n 40 "build-fuzz/$name.log"
        echo "fuzz: $name FAILED; input in build-fuzz/found/, output in build-fuzz/$name.log"
        failed=1
        return
    fi
    grep -E "^stat::number_of_executed_units" "build-fuzz/$name.log" | sed "s/^/fuzz: $name /"
}
run fuzz_scene build-fuzz/seeds/scene fuzz/scene.dict
run fuzz_script build-fuzz/seeds/script fuzz/script.dict
exit $failed
