#!/usr/bin/env bash
# Whole-process benchmark of importing PowerPoint files that grow by ten:
# a chart of 1k, 10k and 100k points and a slide of 1k, 10k and 100k shapes,
# each brought in by a conversion job of the real program (host and page)
# under Xvfb. Prints, per file, the job's time and the peak memory of the
# whole process tree (proportional set size, sampled), the same file's
# "unzip -p" beside them, and the ratio of each figure to the one of the
# file ten times smaller. The import should grow with its input, so a ratio
# up to about 12 is linear; it never fails on a figure.
#
# OVRA_BENCH_RUNS sets the runs per file (default 3); every run is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
runs="${OVRA_BENCH_RUNS:-3}"
[[ -x "$build/ovradeck" ]] || { echo "bench: build first (scripts/build.sh)"; exit 1; }

work="$(mktemp -d /tmp/ovra-bench-growth-XXXXXX)"
xvfb_pid=""
trap '[[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"' EXIT
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" NO_AT_BRIDGE=1 GTK_USE_PORTAL=0
export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config"
export XDG_RUNTIME_DIR="$work"
mkdir -p "$HOME"

source bench/lib/tree-pss.sh

# One job: "milliseconds peak-KiB status".
convert() {
  local input=$1 n=$2 start pid peak ms status
  rm -f "$work/out-$n.ovdk" "$work/result-$n.json"
  printf '{"version":1,"input":"%s","output":"%s","from":"pptx","to":"ovdk","hidden_window":true,"overwrite":true}' \
    "$input" "$work/out-$n.ovdk" >"$work/job-$n.json"
  start=$(date +%s%N)
  "$build/ovradeck" --convert "$work/job-$n.json" --result "$work/result-$n.json" >/dev/null 2>"$work/stderr-$n" &
  pid=$!
  peak=$(tree_peak "$pid" 0.1)
  set +e
  wait "$pid"
  status=$?
  set -e
  ms=$((($(date +%s%N) - start) / 1000000))
  echo "$ms $peak $status"
}

unzip_ms() {
  local start
  start=$(date +%s%N)
  unzip -p "$1" >/dev/null
  echo $((($(date +%s%N) - start) / 1000000))
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "n/a"; else print v[int((NR + 1) / 2)] }'; }

echo "load: $(uptime)"
for kind in chart shapes; do
  prev_ms="" prev_kib=""
  for n in 1000 10000 100000; do
    file="$work/$kind-$n.pptx"
    node bench/lib/pptx-make.js "$file" "$kind" "$n"
    : >"$work/runs"
    : >"$work/unzip"
    for r in $(seq "$runs"); do
      line="$(convert "$file" "$kind-$n-$r")"
      echo "  $kind $n run $r: $line (ms, peak KiB, status)"
      echo "$line" >>"$work/runs"
      unzip_ms "$file" >>"$work/unzip"
    done
    ms=$(awk '{ print $1 }' "$work/runs" | median)
    kib=$(awk '{ print $2 }' "$work/runs" | median)
    floor=$(median <"$work/unzip")
    line="$kind $n ($(stat -c %s "$file") bytes): ${ms} ms, peak $((kib / 1024)) MiB; unzip -p ${floor} ms"
    if [[ -n "$prev_ms" ]]; then
      line="$line; per 10x: time $(awk -v a="$ms" -v b="$prev_ms" 'BEGIN { printf "%.1f", a / b }')x, memory $(awk -v a="$kib" -v b="$prev_kib" 'BEGIN { printf "%.1f", a / b }')x"
    fi
    echo "$line"
    prev_ms=$ms prev_kib=$kib
  done
done
