#!/bin/sh
# Usage: bench/godot_peer/run.sh NODES  -- needs Debian's godot3-server.
cd "$(dirname "$0")" && exec godot3-server --path . --disable-vsync -s dispatch.gd --nodes="${1:-10000}"
