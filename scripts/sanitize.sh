#!/usr/bin/env bash
# Builds the sanitizer build (AddressSanitizer, UndefinedBehaviorSanitizer, LeakSanitizer at exit) into
# build-sanitize/ (or $BUILD_DIR) and runs the suite under it. Further arguments go to ctest (e.g. -L unit).
# JOBS sets the parallelism (default: every core); CXX picks the compiler (default: the one CMake finds);
# TARGETS names the build targets (default: everything; CI builds tests_unit tests_scenario); EXTRA_CMAKE_ARGS adds
# configure options (e.g. -DRIGSMITH_BULLET_PREFIX=DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
dir="${BUILD_DIR:-build-sanitize}"
jobs="${JOBS:-$(nproc)}"
args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DRIGSMITH_SANITIZE=ON -DRIGSMITH_BENCH=OFF)
if command -v ccache >/dev/null; then args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
if [[ -n "${CXX:-}" ]]; then args+=(-DCMAKE_CXX_COMPILER="$CXX"); fi
for a in ${EXTRA_CMAKE_ARGS:-}; do args+=("$a"); done
cmake -S . -B "$dir" "${args[@]}" >/dev/null
targets=()
for t in ${TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$dir" -j"$jobs" "${targets[@]}"
source "$root/tools/sanitizers/env.sh"
cd "$dir"
ctest --output-on-failure -j"$jobs" "$@"
