#!/usr/bin/env bash
# Whole-process benchmark of start-up under Xvfb: the time from starting the
# program to the first frame of its page painted in its window, and the
# memory of the program with its web processes at that moment. The program
# loads its real main page with every library the page names. The floor is
# a bare GTK window whose WebKitGTK view loads one page from a custom scheme
# (ovra-startup-floor). A page counts as painted once a point of the window
# shows that page's own ground, which neither window has before its page
# draws. Runs the two in pairs, one after the other, and prints every pair,
# then the medians and their ratios; never fails on a slow figure.
#
# Measures build/ovradeck when it carries the window layer, else the probe
# (the same window layer with a test handler). OVRA_BENCH_RUNS sets the
# pairs (default 11).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
runs="${OVRA_BENCH_RUNS:-11}"
for t in ovra-startup-floor ovra-xwindow ovradeck-shell-probe; do
  [[ -x "$build/$t" ]] || { echo "bench: build first (scripts/build.sh)"; exit 1; }
done

work="$(mktemp -d /tmp/ovra-bench-startup-XXXXXX)"
xvfb_pid=""
trap '[[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"' EXIT
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" NO_AT_BRIDGE=1 GTK_USE_PORTAL=0
export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config"
mkdir -p "$HOME"

program="$build/ovradeck-shell-probe"
if [[ -x "$build/ovradeck" ]]; then
  said="$(DISPLAY= "$build/ovradeck" 2>&1 || true)"
  [[ "$said" == *"has no window shell"* ]] || program="$build/ovradeck"
fi

# Memory of a process and the web processes it started, in KiB: the
# proportional set size, so pages the processes share count once.
tree_pss() {
  local total=0 pid pss
  for pid in "$1" $(pgrep -P "$1" 2>/dev/null || true); do
    pss=$(awk '/^Pss:/ { print $2 }' "/proc/$pid/smaps_rollup" 2>/dev/null || echo 0)
    total=$((total + ${pss:-0}))
  done
  echo "$total"
}

# One run: "milliseconds KiB", or "fail". The page is painted once the
# point x, y of the window has the colour "r g b".
measure() {
  local binary=$1 title=$2 x=$3 y=$4 ground=$5 start pid window="" ms kib
  start=$(date +%s%N)
  "$binary" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 1000); do
    window="$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n1 || true)"
    [[ -n "$window" && "$("$build/ovra-xwindow" pixel "$window" "$x" "$y" 2>/dev/null)" == "$ground" ]] && break
    window=""
    sleep 0.01
  done
  ms=$((($(date +%s%N) - start) / 1000000))
  kib=$(tree_pss "$pid")
  [[ -n "$window" ]] && "$build/ovra-xwindow" close "$window" >/dev/null 2>&1 || true
  sleep 0.2
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if [[ -z "$window" ]]; then echo fail; else echo "$ms $kib"; fi
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "n/a"; else print v[int((NR + 1) / 2)] }'; }

echo "load before: $(uptime)"
: >"$work/floor"; : >"$work/program"
for k in $(seq "$runs"); do
  # The floor's ground (#f4f2ee) in its corner; the main page's light
  # ground (#f4f6fa) in the middle of the window.
  floor=$(measure "$build/ovra-startup-floor" Floor 8 8 "244 242 238")
  prog=$(measure "$program" Deck 640 360 "244 246 250")
  echo "$floor" >>"$work/floor"
  echo "$prog" >>"$work/program"
  printf '  pair %2d: floor %s, %s %s (ms KiB)\n' "$k" "$floor" "$(basename "$program")" "$prog"
done
echo "load after: $(uptime)"
grep -v fail "$work/floor" >"$work/floor.ok" || true
grep -v fail "$work/program" >"$work/program.ok" || true
floor_ms=$(cut -d' ' -f1 "$work/floor.ok" | median)
floor_kib=$(cut -d' ' -f2 "$work/floor.ok" | median)
prog_ms=$(cut -d' ' -f1 "$work/program.ok" | median)
prog_kib=$(cut -d' ' -f2 "$work/program.ok" | median)

echo "start-up to the first painted frame under Xvfb, median of $runs pairs"
printf '  %-34s %6s ms %8s MiB\n' "floor (ovra-startup-floor)" "$floor_ms" "$((floor_kib / 1024))"
printf '  %-34s %6s ms %8s MiB\n' "$(basename "$program")" "$prog_ms" "$((prog_kib / 1024))"
awk -v p="$prog_ms" -v f="$floor_ms" -v pm="$prog_kib" -v fm="$floor_kib" \
  'BEGIN { if (f > 0 && fm > 0) printf "  ratio to the floor: time %.2fx, memory %.2fx (goal: within 1.3x)\n", p / f, pm / fm }'
