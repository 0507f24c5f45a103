#!/usr/bin/env bash
# Memory and time of importing a big PowerPoint file, beside LibreOffice
# converting the same file to PDF in the same run. The file is generated:
# 300 slides, each with a title, a line of text, a 3 x 3 table and a
# picture of its own of about 1 MB (about 71.5 MB packed). Our figure is a
# conversion job pptx -> ovdk of the real program (host and page, hidden
# window) under Xvfb; LibreOffice's is "soffice --headless --convert-to
# pdf" with a profile of its own. Both are the peak of the whole process
# tree (proportional set sizes summed, sampled every 200 ms) and the time
# from start to end. Runs alternate, every run is printed, then the
# medians and the ratios to LibreOffice; the goal is a peak at most
# LibreOffice's. It never fails on a figure.
#
# OVRA_BENCH_RUNS sets the runs of each (default 3); OVRA_BENCH_SLIDES the
# slides (300).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
runs="${OVRA_BENCH_RUNS:-3}"
slides="${OVRA_BENCH_SLIDES:-300}"
[[ -x "$build/ovradeck" ]] || { echo "bench: build first (scripts/build.sh)"; exit 1; }
command -v soffice >/dev/null || { echo "bench: LibreOffice is not installed (scripts/setup.sh installs it)"; exit 1; }

work="$(mktemp -d /tmp/ovra-bench-import-deck-XXXXXX)"
xvfb_pid=""
trap '[[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"' EXIT
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" NO_AT_BRIDGE=1 GTK_USE_PORTAL=0

source bench/lib/tree-pss.sh

# Runs the command given, in its own process group, to its end: "ms peak-KiB status".
measure() {
  local start pid peak status
  start=$(date +%s%N)
  setsid "$@" >"$work/last.log" 2>&1 &
  pid=$!
  peak=$(tree_peak "$pid" 0.2)
  set +e
  wait "$pid"
  status=$?
  set -e
  echo "$((($(date +%s%N) - start) / 1000000)) $peak $status"
}

ours() {
  local n=$1
  rm -rf "$work/ours-$n" && mkdir -p "$work/ours-$n/home"
  printf '{"version":1,"input":"%s","output":"%s","from":"pptx","to":"ovdk","hidden_window":true,"overwrite":true}' \
    "$work/deck.pptx" "$work/ours-$n/deck.ovdk" >"$work/ours-$n/job.json"
  measure env HOME="$work/ours-$n/home" XDG_CONFIG_HOME="$work/ours-$n/home/config" \
    XDG_DATA_HOME="$work/ours-$n/home/data" XDG_CACHE_HOME="$work/ours-$n/home/cache" \
    "$build/ovradeck" --convert "$work/ours-$n/job.json" --result "$work/ours-$n/result.json"
  grep -q '^{"ok":true' "$work/ours-$n/result.json" || echo "  (our job $n did not write ok: $(cat "$work/ours-$n/result.json" 2>/dev/null))" >&2
  rm -rf "$work/ours-$n"
}

theirs() {
  local n=$1
  rm -rf "$work/lo-$n" && mkdir -p "$work/lo-$n"
  measure soffice "-env:UserInstallation=file://$work/lo-$n/profile" --headless --norestore \
    --convert-to pdf --outdir "$work/lo-$n" "$work/deck.pptx"
  [[ -s "$work/lo-$n/deck.pdf" ]] || echo "  (LibreOffice run $n wrote no PDF)" >&2
  rm -rf "$work/lo-$n"
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "n/a"; else print v[int((NR + 1) / 2)] }'; }
every() { tr '\n' ' ' | sed 's/ $//'; }

node bench/lib/pptx-make.js "$work/deck.pptx" deck "$slides"
echo "file: $slides slides, $(stat -c %s "$work/deck.pptx") bytes; load: $(uptime | sed 's/.*load average: //')"
: >"$work/ours" && : >"$work/theirs"
for r in $(seq "$runs"); do
  line="$(ours "$r")"
  echo "  import run $r: $line (ms, peak KiB, status)"
  echo "$line" >>"$work/ours"
  line="$(theirs "$r")"
  echo "  LibreOffice run $r: $line (ms, peak KiB, status)"
  echo "$line" >>"$work/theirs"
done
mib() { awk '{ printf "%d ", $1 / 1024 }' | sed 's/ $//'; }
ours_ms=$(awk '{ print $1 }' "$work/ours" | median)
ours_kib=$(awk '{ print $2 }' "$work/ours" | median)
lo_ms=$(awk '{ print $1 }' "$work/theirs" | median)
lo_kib=$(awk '{ print $2 }' "$work/theirs" | median)
echo "import (pptx -> ovdk, whole process tree): peak $((ours_kib / 1024)) MiB (median of $runs; runs: $(awk '{ print $2 }' "$work/ours" | mib)), ${ours_ms} ms (runs: $(awk '{ print $1 }' "$work/ours" | every))"
echo "LibreOffice (pptx -> pdf, whole process tree): peak $((lo_kib / 1024)) MiB (runs: $(awk '{ print $2 }' "$work/theirs" | mib)), ${lo_ms} ms (runs: $(awk '{ print $1 }' "$work/theirs" | every))"
echo "ratio to LibreOffice: peak $(awk -v a="$ours_kib" -v b="$lo_kib" 'BEGIN { printf "%.2f", a / b }') (goal <= 1), time $(awk -v a="$ours_ms" -v b="$lo_ms" 'BEGIN { printf "%.2f", a / b }'); per run: $(paste "$work/ours" "$work/theirs" | awk '{ printf "%.2f ", $2 / $5 }' | sed 's/ $//')"
echo "load at end: $(uptime | sed 's/.*load average: //')"
