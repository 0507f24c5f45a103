#!/bin/sh
# The host's two PowerPoint export passes (transitions, timings and fields;
# review comments) over a 50 MB package of 100 slides as the page hands it
# over, beside `zip` packing the same parts from a folder in the same run
# (the floor: every pass writes the whole package again). Prints every run,
# the medians, each pass's ratio to the floor and its peak memory; never
# fails on a slow figure.
set -eu
cd "$(dirname "$0")/.."
run=build/bench/pptx_passes
[ -x "$run" ] || { echo "bench: build first (scripts/build.sh)"; exit 1; }
command -v zip >/dev/null || { echo "bench: zip is missing (scripts/setup.sh)"; exit 1; }
runs=${OVRA_BENCH_RUNS:-5}
work=$(mktemp -d /tmp/ovra-bench-pptx-passes-XXXXXX)
trap 'rm -rf "$work"' EXIT
"$run" make "$work" || { echo "bench: could not write the package"; exit 1; }
echo "package: $(wc -c <"$work/export.pptx") bytes; load: $(cut -d' ' -f1-3 /proc/loadavg); runs: $runs"

median() { sort -n "$1" | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
: >"$work/zip"
for pass in transitions comments; do : >"$work/$pass"; : >"$work/$pass.mem"; done
k=0
while [ $k -lt "$runs" ]; do
  for pass in transitions comments; do
    line=$("$run" "$pass" "$work")
    echo "run $((k + 1)): $line"
    echo "$line" | awk '{print $1}' >>"$work/$pass"
    echo "$line" | awk '{print $(NF - 1)}' >>"$work/$pass.mem"
  done
  rm -f "$work/floor.zip"
  t0=$(date +%s%N)
  (cd "$work/parts" && zip -q -r -X ../floor.zip '[Content_Types].xml' _rels ppt)
  t1=$(date +%s%N)
  echo $(((t1 - t0) / 1000000)) >>"$work/zip"
  echo "run $((k + 1)): zip of the parts $(tail -n 1 "$work/zip") ms"
  k=$((k + 1))
done
floor=$(median "$work/zip")
echo "zip of the parts (floor): ${floor} ms (median of $runs)"
for pass in transitions comments; do
  ms=$(median "$work/$pass")
  kib=$(median "$work/$pass.mem")
  echo "$pass: ${ms} ms (median of $runs), peak $((kib / 1024)) MiB"
  awk -v a="$ms" -v b="$floor" -v p="$pass" 'BEGIN { if (b > 0) printf "%s ratio to the floor: %.2f (goal 1.5 or less)\n", p, a / b; else print p " ratio: n/a" }'
done
