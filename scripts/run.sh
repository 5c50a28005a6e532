#!/usr/bin/env bash
# Installs what is missing, builds a release and starts the game. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
BUILD_DIR="${BUILD_DIR:-build-release}" ./scripts/build.sh Release
exec "${BUILD_DIR:-build-release}/bin/rigsmith" "$@"
