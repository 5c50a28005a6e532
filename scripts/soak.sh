#!/usr/bin/env bash
# Random play on the sandbox and every level, headless: 30 simulated minutes each (or $1 minutes), under the
# sanitizer build when it exists (build-sanitize/, or $BUILD_DIR), else the plain build. Prints each run's peak
# memory and whether it stayed flat; fails on a crash, a sanitizer report or (plain build) growing memory.
set -euo pipefail
cd "$(dirname "$0")/.."
minutes="${1:-30}"
dir="${BUILD_DIR:-}"
if [[ -z "$dir" ]]; then
  if [[ -x build-sanitize/bin/rigsmith ]]; then dir=build-sanitize; else dir=build; fi
fi
flat=()
if grep -q 'RIGSMITH_SANITIZE:BOOL=ON' "$dir/CMakeCache.txt" 2>/dev/null; then
  source tools/sanitizers/env.sh
  # The sanitizer's quarantine of freed memory grows for most of a run, so its resident size says nothing of
  # the game's: this run looks for crashes and reports, BUILD_DIR=build for memory.
  flat=(--no-flat-check)
  echo "sanitizer build: memory is printed, not checked (BUILD_DIR=build $0 checks it)"
fi
cmake --build "$dir" --target rigsmith -j"${JOBS:-4}" >/dev/null
levels=$(ls resources/Levels | sed -n 's/^Level_\([0-9]*\)\.json$/\1/p' | sort -n | paste -sd, -)
exec python3 tools/soak/soak.py --bin "$dir/bin/rigsmith" --minutes "$minutes" --runs "sandbox,$levels" "${flat[@]}" "${@:2}"
