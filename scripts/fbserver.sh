#!/usr/bin/env bash
# Starts or stops a Firebird server on loopback for the tests (as root).
#   scripts/fbserver.sh start   prints the variables the tests read
#   scripts/fbserver.sh stop
# The server is private to its state folder ($SELECTSQL_FB_STATE): its own
# configuration (listening on 127.0.0.1:$SELECTSQL_FB_PORT only), its own
# security database copied from the packaged one, its own lock folder. SYSDBA
# gets the password "masterkey" and the suite's user CLIENT the password
# "pomelo" in that copy; the machine's own security database and configuration
# are only read. The server runs as user firebird.
set -euo pipefail

PORT="${SELECTSQL_FB_PORT:-3050}"
STATE="${SELECTSQL_FB_STATE:-/tmp/selectsql-fbserver}"
FB_ROOT=/usr/lib/x86_64-linux-gnu/firebird/3.0
PACKAGED_SECURITY_DB=/var/lib/firebird/3.0/system/security3.fdb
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

# The server's root folder: the packaged one's messages, plug-ins and
# character sets, with a configuration of its own.
make_root() {
    local root="$STATE/root" entry
    rm -rf "$root"
    mkdir -p "$root"
    for entry in UDF lib plugins firebird.msg fbtrace.conf plugins.conf; do
        [ -e "$FB_ROOT/$entry" ] && ln -s "$FB_ROOT/$entry" "$root/$entry"
    done
    # The character sets load only from a real folder under the root.
    mkdir -p "$root/intl"
    cp -L "$FB_ROOT/intl/libfbintl.so" "$FB_ROOT/intl/fbintl.conf" "$root/intl/"
    cat >"$root/firebird.conf" <<CONF
RemoteServicePort = $PORT
RemoteBindAddress = 127.0.0.1
UdfAccess = None
SecurityDatabase = $STATE/security3.fdb
CONF
    cat >"$root/databases.conf" <<CONF
security.db = $STATE/security3.fdb
CONF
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
    if [ ! -r "$PACKAGED_SECURITY_DB" ]; then
        echo "fbserver.sh: $PACKAGED_SECURITY_DB is missing (package firebird3.0-server-core)" >&2
        exit 1
    fi
    mkdir -p "$STATE/lock" "$STATE/db" /tmp/firebird
    chmod 1777 /tmp/firebird
    chmod 755 "$STATE"
    chmod 777 "$STATE/db"
    make_root
    cp "$PACKAGED_SECURITY_DB" "$STATE/security3.fdb.new"
    mv -f "$STATE/security3.fdb.new" "$STATE/security3.fdb"

    # Known passwords, set through the embedded engine with the private
    # configuration while no server runs.
    printf "CREATE OR ALTER USER SYSDBA PASSWORD '%s';\nCREATE OR ALTER USER CLIENT PASSWORD 'pomelo';\nCOMMIT;\n" \
        "$SYSDBA_PASSWORD" |
        FIREBIRD="$STATE/root" FIREBIRD_LOCK="$STATE/lock" isql-fb -q -user SYSDBA "$STATE/security3.fdb" >/dev/null
    chown -R firebird:firebird "$STATE/lock" "$STATE/security3.fdb"
    chown firebird:firebird "$STATE/db"

    # The server turns the UTF-8 file names its clients send into its own
    # character set before it opens a file: UTF-8, as the file system holds them.
    setpriv --reuid=firebird --regid=firebird --init-groups \
        env LC_ALL=C.UTF-8 FIREBIRD="$STATE/root" FIREBIRD_LOCK="$STATE/lock" /usr/sbin/firebird \
        >"$STATE/server.log" 2>&1 </dev/null &
    echo $! >"$STATE/pid"
    for _ in $(seq 1 100); do
        port_open && break
        kill -0 "$(cat "$STATE/pid")" 2>/dev/null || break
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
