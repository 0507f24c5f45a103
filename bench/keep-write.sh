#!/bin/sh
# The merge of a PowerPoint export with a deck's stored source (100
# generated slides, a third each written whole, spliced and new, 50 MB of
# pictures) beside "unzip -p" of both packages, in the same run. Prints
# every run with the load, the medians, their ratio, the range of the
# ratios and the merge's peak memory beside the unpacked sizes of the two
# packages and the output; never fails on a slow figure.
set -eu
cd "$(dirname "$0")/.."
run=build/bench/keep_write
[ -x "$run" ] || { echo "bench: build first (scripts/build.sh)"; exit 1; }
runs=${OVRA_BENCH_RUNS:-7}
work=$(mktemp -d /tmp/ovra-bench-keep-XXXXXX)
trap 'rm -rf "$work"' EXIT
"$run" make "$work" || { echo "bench: could not write the packages"; exit 1; }
: >"$work/merge"
: >"$work/unzip"
k=0
while [ $k -lt "$runs" ]; do
  "$run" run "$work" >>"$work/merge"
  t0=$(date +%s%N)
  unzip -p "$work/stored.pptx" >/dev/null
  unzip -p "$work/export.pptx" >/dev/null
  t1=$(date +%s%N)
  echo $(((t1 - t0) / 1000000)) >>"$work/unzip"
  k=$((k + 1))
  awk -v k=$k -v u="$(tail -n 1 "$work/unzip")" -v load="$(cut -d' ' -f1-3 /proc/loadavg)" 'END {
    printf "run %d: merge %.0f ms, unzip -p of both %d ms, ratio %.2f; load %s\n", k, $1, u, (u > 0 ? $1 / u : 0), load }' "$work/merge"
done
merge_ms=$(awk '{print $1}' "$work/merge" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
unzip_ms=$(sort -n "$work/unzip" | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
awk 'NR==1 {printf "slides: %s whole, %s spliced, %s new\n", $15, $16, $17}' "$work/merge"
echo "merge (write_kept_pptx): ${merge_ms} ms (median of $runs)"
echo "unzip -p of both packages (floor): ${unzip_ms} ms (median of $runs)"
awk -v a="$merge_ms" -v b="$unzip_ms" 'BEGIN { if (b > 0) printf "ratio of the medians: %.2f (goal at most 3 in every run)\n", a / b; else print "ratio: n/a" }'
paste -d' ' "$work/merge" "$work/unzip" | awk '{ r = $NF > 0 ? $1 / $NF : 0; if (NR == 1 || r < lo) lo = r; if (NR == 1 || r > hi) hi = r }
  END { printf "ratio per run: %.2f to %.2f\n", lo, hi }'
awk 'NR==1 {s=$5; e=$7; o=$9} {if ($13 > p) p=$13}
  END {sum=(s+e+o)/1048576; printf "peak memory: %d MiB beside %.0f MiB unpacked (stored %.0f, export %.0f, output %.0f): %.2f times (goal at most 2)\n",
       p/1024, sum, s/1048576, e/1048576, o/1048576, (p/1024)/sum}' "$work/merge"
