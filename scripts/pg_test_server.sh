#!/usr/bin/env bash
# A PostgreSQL server for the journal tests: a cluster of its own in a temporary
# directory, listening on 127.0.0.1 only, on a free port, with a password for its user
# "qrox" and an empty database "qrox_journal".
#
#   scripts/pg_test_server.sh start STATE_DIR   # writes the database's URL to STATE_DIR/url
#   scripts/pg_test_server.sh stop STATE_DIR    # stops the server, removes its cluster
#
# initdb refuses root: as root the cluster belongs to the system user postgres.
set -euo pipefail

action=${1:?start or stop}
state=${2:?state directory}
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ ! -x "$bin/initdb" ]; then
  echo "pg_test_server.sh: PostgreSQL is missing (scripts/setup.sh installs it)" >&2
  exit 1
fi

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

stop() {
  [ -f "$state/cluster" ] || return 0
  local cluster
  cluster=$(cat "$state/cluster")
  as_owner "$bin/pg_ctl" -D "$cluster/data" -m immediate -w stop >/dev/null 2>&1 || true
  rm -rf "$cluster" "$state"
}

case $action in
  start)
    stop
    mkdir -p "$state"
    cluster=$(mktemp -d /tmp/qrox-pg.XXXXXX)
    echo "$cluster" >"$state/cluster"
    [ "$(id -u)" -eq 0 ] && chown postgres "$cluster"
    password=$(od -An -N8 -tx8 /dev/urandom | tr -d ' ')
    port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    echo "$password" | as_owner tee "$cluster/password" >/dev/null
    as_owner "$bin/initdb" -D "$cluster/data" -U qrox --pwfile="$cluster/password" \
      --auth-local=trust --auth-host=scram-sha-256 >"$state/initdb.log" 2>&1
    as_owner "$bin/pg_ctl" -D "$cluster/data" -l "$cluster/server.log" -w -t 60 \
      -o "-c listen_addresses=127.0.0.1 -p $port -k $cluster" start >/dev/null
    as_owner "$bin/createdb" -h "$cluster" -p "$port" -U qrox qrox_journal
    echo "postgresql://qrox:$password@127.0.0.1:$port/qrox_journal" >"$state/url"
    echo "PostgreSQL for the journal tests on 127.0.0.1:$port ($cluster)"
    ;;
  stop) stop ;;
  *)
    echo "pg_test_server.sh: start or stop" >&2
    exit 2
    ;;
esac
