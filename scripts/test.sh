#!/usr/bin/env bash
# Installs what is needed, builds, starts a Firebird server on loopback and runs
# every test. Extra arguments go to ctest (e.g. -R settings).
# Under CI (CI=true) warnings are errors and the sources' formatting is checked.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
options=(-DSELECTSQL_TESTS=ON -DSELECTSQL_WERROR=OFF)
if [ "${CI:-}" = "true" ]; then
    options=(-DSELECTSQL_TESTS=ON -DSELECTSQL_WERROR=ON)
    bash scripts/check-format.sh
fi
bash scripts/build.sh "${options[@]}"

bash scripts/with-fbserver.sh ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j2 "$@"
