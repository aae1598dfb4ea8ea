#!/bin/sh
# One folder of bad scene data: `sortie scenes check FOLDER` must refuse it with exit 1 -- a
# report, not a crash -- and print every line of FOLDER/expected, whose file names are relative
# to the folder.
#   usage: check.sh SORTIE FOLDER [start]
# With `start` the game itself starts on the folder (`sortie drive --fresh`, script `boot`) and
# must refuse the same way.
set -u
sortie=$1
dir=$2
mode=${3:-check}
if [ "$mode" = start ]; then
    out=$(echo boot | "$sortie" drive --fresh --scenes "$dir" 2>&1)
else
    out=$("$sortie" scenes check "$dir" 2>&1)
fi
rc=$?
status=0
if [ "$rc" -ne 1 ]; then
    echo "exit status $rc, expected 1"
    status=1
fi
while IFS= read -r line; do
    [ -z "$line" ] && continue
    if ! printf '%s\n' "$out" | grep -Fxq -- "$dir/$line"; then
        echo "missing: $dir/$line"
        status=1
    fi
done < "$dir/expected"
if [ "$status" -ne 0 ]; then
    echo "--- output:"
    printf '%s\n' "$out" | head -50
fi
exit "$status"
