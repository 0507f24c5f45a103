#!/usr/bin/env bash
# Sets up, builds and starts the editor window.
#
#   scripts/start.sh [ovradeck arguments…]
#
# With a display, it runs ovradeck there until the window is closed. Without
# one it runs ovradeck under Xvfb, writes a screenshot of the window to the
# file it names (OVRA_SCREENSHOT, else build/ovradeck-window.png), closes the
# window and ends with the program's exit status.
#
# OVRA_BINARY runs another build of the window layer instead (the tests'
# probe, for one); then nothing is set up or built.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${OVRA_BUILD_DIR:-$here/build}"
binary="${OVRA_BINARY:-$build/ovradeck}"
shot="${OVRA_SCREENSHOT:-$build/ovradeck-window.png}"
delay="${OVRA_SCREENSHOT_DELAY:-0}"

if [[ -z "${OVRA_BINARY:-}" ]]; then
  "$here/scripts/setup.sh"
  "$here/scripts/build.sh" program
fi
if [[ ! -x "$binary" ]]; then
  echo "start: $binary is not built" >&2
  exit 1
fi

if [[ -n "${DISPLAY:-}" ]] && xdpyinfo >/dev/null 2>&1; then
  exec "$binary" "$@"
fi

if [[ ! -x "$build/ovra-xwindow" ]]; then
  ninja -C "$build" ovra-xwindow >/dev/null
fi

work="$(mktemp -d)"
xvfb_pid=""
app_pid=""
cleanup() {
  [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and tells us its number.
# -noreset: a server that resets as the last xdotool leaves hangs up on
# the program if it connects just then ("cannot open the display").
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [[ -s "$work/display" ]] && break
  sleep 0.05
done
if [[ ! -s "$work/display" ]]; then
  echo "start: Xvfb did not start: $(cat "$work/xvfb.log")" >&2
  exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")"
# No session bus under Xvfb: keep GTK from looking for one.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" NO_AT_BRIDGE=1 GTK_USE_PORTAL=0

# The window is made anew once the page has put its own caption in place
# (GTK needs a new system window for that), so the first window titled
# Deck is not the one to take: wait for the one without the system's frame,
# unless the settings keep the system's frame.
settings="${XDG_CONFIG_HOME:-$HOME/.config}/com.ovraoffice.deck/settings.json"
own_caption=1
if [[ -f "$settings" ]] && grep -Eq '"titlebar"[[:space:]]*:[[:space:]]*"system"' "$settings"; then
  own_caption=0
fi
captioned() {
  [[ "$own_caption" == 0 ]] && return 0
  # GTK marks a window that draws its own frame: decorations flag set, none asked for.
  xprop -id "$1" _MOTIF_WM_HINTS 2>/dev/null | grep -Eq '= 0x2, 0x0, 0x0'
}

"$binary" "$@" &
app_pid=$!
window=""
for _ in $(seq 600); do
  if ! kill -0 "$app_pid" 2>/dev/null; then
    wait "$app_pid" && status=0 || status=$?
    app_pid=""
    echo "start: ovradeck ended with status $status before showing its window" >&2
    [[ -s "$work/xvfb.log" ]] && echo "start: Xvfb said: $(cat "$work/xvfb.log")" >&2
    exit "$status"
  fi
  for candidate in $(xdotool search --onlyvisible --name '^Deck$' 2>/dev/null || true); do
    if captioned "$candidate" && "$build/ovra-xwindow" drawn "$candidate" 2>/dev/null; then
      window="$candidate"
      break
    fi
  done
  [[ -n "$window" ]] && break
  sleep 0.05
done
if [[ -z "$window" ]]; then
  echo "start: no window titled Deck was drawn" >&2
  exit 1
fi

# The window made anew first shows what the page painted before it put its
# caption in: wait for the caption row, then for the picture to hold still
# from one look to the next, so the start page is shown as it stays.
if [[ "$own_caption" == 1 ]]; then
  for _ in $(seq 600); do
    "$build/ovra-xwindow" caption "$window" 2>/dev/null && break
    sleep 0.05
  done
fi
"$build/ovra-xwindow" shot "$work/last.png" "$window" >/dev/null
for _ in $(seq 100); do
  "$build/ovra-xwindow" shot "$work/now.png" "$window" >/dev/null
  cmp -s "$work/now.png" "$work/last.png" && break
  mv "$work/now.png" "$work/last.png"
done

# Any extra time asked for, for what the page draws after its first frame.
if [[ "$delay" != 0 ]]; then sleep "$delay"; fi
mkdir -p "$(dirname "$shot")"
"$build/ovra-xwindow" shot "$shot" "$window" >/dev/null
echo "OvraDeck ran under Xvfb on $DISPLAY; screenshot of its window: $shot"

"$build/ovra-xwindow" close "$window"
wait "$app_pid" && status=0 || status=$?
app_pid=""
exit "$status"
