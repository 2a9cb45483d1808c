#!/usr/bin/env bash
# A private PostgreSQL cluster for the tests and benchmarks.
#   pg_cluster.sh start RECORD   initdb into a new temporary folder (as the unprivileged user postgres when run as
#                                root), listen on a Unix socket in that folder only (no TCP), make the database
#                                dovrel_test with the ru_icu collation and the role dovrel_pw, which logs in with
#                                a password; then write the folder into the file RECORD. Without the server's
#                                programs it writes nothing and says so: the tests that need a server skip.
#   pg_cluster.sh stop RECORD    stop the cluster named in RECORD and remove its folder and RECORD.
set -euo pipefail
what=${1:?start or stop}
record=${2:?record file}

case "$what" in
  start)
    bin=/usr/lib/postgresql/15/bin
    [ -x "$bin/initdb" ] || bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
    if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
      rm -f "$record"
      echo "PostgreSQL server programs not found (package postgresql): server tests will skip."
      exit 0
    fi
    dir=$(mktemp -d /tmp/dovrel-pg.XXXXXX)
    as=()
    if [ "$(id -u)" -eq 0 ]; then
      chown postgres: "$dir"
      as=(runuser -u postgres --)
    fi
    chmod 700 "$dir"
    "${as[@]}" "$bin/initdb" -D "$dir/data" -A trust -U dovrel --locale=C.UTF-8 -E UTF8 >"$dir/initdb.log"
    # Password logins for one role, so that a missing or wrong password can be tried; everyone else is trusted.
    "${as[@]}" sh -c "printf 'local all dovrel_pw scram-sha-256\nlocal all all trust\n' >'$dir/data/pg_hba.conf'"
    "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -w -l "$dir/log" \
      -o "-k $dir -c listen_addresses='' -c lc_messages=C" start >/dev/null
    psql=("${as[@]}" "$bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$dir" -U dovrel)
    "${psql[@]}" -d postgres -c "CREATE DATABASE dovrel_test" \
      -c "CREATE ROLE dovrel_pw LOGIN PASSWORD 'Пароль-проверки 1'"
    "${psql[@]}" -d dovrel_test -c "CREATE COLLATION ru_icu (provider = icu, locale = 'ru-RU')" \
      -c "GRANT CREATE ON DATABASE dovrel_test TO dovrel_pw"
    echo "$dir" >"$record"
    echo "PostgreSQL cluster started in $dir"
    ;;
  stop)
    [ -f "$record" ] || exit 0
    dir=$(cat "$record")
    bin=$(ls -d /usr/lib/postgresql/15/bin /usr/lib/postgresql/*/bin 2>/dev/null | head -n 1)
    as=()
    [ "$(id -u)" -eq 0 ] && as=(runuser -u postgres --)
    "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null || true
    rm -rf "$dir" "$record"
    echo "PostgreSQL cluster in $dir stopped"
    ;;
  *)
    echo "usage: $0 start|stop RECORD" >&2
    exit 2
    ;;
esac
