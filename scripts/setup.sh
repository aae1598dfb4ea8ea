#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing, and configures
# the build tree. Quiet when everything is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++ cmake ninja-build pkg-config python3 libsqlite3-dev sqlite3 nlohmann-json3-dev libcli11-dev
          libglm-dev libgtest-dev libgmock-dev googletest libbenchmark-dev clang-format
          # stb_truetype reads the game's font
          libstb-dev
          # tools/make_assets.py draws the pictures with Pillow and letters them in DejaVu Sans
          python3-pil fonts-dejavu-core
          # the window: SDL2 and OpenGL ES (Mesa's software renderer where there is no GPU); an
          # X server without a screen for its tests; tools that look at pictures and sounds
          libsdl2-dev libgles-dev libgl1-mesa-dri xvfb imagemagick sox)

# install_missing PACKAGE...: installs those of the Debian packages that are not installed yet.
install_missing() {
    local missing=() p sudo=""
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -gt 0 ] || return 0
    echo "setup: installing ${missing[*]}"
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}
install_missing "${packages[@]}"

# configure BUILD_DIR [cmake options...]: configures once; later runs only rebuild.
configure() {
    local dir=$1
    shift
    if [ ! -f "$dir/build.ninja" ]; then
        cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    fi
}
