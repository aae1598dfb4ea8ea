#!/bin/sh
# Includes point down the layers only: the platform's core includes nothing above it, its modules
# nothing but the core, the kits nothing of the game; the front ends (front/) nothing but the
# platform; and only the composition root (main/) knows the front ends. Prints each include that
# points the wrong way.
cd "$(dirname "$0")/.." || exit 2
status=0
check() {  # check FOLDER PATTERN-OF-FORBIDDEN-INCLUDES
    found=$(grep -rnE "#include \"($2)" "$1" --include='*.h' --include='*.cpp' | grep -v '_test\.cpp:' )
    if [ -n "$found" ]; then
        echo "$1 includes a layer it must not:"
        echo "$found"
        status=1
    fi
}
game='shell/|missions/|menu/|garage/|ads/|ui/|game/|app/'
above='front/|main/'
check platform/core "platform/modules/|kits/|$game|$above"
check platform/modules "kits/|$game|$above"
check kits "$game|$above"
for dir in shell missions menu garage ads ui game app; do
    [ -d "$dir" ] && check "$dir" "$above"
done
[ -d front ] && check front "kits/|$game|main/"
[ $status -eq 0 ] && echo "layers ok"
exit $status
