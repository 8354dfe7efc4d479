#!/usr/bin/env bash
# A throw-away PostgreSQL server for the tests: initdb into a fresh folder, listening only on a
# Unix socket in that folder, trust authentication for its own superuser "veltara_test".
# The server refuses to run as root, so as root it runs as the unprivileged user "postgres"
# (made by Debian's postgresql package).
#   server.sh start <folder>   initdb and start; prints nothing on success, fails loudly otherwise
#   server.sh stop <folder>    stop it and remove the folder
#   server.sh pause <folder>   stop it, keeping its data (a server that went away)
#   server.sh resume <folder>  start it again on the same data
set -euo pipefail
action=$1
dir=$2
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -n "$bin" ] && [ -x "$bin/initdb" ] || { echo "PostgreSQL server programs not found (install the Debian package postgresql)" >&2; exit 1; }

as_owner() {
    if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

run_server() {
    as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
        -o "-k $dir -c listen_addresses='' -c port=5432 -c fsync=off -c max_connections=200" start \
        >/dev/null || { cat "$dir/server.log" >&2; exit 1; }
}

case "$action" in
start)
    if [ -f "$dir/data/postmaster.pid" ]; then
        as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
    fi
    rm -rf "$dir"
    mkdir -p "$dir"
    [ "$(id -u)" = 0 ] && chown postgres: "$dir"
    # UTF-8 with the C locale: the program must fold Cyrillic case whatever the server's locale.
    as_owner "$bin/initdb" -D "$dir/data" -U veltara_test --auth=trust -E UTF8 --locale=C \
        >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
    run_server
    ;;
pause)
    as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null
    ;;
resume)
    run_server
    ;;
stop)
    if [ -f "$dir/data/postmaster.pid" ]; then
        as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null
    fi
    rm -rf "$dir"
    ;;
*)
    echo "usage: $0 start|stop|pause|resume <folder>" >&2
    exit 2
    ;;
esac
