#!/usr/bin/env bash
# Whole-process benchmark of opening big decks under Xvfb. The program
# opens generated packages of 50, 500 and 2,000 slides (about 50 MB of JPEG
# pictures each, one picture a slide) from the command line, beside the
# same program opening a 1-slide deck in the same run. Per open:
#   first  the time from starting the program to slide 1 painted on the
#          canvas (a point of the canvas shows slide 1's own ground);
#   list   the time to the slide list complete (every row is built in one
#          step, so the thumbnail of slide 1 showing its ground means the
#          list is there and drawn where it is seen);
#   web    the web process's peak memory (VmHWM) at that point.
# Then conversion jobs ovdk -> odsl of the same decks (hidden window), from
# start to the end of the process, with the peak of the web process.
# Goals: first slide at 2,000 slides within 1.5x the 1-slide deck; web peak
# at 2,000 slides within 2x the 50-slide deck; the 2,000-slide conversion
# within 3x the 1-slide one. Prints every run and the medians; never fails
# on a slow figure. OVRA_BENCH_RUNS sets the runs (default 5).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
runs="${OVRA_BENCH_RUNS:-5}"
for t in ovradeck ovra-xwindow bench/deck_maker; do
  [[ -x "$build/$t" ]] || { echo "bench: build first (scripts/build.sh)"; exit 1; }
done

work="$(mktemp -d /tmp/ovra-bench-open-XXXXXX)"
xvfb_pid=""
trap '[[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"' EXIT
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" NO_AT_BRIDGE=1 GTK_USE_PORTAL=0

sizes=(1 50 500 2000)
for n in "${sizes[@]}"; do
  mb=50
  [[ $n == 1 ]] && mb=0.05
  "$build/bench/deck_maker" "$work/deck-$n.ovdk" "$n" "$mb" jpeg >/dev/null
done

# Each run gets folders of its own, so no settings, recent list or web
# storage of one run reaches the next.
fresh_home() {
  rm -rf "$work/home"
  export HOME="$work/home/h" XDG_DATA_HOME="$work/home/data" XDG_CACHE_HOME="$work/home/cache" \
    XDG_CONFIG_HOME="$work/home/config"
  mkdir -p "$HOME"
}

# The largest peak (VmHWM, KiB) among the web processes of a program.
web_peak() {
  local top=0 pid kib
  for pid in $(pgrep -P "$1" -f WebKitWebProcess 2>/dev/null || true); do
    kib=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo 0)
    ((${kib:-0} > top)) && top=$kib
  done
  echo "$top"
}

ms_since() { echo $((($(date +%s%N) - $1) / 1000000)); }

# Ends a program and waits for its web processes too, which go on writing
# their caches for a moment after the program is gone.
gone() {
  local k alive
  for _ in $(seq 250); do
    alive=""
    for k in "$@"; do kill -0 "$k" 2>/dev/null && alive=1; done
    [[ -z "$alive" ]] && return
    sleep 0.02
  done
}
stop_tree() {
  local kids
  kids=$(pgrep -P "$1" 2>/dev/null || true)
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
  # shellcheck disable=SC2086
  gone $kids
}

# One open: "first-ms list-ms web-KiB", or "fail". The window is the
# program's own; the canvas point and the first thumbnail are where the
# editor draws them in a fresh 1280x720 window.
open_once() {
  local deck=$1 start pid window="" first="" list="" kib canvas thumb
  fresh_home
  start=$(date +%s%N)
  "$build/ovradeck" "$deck" >/dev/null 2>&1 &
  pid=$!
  while (($(ms_since "$start") < 180000)); do
    [[ -z "$window" ]] && window="$(xdotool search --onlyvisible --pid "$pid" --name '^Deck' 2>/dev/null | head -n1 || true)"
    if [[ -n "$window" ]]; then
      canvas="$("$build/ovra-xwindow" pixel "$window" 600 300 2>/dev/null || true)"
      thumb="$("$build/ovra-xwindow" pixel "$window" 60 200 2>/dev/null || true)"
      # The window is made again when the page's own title bar replaces
      # the system's, so an id that reads nothing is looked up again.
      [[ -z "$canvas" ]] && window=""
      [[ -z "$first" && "$canvas" == "184 50 42" ]] && first=$(ms_since "$start")
      [[ -z "$list" && "$thumb" == "184 50 42" ]] && list=$(ms_since "$start")
      [[ -n "$first" && -n "$list" ]] && break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.01
  done
  kib=$(web_peak "$pid")
  stop_tree "$pid"
  if [[ -z "$first" || -z "$list" ]]; then echo fail; else echo "$first $list $kib"; fi
}

# One conversion ovdk -> odsl: "ms web-KiB", or "fail".
convert_once() {
  local deck=$1 start pid ms top=0 kib status k
  fresh_home
  rm -f "$work/out.odsl" "$work/result.json"
  printf '{"version":1,"hidden_window":true,"overwrite":true,"input":"%s","output":"%s","from":"ovdk","to":"odsl"}' \
    "$deck" "$work/out.odsl" >"$work/job.json"
  start=$(date +%s%N)
  "$build/ovradeck" --convert "$work/job.json" --result "$work/result.json" >/dev/null 2>&1 &
  pid=$!
  # The web process's peak is read while it lives: the job ends the program.
  local kids=""
  while kill -0 "$pid" 2>/dev/null; do
    (($(ms_since "$start") > 300000)) && kill "$pid"
    for k in $(pgrep -P "$pid" 2>/dev/null || true); do [[ " $kids " == *" $k "* ]] || kids="$kids $k"; done
    kib=$(web_peak "$pid")
    ((kib > top)) && top=$kib
    sleep 0.02
  done
  status=0
  wait "$pid" 2>/dev/null || status=$?
  ms=$(ms_since "$start")
  # shellcheck disable=SC2086
  gone $kids
  if [[ $status -ne 0 ]] || ! grep -q '"ok":true' "$work/result.json" 2>/dev/null; then echo fail; else echo "$ms $top"; fi
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "n/a"; else print v[int((NR + 1) / 2)] }'; }

echo "load before: $(uptime)"
for n in "${sizes[@]}"; do : >"$work/open-$n"; : >"$work/convert-$n"; done
for r in $(seq "$runs"); do
  for n in "${sizes[@]}"; do
    got=$(open_once "$work/deck-$n.ovdk")
    echo "$got" >>"$work/open-$n"
    printf 'run %d  open %5d slides: %s\n' "$r" "$n" "$got"
  done
  for n in "${sizes[@]}"; do
    got=$(convert_once "$work/deck-$n.ovdk")
    echo "$got" >>"$work/convert-$n"
    printf 'run %d  convert %5d slides: %s\n' "$r" "$n" "$got"
  done
done
echo "load after: $(uptime)"

col() { grep -v fail "$1" | cut -d' ' -f"$2" | median; }
echo
echo "opening from the command line, median of $runs runs (ms to slide 1 painted, ms to the list complete, web process peak MiB)"
for n in "${sizes[@]}"; do
  kib=$(col "$work/open-$n" 3)
  printf '  %5d slides %6s ms %6s ms %6s MiB\n' "$n" "$(col "$work/open-$n" 1)" "$(col "$work/open-$n" 2)" \
    "$([[ $kib == n/a ]] && echo n/a || echo $((kib / 1024)))"
done
echo "conversion ovdk -> odsl, median of $runs runs (ms to the end of the job, web process peak MiB)"
for n in "${sizes[@]}"; do
  kib=$(col "$work/convert-$n" 2)
  printf '  %5d slides %6s ms %6s MiB\n' "$n" "$(col "$work/convert-$n" 1)" "$([[ $kib == n/a ]] && echo n/a || echo $((kib / 1024)))"
done
awk -v f1="$(col "$work/open-1" 1)" -v f2k="$(col "$work/open-2000" 1)" \
  -v m50="$(col "$work/open-50" 3)" -v m2k="$(col "$work/open-2000" 3)" \
  -v c1="$(col "$work/convert-1" 1)" -v c2k="$(col "$work/convert-2000" 1)" 'BEGIN {
    if (f1 > 0) printf "  first slide, 2,000 slides over 1 slide: %.2fx (goal: within 1.5x)\n", f2k / f1
    if (m50 > 0) printf "  web peak, 2,000 slides over 50 slides: %.2fx (goal: within 2x)\n", m2k / m50
    if (c1 > 0) printf "  conversion, 2,000 slides over 1 slide: %.2fx (goal: within 3x)\n", c2k / c1
  }'
