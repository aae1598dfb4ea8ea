#!/usr/bin/env bash
# Sets everything up, builds the game and plays it: in a window when a display is there, else
# the bot plays the whole campaign from a fresh install, through the menus and all twenty
# missions. Arguments go to `sortie play` (e.g. --fresh, --size 1920x1080, --fullscreen).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
configure build -DCMAKE_BUILD_TYPE=Release
cmake --build build --target sortie >/dev/null
./build/sortie scenes check
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec ./build/sortie play "$@"
fi
./build/sortie autoplay --fresh --missions all --seed 7
echo
echo "No display here (neither DISPLAY nor WAYLAND_DISPLAY is set), so the bot played."
echo "To play yourself, run scripts/play.sh on a desktop, or ./build/sortie play from a terminal"
echo "in one; to watch the bot in a window: ./build/sortie autoplay --watch --fresh"
