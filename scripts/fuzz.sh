#!/bin/sh
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each for
# a few seconds on its corpus, so that a target that no longer builds, or an
# input that now crashes one, is caught. Prints one line per target and ends
# with "N fuzz targets ran, N failed"; the exit status is 1 when any failed.
#   OVRA_FUZZ_SECONDS  seconds each target runs (default 5)
#   OVRA_PPTX_CORPUS   the real PowerPoint files (default ../shared/corpus/pptx
#                      beside the main checkout)
# Kept inputs and crashes go to build-fuzz/found/<target>/, never into the
# committed corpora.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${OVRA_FUZZ_SECONDS:-5}
out=build-fuzz

if [ -z "${OVRA_PPTX_CORPUS:-}" ]; then
  common=$(git rev-parse --path-format=absolute --git-common-dir 2>/dev/null || echo "$root/.git")
  OVRA_PPTX_CORPUS=$(dirname "$(dirname "$common")")/shared/corpus/pptx
fi

if [ ! -f "$out/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOVRA_FUZZ=ON >/dev/null
fi
cmake -S . -B "$out" -DOVRA_FUZZ=ON >/dev/null

# target, then its corpus folders
targets="zip_end_fuzz:host/ovra-container/tests/fixtures/zip_end
props_fuzz:host/ovra-container/tests/fixtures/props
bounded_fuzz:host/ovra-container/tests/fixtures/bounded
cfb_fuzz:host/ovra-embed/tests/fixtures/cfb
json_fuzz:host/ovra-json/tests/fixtures/json
xml_fuzz:host/ovra-xml/tests/fixtures/xml
slide_fuzz:host/pptx_import/tests/fixtures/slides"

names=$(echo "$targets" | cut -d: -f1)
# shellcheck disable=SC2086
if ! ninja -C "$out" ${OVRA_JOBS:+-j "$OVRA_JOBS"} $names >"$out/build.log" 2>&1; then
  tail -n 30 "$out/build.log"
  echo "0 fuzz targets ran, the fuzz build failed"
  exit 1
fi

# The slide fuzzer also starts from every slide of the real files.
slides="$out/seed/slides"
rm -rf "$slides"
mkdir -p "$slides"
if [ -d "$OVRA_PPTX_CORPUS" ]; then
  for f in "$OVRA_PPTX_CORPUS"/*.pptx; do
    [ -f "$f" ] || continue
    base=$(basename "$f" .pptx)
    for part in $(unzip -Z1 "$f" 'ppt/slides/slide*.xml' 2>/dev/null); do
      unzip -p "$f" "$part" >"$slides/$base-$(basename "$part")"
    done
  done
else
  echo "slide_fuzz: no real files at $OVRA_PPTX_CORPUS, starting from the committed slides only"
fi

ran=0
failed=0
for row in $targets; do
  name=${row%%:*}
  seed=${row#*:}
  found="$out/found/$name"
  rm -rf "$found"
  mkdir -p "$found/corpus"
  extra=""
  [ "$name" = slide_fuzz ] && extra=$slides
  log="$found/log.txt"
  bin=$(find "$out" -type f -name "$name" -perm -u+x | head -n 1)
  # The first folder is the one libFuzzer adds to; the corpora are read only.
  # shellcheck disable=SC2086
  if "$bin" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -artifact_prefix="$found/" \
      "$found/corpus" "$root/$seed" $extra >"$log" 2>&1; then
    runs=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$log" | tail -n 1)
    echo "$name: ${runs:-?} runs in ${seconds} s, no failure"
  else
    failed=$((failed + 1))
    echo "$name: FAILED (see $log)"
    grep -E 'ERROR|SUMMARY|==[0-9]+==' "$log" | head -n 5
  fi
  ran=$((ran + 1))
done
echo "$ran fuzz targets ran, $failed failed"
[ "$failed" -eq 0 ]
