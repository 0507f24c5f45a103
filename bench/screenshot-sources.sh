#!/bin/sh
# The screenshot picker's listing with 20 windows of another program open,
# on an Xvfb of its own under openbox, beside the floor of capturing the
# same screen and windows raw (see screenshot_sources.cpp). Never fails on
# a slow figure.
set -eu
cd "$(dirname "$0")/.."
rounds=${1:-9}
bench=build/bench/screenshot_sources
windows=build/host/screenshot/ovra-test-windows
[ -x "$bench" ] && [ -x "$windows" ] || { echo "bench: build first (scripts/build.sh)"; exit 1; }
work=$(mktemp -d /tmp/ovra-bench-shots-XXXXXX)
fifo=$work/fd
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$fifo" 2>/dev/null &
xpid=$!
read -r number <"$fifo"
export DISPLAY=":$number"
HOME=$work openbox >/dev/null 2>&1 &
wpid=$!
trap 'kill $wpid $xpid 2>/dev/null; rm -rf "$work"' EXIT
# Openbox takes windows once it says so on the root window.
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do sleep 0.05; done
set --
i=1
while [ $i -le 20 ]; do
  set -- "$@" "Window $i:400x300:$((i * 12)),80,160"
  i=$((i + 1))
done
# The windows stay until this script's end closes their input.
mkfifo "$work/in" "$work/ready"
exec 5<>"$work/in"
"$windows" "$@" <"$work/in" >"$work/ready" 5>&- &
read -r _ <"$work/ready"
"$bench" "$rounds"
