#!/usr/bin/env bash
# Runs a command with the loopback Firebird server started for it: the
# variables the tests read (SELECTSQL_TEST_SERVER ...) are exported, and the
# server is stopped when the command ends.
#   scripts/with-fbserver.sh COMMAND [ARG ...]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
trap '$SUDO bash "$here/fbserver.sh" stop' EXIT
while IFS='=' read -r name value; do
    export "$name=$value"
done < <($SUDO bash "$here/fbserver.sh" start)
"$@"
