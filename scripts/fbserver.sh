#!/usr/bin/env bash
# Starts or stops a Firebird server on loopback for the tests (as root).
#   scripts/fbserver.sh start   prints the variables the tests read
#   scripts/fbserver.sh stop
# The server runs as user firebird with its own lock folder; SYSDBA gets the
# password "masterkey" and the suite's user CLIENT the password "pomelo".
set -euo pipefail

PORT="${SELECTSQL_FB_PORT:-3050}"
STATE="${SELECTSQL_FB_STATE:-/tmp/selectsql-fbserver}"
SECURITY_DB=/var/lib/firebird/3.0/system/security3.fdb
SYSDBA_PASSWORD=masterkey

port_open() { (exec 3<>/dev/tcp/127.0.0.1/"$PORT") 2>/dev/null; }

stop_server() {
    [ -f "$STATE/pid" ] || return 0
    local pid
    pid=$(cat "$STATE/pid")
    if kill -0 "$pid" 2>/dev/null; then
        kill -TERM "$pid" 2>/dev/null || true
        for _ in $(seq 1 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        # This server version sometimes ignores SIGTERM right after start.
        kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" 2>/dev/null || true
        for _ in $(seq 1 30); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
    fi
    rm -f "$STATE/pid"
}

start_server() {
    if [ "$(id -u)" -ne 0 ]; then
        echo "fbserver.sh: must run as root" >&2
        exit 1
    fi
    stop_server
    if port_open; then
        echo "fbserver.sh: port $PORT is already in use" >&2
        exit 1
    fi
    mkdir -p "$STATE/lock" /tmp/firebird /run/firebird3.0 /var/log/firebird "$STATE/db"
    chown firebird:firebird "$STATE/lock" /run/firebird3.0 /var/log/firebird "$STATE/db"
    chmod 1777 /tmp/firebird
    chmod 755 "$STATE"
    chmod 777 "$STATE/db"

    # Known passwords, set through the embedded engine while no server runs.
    printf "CREATE OR ALTER USER SYSDBA PASSWORD '%s';\nCREATE OR ALTER USER CLIENT PASSWORD 'pomelo';\nCOMMIT;\n" \
        "$SYSDBA_PASSWORD" | isql-fb -q -user SYSDBA "$SECURITY_DB" >/dev/null
    chown firebird:firebird "$SECURITY_DB"

    setpriv --reuid=firebird --regid=firebird --init-groups \
        env FIREBIRD_LOCK="$STATE/lock" /usr/sbin/firebird -p "$PORT" \
        >"$STATE/server.log" 2>&1 </dev/null &
    echo $! >"$STATE/pid"
    for _ in $(seq 1 100); do
        port_open && break
        sleep 0.1
    done
    if ! port_open; then
        echo "fbserver.sh: the server did not start; see $STATE/server.log" >&2
        stop_server
        exit 1
    fi
    echo "SELECTSQL_TEST_SERVER=localhost/$PORT"
    echo "SELECTSQL_TEST_SERVER_DIR=$STATE/db"
    echo "SELECTSQL_TEST_SYSDBA_PASSWORD=$SYSDBA_PASSWORD"
}

case "${1:-}" in
start) start_server ;;
stop) stop_server ;;
*)
    echo "usage: $0 start|stop" >&2
    exit 2
    ;;
esac
