#!/bin/sh
# Sets up, builds and runs every test layer: the host's GoogleTest cases
# through CTest, the page rules under node, the page DOM in headless
# Chromium, and the whole program under Xvfb. Ends with one line
# "N passed, N failed".
set -u
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh

mkdir -p build/test-logs
passed=0
failed=0

# Host: one CTest test per GoogleTest case.
ctest --test-dir build --output-on-failure -j"$(nproc)" >build/test-logs/ctest.log 2>&1
tail -n 25 build/test-logs/ctest.log
summary=$(grep -E '^[0-9]+% tests passed' build/test-logs/ctest.log | tail -n 1)
if [ -n "$summary" ]; then
  total=$(echo "$summary" | sed -E 's/.* out of ([0-9]+).*/\1/')
  bad=$(echo "$summary" | sed -E 's/.* ([0-9]+) tests? failed.*/\1/')
  passed=$((passed + total - bad))
  failed=$((failed + bad))
else
  echo "test: CTest did not report a summary"
  failed=$((failed + 1))
fi

# The fuzz targets, built with clang and run a few seconds each on their
# corpora, so that one that no longer builds or now crashes is caught.
scripts/fuzz.sh >build/test-logs/fuzz.log 2>&1
tail -n 9 build/test-logs/fuzz.log
fuzz=$(grep -E '^[0-9]+ fuzz targets ran, [0-9]+ failed$' build/test-logs/fuzz.log | tail -n 1)
if [ -n "$fuzz" ]; then
  ran=$(echo "$fuzz" | awk '{print $1}')
  bad=$(echo "$fuzz" | awk '{print $5}')
  passed=$((passed + ran - bad))
  failed=$((failed + bad))
else
  echo "test: the fuzz targets did not build or run; see build/test-logs/fuzz.log"
  failed=$((failed + 1))
fi

# Pages and the whole program: node's TAP summary lines.
tap_layer() {
  name=$1
  shift
  log=build/test-logs/$name.tap
  "$@" >"$log" 2>&1
  rc=$?
  p=$(grep -E '^# pass [0-9]+' "$log" | tail -n 1 | awk '{print $3}')
  f=$(grep -E '^# fail [0-9]+' "$log" | tail -n 1 | awk '{print $3}')
  if [ -z "$p" ] || [ -z "$f" ]; then
    echo "test: $name did not report a summary (exit $rc); see $log"
    tail -n 20 "$log"
    failed=$((failed + 1))
    return
  fi
  if [ "$f" -ne 0 ] || [ "$rc" -ne 0 ]; then
    grep -E '^not ok|^# Subtest' "$log" | grep -B1 '^not ok' | head -n 40
  fi
  [ "$f" -eq 0 ] && [ "$rc" -ne 0 ] && f=1
  echo "$name: $p passed, $f failed"
  passed=$((passed + p))
  failed=$((failed + f))
}

has_script() { node -e "process.exit(require('./package.json').scripts['$1'] ? 0 : 1)"; }

for layer in test:unit test:dom test:e2e; do
  if has_script "$layer"; then
    case $layer in
      test:e2e)
        if [ -n "${DISPLAY:-}" ]; then
          tap_layer "${layer#test:}" npm run --silent "$layer"
        else
          tap_layer "${layer#test:}" xvfb-run -a -s "-screen 0 1600x1000x24" npm run --silent "$layer"
        fi
        ;;
      *) tap_layer "${layer#test:}" npm run --silent "$layer" ;;
    esac
  fi
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
