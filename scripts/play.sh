#!/usr/bin/env bash
# Sets everything up, builds the game and runs its main job.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
configure build -DCMAKE_BUILD_TYPE=Release
cmake --build build --target sortie >/dev/null
./build/sortie --help
./build/sortie scenes check
