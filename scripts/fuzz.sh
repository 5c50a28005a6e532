#!/usr/bin/env bash
# Runs every libFuzzer target of the loaders for a long time by hand and prints the executions of each.
#   scripts/fuzz.sh [seconds per target, default 3600] [target names...]
# Needs a build with clang's libFuzzer (build/, or $BUILD_DIR). Each target grows its own corpus in
# $FUZZ_DIR (default build/fuzz-corpus/<target>) from the seed folders; findings land there as crash-*/leak-*.
# RUNS=10000000 stops a target at that many executions (before its seconds are up); PARALLEL=n runs n targets
# at once (default 1: the machine may be shared); WORKERS=n runs n processes of each target on its one corpus
# (each takes up what the others found), and RUNS is then shared among them.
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
limit=()
if [[ -n "${RUNS:-}" ]]; then limit=(-runs="$RUNS"); fi
for n in "${names[@]}"; do
  [[ -x "$dir/bin/fuzz_$n" ]] || { echo "$dir/bin/fuzz_$n is missing (no libFuzzer?)"; exit 1; }
done
# One target: its corpus, a log per worker, and a line of figures (the executions of all its workers).
fuzz_one() {
  local n="$1" corpus="$corpus_root/$1" result=ok runs=0 w r workers="${WORKERS:-1}" each=()
  mkdir -p "$corpus"
  if [[ -n "${RUNS:-}" ]]; then each=(-runs=$(( (RUNS + workers - 1) / workers ))); fi
  for (( w = 0; w < workers; w++ )); do
    # shellcheck disable=SC2046,SC2086
    (cd "$corpus" && exec "$dir/bin/fuzz_$n" -max_total_time="$secs" "${each[@]}" -seed=$(( w + 1 )) -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 . $(for s in ${seeds[$n]}; do echo "$root/$s"; done)) \
      >"$corpus_root/$n.$w.log" 2>&1 &
  done
  for (( w = 0; w < workers; w++ )); do wait -n || result="FINDING (see $corpus_root/$n.*.log)"; done
  for (( w = 0; w < workers; w++ )); do
    r=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$corpus_root/$n.$w.log" | grep -oE '[0-9]+$' | tail -1 || true)
    runs=$(( runs + ${r:-0} ))
  done
  printf '%-20s %14s %8s  %s\n' "$n" "$runs" "$secs" "$result"
  [[ "$result" == ok ]]
}
printf '%-20s %14s %8s  %s\n' target executions seconds result
failed=0
running=0
for n in "${names[@]}"; do
  if (( running >= ${PARALLEL:-1} )); then wait -n || failed=1; running=$((running - 1)); fi
  fuzz_one "$n" &
  running=$((running + 1))
done
while (( running > 0 )); do wait -n || failed=1; running=$((running - 1)); done
exit $failed
