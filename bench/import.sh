#!/bin/sh
# Importing the whole PowerPoint corpus (read, convert, write each deck with
# the source parts it keeps, all files in one process) beside "unzip -p" of
# every file, in the same run.
# The floor is one "unzip -p" process per file (65 with the budget slide),
# which mostly measures process start; beside it, one "unzip -p" process
# reading every file. Prints every run, the medians, the ratio to each floor
# and the import's peak memory; never fails on a slow figure.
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
# Every file in one folder, so that one unzip can be given them all.
mkdir "$work/all"
for f in "$corpus"/*.pptx; do ln -s "$(cd "$(dirname "$f")" && pwd)/$(basename "$f")" "$work/all/"; done
ln -s "$work/budget.pptx" "$work/all/zz-budget.pptx"
files=$(ls "$work/all" | wc -l)

ms() { echo $((($(date +%s%N) - $1) / 1000000)); }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

: >"$work/import"
: >"$work/unzip-each"
: >"$work/unzip-once"
k=0
while [ $k -lt "$runs" ]; do
  "$run" "$work"/all/*.pptx >>"$work/import"
  t0=$(date +%s%N)
  for f in "$work"/all/*.pptx; do unzip -p "$f" >/dev/null; done
  ms "$t0" >>"$work/unzip-each"
  t0=$(date +%s%N)
  # unzip expands the quoted pattern itself: every archive in one process.
  unzip -p "$work/all/*.pptx" >/dev/null 2>&1
  ms "$t0" >>"$work/unzip-once"
  k=$((k + 1))
done
import_ms=$(awk '{print $2}' "$work/import" | median)
each_ms=$(median <"$work/unzip-each")
once_ms=$(median <"$work/unzip-once")
every() { tr '\n' ' ' | sed 's/ $//'; }
echo "corpus: $((files - 1)) files and one budget slide, $(awk 'NR==1 {print $4}' "$work/import") decks written, $(awk 'NR==1 {print $10}' "$work/import") of them keeping their source; load: $(uptime | sed 's/.*load average: //')"
peak_kib=$(awk '{print $8}' "$work/import" | sort -n | tail -1)
echo "import (read, convert, write, store the source), every file in one process: ${import_ms} ms (median of $runs; runs: $(awk '{print $2}' "$work/import" | every)), peak memory $((peak_kib / 1024)) MiB"
echo "floor: unzip -p, one process per file ($files processes): ${each_ms} ms (median of $runs; runs: $(every <"$work/unzip-each"))"
echo "       unzip -p, one process for every file: ${once_ms} ms (median of $runs; runs: $(every <"$work/unzip-once"))"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "n/a" }'; }
echo "ratio to $files unzip -p processes: $(ratio "$import_ms" "$each_ms"); to one unzip -p of every file: $(ratio "$import_ms" "$once_ms")"
