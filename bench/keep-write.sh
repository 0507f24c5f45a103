#!/bin/sh
# The merge of a PowerPoint export with a deck's stored source (100
# generated slides, a third each written whole, spliced and new, 50 MB of
# pictures) beside "unzip -p" of both packages, in the same run. Prints
# medians, their ratio and the merge's peak memory beside the unpacked
# sizes of the two packages and the output; never fails on a slow figure.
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
done
merge_ms=$(awk '{print $1}' "$work/merge" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
unzip_ms=$(sort -n "$work/unzip" | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
awk 'NR==1 {printf "slides: %s whole, %s spliced, %s new\n", $15, $16, $17}' "$work/merge"
echo "merge (write_kept_pptx): ${merge_ms} ms (median of $runs)"
echo "unzip -p of both packages (floor): ${unzip_ms} ms (median of $runs)"
awk -v a="$merge_ms" -v b="$unzip_ms" 'BEGIN { if (b > 0) printf "ratio: %.2f (goal at most 3)\n", a / b; else print "ratio: n/a" }'
awk 'NR==1 {s=$5; e=$7; o=$9} {if ($13 > p) p=$13}
  END {sum=(s+e+o)/1048576; printf "peak memory: %d MiB beside %.0f MiB unpacked (stored %.0f, export %.0f, output %.0f): %.2f times (goal at most 2)\n",
       p/1024, sum, s/1048576, e/1048576, o/1048576, (p/1024)/sum}' "$work/merge"
