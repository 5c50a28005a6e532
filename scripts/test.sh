#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (unit, scenario, e2e).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
./scripts/build.sh RelWithDebInfo
cd "${BUILD_DIR:-build}"
ctest --output-on-failure -j"$(nproc)" "$@"
