#!/bin/sh
# Importing the whole PowerPoint corpus (read, convert, write each deck with
# the source parts it keeps) beside "unzip -p" of every file, in the same run. Prints medians, their
# ratio and the import's peak memory; never fails on a slow figure.
set -eu
cd "$(dirname "$0")/.."
run=build/bench/import_corpus
[ -x "$run" ] || { echo "bench: build first (scripts/build.sh)"; exit 1; }
corpus=${OVRA_PPTX_CORPUS:-../shared/corpus/pptx}
[ -d "$corpus" ] || { echo "bench: no corpus at $corpus"; exit 1; }
runs=${OVRA_BENCH_RUNS:-7}
work=$(mktemp -d /tmp/ovra-bench-import-XXXXXX)
trap 'rm -rf "$work"' EXIT
# One generated slide at the whole hand-drawn path budget of a slide.
"$run" --write-budget-slide "$work/budget.pptx" || { echo "bench: could not write the budget slide"; exit 1; }
: >"$work/import"
: >"$work/unzip"
k=0
while [ $k -lt "$runs" ]; do
  "$run" "$corpus"/*.pptx "$work/budget.pptx" >>"$work/import"
  t0=$(date +%s%N)
  for f in "$corpus"/*.pptx "$work/budget.pptx"; do unzip -p "$f" >/dev/null; done
  t1=$(date +%s%N)
  echo $(((t1 - t0) / 1000000)) >>"$work/unzip"
  k=$((k + 1))
done
import_ms=$(awk '{print $2}' "$work/import" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
unzip_ms=$(sort -n "$work/unzip" | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
echo "corpus: $(ls "$corpus"/*.pptx | wc -l) files and one budget slide, $(awk 'NR==1 {print $4}' "$work/import") decks written," \
  "$(awk 'NR==1 {print $10}' "$work/import") of them keeping their source"
peak_kib=$(awk '{print $8}' "$work/import" | sort -n | tail -1)
echo "import (read, convert, write, store the source): ${import_ms} ms (median of $runs), peak memory $((peak_kib / 1024)) MiB"
echo "unzip -p of every file (floor): ${unzip_ms} ms (median of $runs)"
awk -v a="$import_ms" -v b="$unzip_ms" 'BEGIN { if (b > 0) printf "ratio: %.2f\n", a / b; else print "ratio: n/a" }'
