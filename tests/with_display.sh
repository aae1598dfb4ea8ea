#!/bin/sh
# Runs a command under an X server of its own (Xvfb, 1280x720), so window tests run the same on
# a desktop, over ssh and in CI. The server ends with the command; its exit is the command's.
#   tests/with_display.sh COMMAND [ARGS...]
command -v Xvfb >/dev/null 2>&1 || { echo "with_display: Xvfb is not installed (scripts/setup.sh installs it)" >&2; exit 1; }
dir=$(mktemp -d) || exit 1
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$dir"' EXIT INT TERM
# Xvfb picks a free display number itself and writes it to the pipe once it is ready.
mkfifo "$dir/ready"
Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>"$dir/ready" >"$dir/log" 2>&1 &
server=$!
read -r display <"$dir/ready"
if [ -z "$display" ]; then
    echo "with_display: Xvfb did not start:" >&2
    cat "$dir/log" >&2
    exit 1
fi
unset WAYLAND_DISPLAY
DISPLAY=":$display" SDL_VIDEODRIVER=x11 "$@"
status=$?
exit $status
