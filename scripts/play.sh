#!/usr/bin/env bash
# Sets everything up, builds the game and runs its main job: the bot plays the whole campaign
# from a fresh install, through the menus and all twenty missions.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
configure build -DCMAKE_BUILD_TYPE=Release
cmake --build build --target sortie >/dev/null
./build/sortie scenes check
./build/sortie autoplay --fresh --missions all --seed 7
