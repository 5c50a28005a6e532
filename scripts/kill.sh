#!/usr/bin/env bash
# Kills a child that saves machines and commits progress and preferences, at random moments, a thousand times
# (or $1) and checks after every kill that no machine file tore and the store holds every commit.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${BUILD_DIR:-build}"
cmake --build "$dir" --target test_game_persistence_kills -j"${JOBS:-4}" >/dev/null
RIGSMITH_KILLS="${1:-1000}" "$dir/bin/test_game_persistence_kills" --gtest_filter='KillDuringWrites.*'
