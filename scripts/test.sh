#!/usr/bin/env bash
# Installs what is needed, builds, starts a Firebird server on loopback and runs
# every test. Extra arguments go to ctest (e.g. -R settings).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh -DSELECTSQL_TESTS=ON

bash scripts/with-fbserver.sh ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j2 "$@"
