#!/usr/bin/env bash
# Installs what is needed, builds, starts a Firebird server on loopback and runs
# every test. Extra arguments go to ctest (e.g. -R settings).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh -DSELECTSQL_TESTS=ON

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
trap '$SUDO bash scripts/fbserver.sh stop' EXIT
while IFS='=' read -r name value; do
    export "$name=$value"
done < <($SUDO bash scripts/fbserver.sh start)

ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j2 "$@"
