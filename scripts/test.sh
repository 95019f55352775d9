#!/usr/bin/env bash
# Installs what is needed, builds, starts a Firebird server on loopback and runs
# every test; then builds the Debian package and checks it
# (scripts/check-package.sh). Extra arguments go to ctest (e.g. -R settings)
# and leave the package out.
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
if [ $# -eq 0 ]; then
    bash scripts/check-package.sh
fi
