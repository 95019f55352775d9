#!/usr/bin/env bash
# Runs a command with the loopback Firebird server started for it: the
# variables the tests read (SELECTSQL_TEST_SERVER ...) are exported, and the
# server is stopped when the command ends. A server that does not start stops
# the run: the command is not run and the status is 1.
#   scripts/with-fbserver.sh COMMAND [ARG ...]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
trap '$SUDO bash "$here/fbserver.sh" stop' EXIT
if ! variables="$($SUDO bash "$here/fbserver.sh" start)"; then
    echo "with-fbserver.sh: the loopback Firebird server did not start; nothing was run" >&2
    exit 1
fi
while IFS='=' read -r name value; do
    [ -n "$name" ] && export "$name=$value"
done <<<"$variables"
"$@"
