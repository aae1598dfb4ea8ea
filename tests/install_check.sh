#!/bin/sh
# Installs the build into a prefix of its own and runs the installed game from another folder:
# it must find the data installed beside it, never the source tree it was built from; a copy of
# the executable alone must refuse to start, saying where it looked, until SORTIE_DATA names the
# data.
#   usage: install_check.sh CMAKE BUILD_DIR WORK_DIR SOURCE_DIR
set -u
cmake=$1
build=$2
work=$3
src=$4
rm -rf "$work"
mkdir -p "$work/elsewhere" "$work/lone" || exit 1
work=$(cd "$work" && pwd -P)
prefix=$work/prefix
status=0
fail() {
    echo "FAIL: $*"
    status=1
}

"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; exit 1; }
for f in bin/sortie share/sortie/scenes/build.json share/sortie/scenes/assets.json; do
    [ -e "$prefix/$f" ] || fail "not installed: $f"
done
ls "$prefix/share/sortie/scenes/prefabs/"*.json >/dev/null 2>&1 || fail "no prefabs installed"
# Every picture and sound, beside the scenes where the asset list looks for them.
for f in "$src"/assets/sprites/*.png "$src"/assets/sounds/*.wav; do
    rel=${f#"$src"/}
    [ -f "$prefix/share/sortie/$rel" ] || fail "not installed: share/sortie/$rel"
done

cd "$work/elsewhere" || exit 1
# Neither variable may point the game anywhere: the data must be found from the executable.
unset SORTIE_SCENES
export SORTIE_DATA=

out=$("$prefix/bin/sortie" scenes check 2>&1) || fail "scenes check exit $?: $out"
case $out in
*"($prefix/share/sortie/scenes)"*) ;;
*) fail "scenes check did not use the installed data: $out" ;;
esac

printf 'boot\n' >one.drive
out=$("$prefix/bin/sortie" drive --fresh one.drive 2>&1) || fail "drive exit $?: $out"
[ "$out" = ok ] || fail "drive answered: $out"

cp "$prefix/bin/sortie" "$work/lone/sortie" || exit 1
for cmd in "scenes check" "drive --fresh one.drive"; do
    # shellcheck disable=SC2086
    out=$("$work/lone/sortie" $cmd 2>&1)
    rc=$?
    [ "$rc" -eq 1 ] || fail "a lone executable's $cmd: exit $rc, expected 1: $out"
    case $out in
    *"no game data found; looked in $work/share/sortie/scenes (installed beside the executable)"*) ;;
    *) fail "a lone executable's $cmd did not say where it looked: $out" ;;
    esac
done

out=$(SORTIE_DATA=$prefix/share/sortie "$work/lone/sortie" scenes check 2>&1) ||
    fail "scenes check with SORTIE_DATA: exit $?: $out"
case $out in
*"($prefix/share/sortie/scenes)"*) ;;
*) fail "SORTIE_DATA was not used: $out" ;;
esac

[ "$status" -eq 0 ] && rm -rf "$work"
exit "$status"
