#!/usr/bin/env bash
# Sets everything up, builds the game and runs its main job: the scene check, then mission 0
# played through the real scenes by its replay script.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
configure build -DCMAKE_BUILD_TYPE=Release
cmake --build build --target sortie >/dev/null
./build/sortie --help
./build/sortie scenes check
echo "playing mission 0 (tests/game/mission_00.drive):"
./build/sortie drive --fresh tests/game/mission_00.drive 2>/dev/null | paste -sd' ' | fold -w 100
./build/sortie drive --fresh tests/game/mission_00.drive 2>/dev/null | tail -1 | grep -q '^ok' &&
    echo "mission 0 won: reward paid, mission 1 open"
