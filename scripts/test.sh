#!/usr/bin/env bash
# Sets everything up and runs every test: first that the generated scene data and replay scripts
# are what their generator writes and that every asset file is what the asset list names, then
# every test once plainly, the web page's build and tests, every test once under address and
# undefined-behaviour sanitizers, then the scene-loader and driver fuzzers for 60 s each.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
jobs=$(nproc)

# Regenerated in memory and compared with the files as they are: a hand edit of generated data,
# or a generator change whose output was not written, fails here. Nothing is written, so work in
# progress elsewhere is left alone.
python3 tools/scenegen.py --check
# Every picture and sound the asset list names is there, at its listed size and length.
python3 tools/make_assets.py --check

configure build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

# The game as a web page: the same sources built by emscripten, the page played in headless
# chromium, and every mission script under node, which must answer as the native build does.
JOBS=$jobs scripts/web.sh --build-only
ctest --test-dir build-web --output-on-failure -j"$jobs"

configure build-asan -DCMAKE_BUILD_TYPE=Debug -DSORTIE_SANITIZE=ON
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j"$jobs"
echo "all tests passed (plain and sanitized)"

scripts/fuzz.sh 60
echo "fuzzers found nothing"
