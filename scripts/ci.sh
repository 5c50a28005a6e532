#!/usr/bin/env bash
# What CI runs (.ci/run): the unit and scenario labels under the sanitizer build (build-sanitize/), the e2e label
# on the plain build (build/), each tree building only what its labels run (the tests_<label> targets). The two
# sides run at once: the e2e tests take turns on one display and leave a core idle for much of their time, which
# the sanitized build fills. The sanitized side runs at a lower priority, so the e2e tests see the timing they
# have on a quiet machine; it ends with a short random play under the sanitizer. Every output line names its
# side; fails when either side fails.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh

plain() {
  BUILD_DIR=build ./scripts/build.sh RelWithDebInfo tests_e2e
  cd build
  ctest --output-on-failure -j"$(nproc)" -L e2e
}

sanitized() {
  TARGETS="tests_unit tests_scenario rigsmith" nice -n 10 ./scripts/sanitize.sh -L 'unit|scenario'
  # A short random play under the sanitizer (scripts/soak.sh runs the long one on every level).
  source tools/sanitizers/env.sh
  nice -n 10 python3 tools/soak/soak.py --bin build-sanitize/bin/rigsmith --minutes 2 --runs sandbox,5,18 \
    --no-flat-check --work build-sanitize/soak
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
