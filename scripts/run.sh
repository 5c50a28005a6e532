#!/usr/bin/env bash
# Installs what is missing, builds a release of the game and starts it. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
export BUILD_DIR="${BUILD_DIR:-build-release}"
./scripts/build.sh Release rigsmith resources
exec "$BUILD_DIR/bin/rigsmith" "$@"
