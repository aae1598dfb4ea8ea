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

# setup_web DIR: what the web page's build and its tests need, beside the native build's:
# Debian's emscripten, chromium (the page tests' browser), node and npm, tcl (SQLite's
# amalgamation is made with it); SQLite's amalgamation in DIR/sqlite, made from Debian's source
# package; puppeteer-core, which drives chromium, in DIR/node (the project's own, not global).
setup_web() {
    local dir=$1 web_packages=(emscripten chromium tcl)
    # A node installed some other way (with its own npm) is used as it is.
    command -v node >/dev/null || web_packages+=(nodejs)
    command -v npm >/dev/null || web_packages+=(npm)
    install_missing "${web_packages[@]}"
    mkdir -p "$dir"
    web_sqlite "$dir"
    if [ ! -f "$dir/node/node_modules/puppeteer-core/package.json" ]; then
        echo "setup: installing puppeteer-core into $dir/node"
        mkdir -p "$dir/node"
        (cd "$dir/node" && npm install --no-audit --no-fund --silent puppeteer-core@24 >/dev/null)
    fi
}

# web_sqlite DIR: DIR/sqlite/sqlite3.c and sqlite3.h, from the source package of this Debian's
# own sqlite3 (the version its libsqlite3-dev has), fetched through apt with lists of our own so
# the machine's apt set-up is left as it is.
web_sqlite() {
    local dir=$1
    [ -f "$dir/sqlite/sqlite3.c" ] && return 0
    echo "setup: making SQLite's amalgamation in $dir/sqlite"
    local apt="$dir/apt"
    rm -rf "$apt" "$dir/sqlite-src"
    mkdir -p "$apt/parts" "$apt/lists/partial" "$apt/cache/archives/partial" "$dir/sqlite-src"
    # The machine's own Debian sources, as source-package sources.
    : >"$apt/sources.list"
    [ -f /etc/apt/sources.list ] && sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >>"$apt/sources.list"
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && sed 's/^Types:.*/Types: deb-src/' "$f" >"$apt/parts/$(basename "$f")"
    done
    for f in /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] && sed -n 's/^deb /deb-src /p' "$f" >"$apt/parts/$(basename "$f")"
    done
    local opts=(-o "Dir::Etc::SourceList=$PWD/$apt/sources.list" -o "Dir::Etc::SourceParts=$PWD/$apt/parts"
                -o "Dir::State::Lists=$PWD/$apt/lists" -o "Dir::Cache=$PWD/$apt/cache"
                -o APT::Sandbox::User=root -qq)
    apt-get "${opts[@]}" update >/dev/null
    (cd "$apt" && apt-get "${opts[@]}" source --download-only sqlite3 >/dev/null)
    local tarball
    tarball=$(ls "$apt"/sqlite3_*.orig.tar.* | grep -v -- '-www' | head -1)
    tar -xf "$tarball" -C "$dir/sqlite-src" --strip-components=1
    (cd "$dir/sqlite-src" && ./configure --disable-tcl >/dev/null && make sqlite3.c >/dev/null)
    mkdir -p "$dir/sqlite"
    cp "$dir/sqlite-src/sqlite3.c" "$dir/sqlite-src/sqlite3.h" "$dir/sqlite/"
    rm -rf "$dir/sqlite-src" "$apt"
}
