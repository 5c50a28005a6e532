#!/usr/bin/env bash
# Runs every libFuzzer target of the loaders for a long time by hand and prints the executions of each.
#   scripts/fuzz.sh [seconds per target, default 3600] [target names...]
# Needs a build with clang's libFuzzer (build/, or $BUILD_DIR). Each target grows its own corpus in
# $FUZZ_DIR (default build/fuzz-corpus/<target>) from the seed folders; findings land there as crash-*/leak-*.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
dir="${BUILD_DIR:-build}"
secs="${1:-3600}"
shift || true
corpus_root="${FUZZ_DIR:-$dir/fuzz-corpus}"
cmake --build "$dir" --target fuzz_loaders fuzz_machine_file -j"${JOBS:-4}" >/dev/null
dir="$(cd "$dir" && pwd)"
mkdir -p "$corpus_root"
corpus_root="$(cd "$corpus_root" && pwd)"
declare -A seeds=(
  [machine_file]="tests/game/persistence/fixtures tests/game/persistence/fuzz/seeds"
  [png]="resources/Sprites"
  [script_input]="tests/fuzz/seeds/script_input"
  [level_data]="resources/Levels tests/fuzz/seeds/level_data"
  [localization_text]="resources/Language"
  [player_prefs]="tests/fuzz/seeds/player_prefs"
  [object_reader]="resources/Blocks resources/MapObjects resources/Scenes"
)
names=("$@")
if [[ ${#names[@]} -eq 0 ]]; then names=(machine_file png script_input level_data localization_text player_prefs object_reader); fi
failed=0
printf '%-20s %14s %8s  %s\n' target executions seconds result
for n in "${names[@]}"; do
  bin="$dir/bin/fuzz_$n"
  [[ -x "$bin" ]] || { echo "$bin is missing (no libFuzzer?)"; exit 1; }
  corpus="$corpus_root/$n"
  mkdir -p "$corpus"
  log="$corpus_root/$n.log"
  result=ok
  # shellcheck disable=SC2086
  (cd "$corpus" && "$bin" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      . $(for s in ${seeds[$n]}; do echo "$root/$s"; done)) >"$log" 2>&1 || { result="FINDING (see $log)"; failed=1; }
  runs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$' | tail -1 || true)
  printf '%-20s %14s %8s  %s\n' "$n" "${runs:-?}" "$secs" "$result"
done
exit $failed
