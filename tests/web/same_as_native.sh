#!/bin/sh
# Runs one driver script with the native executable and with the one built for node, and
# passes when both print the same lines (standard output and the log) and exit alike.
#   same_as_native.sh NATIVE_SORTIE NODE_SORTIE_JS SCENES_DIR SCRIPT
native=$1 web=$2 scenes=$3 script=$4
if [ ! -x "$native" ]; then
    echo "fail: no native executable at $native to compare with (build the native tree first)"
    exit 1
fi
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
"$native" drive --fresh --scenes "$scenes" "$script" >"$dir/native.out" 2>"$dir/native.err"
native_rc=$?
NODE_PATH=/usr/share/nodejs node --no-experimental-fetch "$web" drive --fresh --scenes "$scenes" "$script" \
    >"$dir/web.out" 2>"$dir/web.err"
web_rc=$?
status=0
if [ "$native_rc" != "$web_rc" ]; then
    echo "fail: exit $web_rc under node, $native_rc natively"
    status=1
fi
for stream in out err; do
    if ! diff -u "$dir/native.$stream" "$dir/web.$stream" >"$dir/diff"; then
        echo "fail: standard $stream differs (- native, + node):"
        head -40 "$dir/diff"
        status=1
    fi
done
[ $status -eq 0 ] && echo "same: $(wc -l <"$dir/native.out") lines, exit $native_rc"
exit $status
