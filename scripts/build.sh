#!/bin/sh
# Configures and builds into build/: everything, or the targets named
# (`scripts/build.sh program`: the program and what it runs).
set -eu
cd "$(dirname "$0")/.."
[ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake -S . -B build >/dev/null
# OVRA_JOBS caps the compile jobs where the machine is shared.
ninja -C build ${OVRA_JOBS:+-j "$OVRA_JOBS"} "$@"
