#!/bin/sh
# Saving one edited slide of a 500 MB package deck of 500 slides (real JPEG
# and PNG pictures, one a slide), as the program saves it, beside the floor
# of `cp` of that package plus an fsync of the copy, in the same run. Each
# round opens a fresh copy of the package and saves five times: the first
# save copies from the package that was read, the others from the one the
# save before wrote. Prints every save, the package's size before and after
# (the written package should not be larger) and the peak memory; never
# fails on a slow figure. OVRA_BENCH_RUNS sets the rounds (default 3).
set -eu
cd "$(dirname "$0")/.."
for t in bench/deck_maker bench/package_save; do
  [ -x "build/$t" ] || { echo "bench: build first (scripts/build.sh)"; exit 1; }
done
rounds=${OVRA_BENCH_RUNS:-3}
work=$(mktemp -d "$PWD/build/bench-package-save-XXXXXX")
trap 'rm -rf "$work"' EXIT
build/bench/deck_maker "$work/made.ovdk" 500 500 mixed
echo "load before: $(uptime)"
k=1
while [ "$k" -le "$rounds" ]; do
  cp "$work/made.ovdk" "$work/deck.ovdk"
  echo "round $k"
  build/bench/package_save "$work/deck.ovdk" 5 | sed 's/^/  /'
  k=$((k + 1))
done
echo "load after: $(uptime)"
