#!/bin/sh
# Every corpus chart part through the chart path, in charts per second,
# beside the pull reader alone walking the same texts in the same run.
# Prints figures; never fails on a slow one.
set -eu
cd "$(dirname "$0")/.."
run=build/bench/chart_parts
[ -x "$run" ] || { echo "bench: build first (scripts/build.sh)"; exit 1; }
corpus=${OVRA_PPTX_CORPUS:-../shared/corpus/pptx}
[ -d "$corpus" ] || { echo "bench: no corpus at $corpus"; exit 1; }
"$run" "$corpus"/*.pptx
