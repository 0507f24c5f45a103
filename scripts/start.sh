#!/bin/sh
# Sets up, builds and starts OvraDeck. Until the window shell is part of the
# build, it shows the text dump of the sample deck.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
if [ -x build/ovradeck ]; then
  build/ovradeck --dump samples/welcome
fi
