#!/bin/sh
# Sets up, builds and runs every test layer: the host's GoogleTest cases
# through CTest, the fuzz targets a few seconds each, the page rules under
# node, the page DOM in headless Chromium, and the whole program under Xvfb. Each layer's skips are
# counted apart from its passes and listed with their reasons; the last
# line is "N passed, N failed, N skipped".
#
# Checks that need the shared corpus (../shared beside the checkout) skip
# without it, or fail when CI=true. Logs go to build/test-logs/: each
# layer's output, and for the whole program each run's standard error and
# any core file.
set -u
cd "$(dirname "$0")/.."
scripts/setup.sh

passed=0
failed=0
skipped=0

if ! scripts/build.sh; then
  echo "test: the build failed"
  echo "0 passed, 1 failed, 0 skipped"
  exit 1
fi

rm -rf build/test-logs
mkdir -p build/test-logs

corpus=../shared/corpus/pptx
if [ ! -d "$corpus" ]; then
  case ${CI:-} in
    '' | false | 0) echo "test: no shared corpus at $(pwd)/$corpus: the checks that need it skip" ;;
    *) echo "test: no shared corpus at $(pwd)/$corpus: under CI the checks that need it fail" ;;
  esac
fi

# Adds one layer's counts ("P F S" and its lines, from scripts/test-count.js)
# and prints them.
count_layer() {
  name=$1
  report=$2
  set -- $(echo "$report" | head -n 1)
  echo "$name: $1 passed, $2 failed, $3 skipped"
  echo "$report" | tail -n +2 | sed 's/^/  /'
  passed=$((passed + $1))
  failed=$((failed + $2))
  skipped=$((skipped + $3))
}

# Host: one CTest test per GoogleTest case.
ctest --test-dir build --output-on-failure -j"$(nproc)" --output-junit "$(pwd)/build/test-logs/ctest.xml" \
  >build/test-logs/ctest.log 2>&1
rc=$?
report=$(node scripts/test-count.js ctest build/test-logs/ctest.xml)
if [ "$rc" -ne 0 ] && [ "$(echo "$report" | head -n 1 | cut -d' ' -f2)" = 0 ]; then
  report=$(printf '%s\nfailed: ctest ended with status %s; see build/test-logs/ctest.log' "$report" "$rc" |
    awk 'NR == 1 { $2 = $2 + 1 } { print }')
fi
count_layer host "$report"
if [ "$rc" -ne 0 ]; then echo "  (CTest's output: build/test-logs/ctest.log)"; fi

# The fuzz targets, built with clang and run a few seconds each on their
# corpora, so that one that no longer builds or now crashes is caught.
scripts/fuzz.sh >build/test-logs/fuzz.log 2>&1
fuzz=$(grep -E '^[0-9]+ fuzz targets ran, [0-9]+ failed$' build/test-logs/fuzz.log | tail -n 1)
if [ -n "$fuzz" ]; then
  ran=$(echo "$fuzz" | awk '{print $1}')
  bad=$(echo "$fuzz" | awk '{print $5}')
  report=$(echo "$((ran - bad)) $bad 0"; grep -E '^[a-z_]+: FAILED' build/test-logs/fuzz.log | sed 's/^/failed: /')
else
  report=$(printf '0 1 0\nfailed: the fuzz targets did not build or run; see build/test-logs/fuzz.log')
fi
count_layer fuzz "$report"

# Pages and the whole program: node's TAP with the skips named
# (tests/shared/tap-reporter.mjs).
tap_layer() {
  name=$1
  shift
  log=build/test-logs/$name.tap
  "$@" >"$log" 2>&1
  rc=$?
  report=$(node scripts/test-count.js tap "$log")
  # A layer that failed without a failing test (a file that would not
  # load, a runner that stopped) counts once.
  if [ "$rc" -ne 0 ] && [ "$(echo "$report" | head -n 1 | cut -d' ' -f2)" = 0 ]; then
    report=$(printf '%s\nfailed: the layer ended with status %s; see %s' "$report" "$rc" "$log" |
      awk 'NR == 1 { $2 = $2 + 1 } { print }')
  fi
  count_layer "$name" "$report"
  if [ "$rc" -ne 0 ]; then
    echo "  (its output: $log)"
    [ -d build/test-logs/$name ] && echo "  (each program's output, status and any core: build/test-logs/$name/)"
  fi
}

has_script() { node -e "process.exit(require('./package.json').scripts['$1'] ? 0 : 1)"; }

for layer in test:unit test:dom test:e2e; do
  if has_script "$layer"; then
    case $layer in
      test:e2e)
        if [ -n "${DISPLAY:-}" ]; then
          tap_layer "${layer#test:}" npm run --silent "$layer"
        else
          tap_layer "${layer#test:}" xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" npm run --silent "$layer"
        fi
        ;;
      *) tap_layer "${layer#test:}" npm run --silent "$layer" ;;
    esac
  fi
done

echo "$passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
