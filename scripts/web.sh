#!/usr/bin/env bash
# Builds the game as a web page into build-web/ and serves it from this machine.
#   scripts/web.sh                    build, then serve on http://127.0.0.1:8080/
#   scripts/web.sh --build-only       build only (build-web/index.html and what it loads)
#   scripts/web.sh --address ADDR     serve on another address of this machine, e.g. the one a
#                                     phone on the same network reaches (--address 0.0.0.0: all)
#   scripts/web.sh --port N           serve on port N
set -euo pipefail
cd "$(dirname "$0")/.."
build_only=0
address=127.0.0.1
port=8080
while [ $# -gt 0 ]; do
    case $1 in
        --build-only) build_only=1 ;;
        --address) address=${2:?--address needs an address}; shift ;;
        --port) port=${2:?--port needs a number}; shift ;;
        -h|--help) sed -n '2,8s/^# \{0,1\}//p' "$0"; exit 0 ;;
        *) echo "web.sh: unknown option $1 (--build-only, --address ADDR, --port N)" >&2; exit 2 ;;
    esac
    shift
done
case $port in ''|*[!0-9]*) echo "web.sh: --port takes a number, not $port" >&2; exit 2 ;; esac

source scripts/setup.sh
setup_web build-web/deps
if [ ! -f build-web/build.ninja ]; then
    launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DSORTIE_SQLITE_DIR="$PWD/build-web/deps/sqlite" "${launcher[@]}" >/dev/null
fi
NODE_PATH=/usr/share/nodejs cmake --build build-web -j"${JOBS:-$(nproc)}"
[ $build_only -eq 1 ] && exit 0

shown=$address
if [ "$address" = 0.0.0.0 ]; then
    shown=$(hostname -I 2>/dev/null | cut -d' ' -f1)
    shown=${shown:-$address}
fi
echo "open http://$shown:$port/"
exec python3 -m http.server "$port" --bind "$address" --directory build-web
