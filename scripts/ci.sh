#!/usr/bin/env bash
# What CI runs (.ci/run): the unit and scenario labels under the sanitizer build (build-sanitize/), the e2e label
# on the plain build (build/), each tree building only what its labels run (the tests_<label> targets). The two
# sides run at once: the e2e tests take turns on one display and leave a core idle for much of their time, which
# the sanitized build fills. The sanitized side runs at a lower priority, so the e2e tests see the timing they
# have on a quiet machine. Every output line names its side; fails when either side fails.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh

plain() {
  BUILD_DIR=build ./scripts/build.sh RelWithDebInfo tests_e2e
  cd build
  ctest --output-on-failure -j"$(nproc)" -L e2e
}

sanitized() {
  TARGETS="tests_unit tests_scenario" nice -n 10 ./scripts/sanitize.sh -L 'unit|scenario'
}

start=$SECONDS
(set -o pipefail; plain 2>&1 | sed -u 's/^/[e2e] /') &
plain_pid=$!
(set -o pipefail; sanitized 2>&1 | sed -u 's/^/[sanitized] /') &
sanitized_pid=$!
rc=0
wait "$plain_pid" || { rc=1; echo "ci: the e2e side failed (plain build in build/)"; }
echo "ci: the e2e side ended after $((SECONDS - start)) s"
wait "$sanitized_pid" || { rc=1; echo "ci: the sanitized side failed (build-sanitize/; sanitizer reports above)"; }
echo "ci: the sanitized side ended after $((SECONDS - start)) s"
exit $rc
