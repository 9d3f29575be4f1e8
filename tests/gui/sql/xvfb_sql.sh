#!/usr/bin/env bash
# The query window under a virtual display, with real keys: against a
# PostgreSQL server this script starts (initdb + pg_ctl in a temporary
# folder, reached through its unix socket) and an SQLite file. Connect, pick
# a table, run, cancel a long statement, save the result as a dataset and
# run an OLSQ on it through the engine.
#
#   xvfb_sql.sh VOSKETW SOURCE_DIR [SCENARIO...]
#
# Exits 77 (skipped) when xvfb-run, the PostgreSQL server or sqlite3 is missing.
set -uo pipefail
source "$(dirname "$(realpath "$0")")/../xvfb_lib.sh"
xvfb_enter "$@"
shift 2

pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
if [[ -z "$pg_bin" || ! -x "$pg_bin/initdb" ]] || ! command -v psql >/dev/null ||
  ! command -v sqlite3 >/dev/null; then
  echo "the PostgreSQL server, psql or sqlite3 is not installed: scenarios skipped"
  exit 77
fi

# The server: as root it runs as the postgres user (initdb refuses root).
pg_folder=$(mktemp -d /tmp/vk-xvfb-pg.XXXXXX)
pg_user=$(id -un)
as_pg=()
if ((EUID == 0)); then
  pg_user=postgres
  id postgres >/dev/null 2>&1 || pg_user=nobody
  chown "$pg_user" "$pg_folder"
  as_pg=(runuser -u "$pg_user" --)
fi
chmod 0700 "$pg_folder"
pg_port=$((20000 + RANDOM % 20000))
pg_stop() { "${as_pg[@]}" "$pg_bin/pg_ctl" -D "$pg_folder/data" -m immediate -w -t 120 stop >/dev/null 2>&1; }
trap 'pg_stop; rm -rf "$pg_folder"' EXIT
"${as_pg[@]}" "$pg_bin/initdb" -D "$pg_folder/data" -A trust -U "$pg_user" -E UTF8 --locale=C \
  --no-sync >"$pg_folder/initdb.log" 2>&1 || {
  echo "initdb failed"
  cat "$pg_folder/initdb.log"
  exit 1
}
"${as_pg[@]}" "$pg_bin/pg_ctl" -D "$pg_folder/data" -l "$pg_folder/server.log" -w -t 300 \
  -o "-c listen_addresses='' -c unix_socket_directories='$pg_folder' -p $pg_port -c fsync=off" \
  start >/dev/null || {
  echo "the PostgreSQL server did not start"
  cat "$pg_folder/server.log"
  exit 1
}
sql() { psql -h "$pg_folder" -p "$pg_port" -U "$pg_user" -d postgres -At -c "$1"; }
wait_until "the server" sql "select 1" >/dev/null || exit 1
sql "create table obs (x integer, y double precision)" >/dev/null
sql "insert into obs values (1, 3), (2, 6), (3, 7), (4, 9), (5, 13)" >/dev/null

# A window of the program other than the main one, by its exact title.
find_named() { named=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) && [[ -n "$named" ]]; }
in_window() {
  local name=$1
  shift
  wait_until "the window $name" find_named "$name" || return 1
  xdotool windowactivate --sync "$named" >/dev/null 2>&1 || xdotool windowfocus "$named"
  xdotool key --clearmodifiers "$@"
}
type_text() { xdotool type --clearmodifiers --delay 15 "$1"; }
sleeping() {
  [[ "$(sql "select count(*) from pg_stat_activity where state = 'active' and query like 'select pg_sleep%'")" == "$1" ]]
}
file_has() { [[ -f "$1" ]] && grep -q "$2" "$1"; }

# Saves the shown result with Ctrl+S under the name given, in the Save As
# dialog (Save stays disabled until the batch has shown its grid: the keys
# are sent again until the dialog shows).
save_result() {
  local deadline=$((SECONDS + limit))
  until find_named "Save As"; do
    ((SECONDS > deadline)) && {
      echo "  no Save As dialog"
      return 1
    }
    keys ctrl+s
    local until_next=$((SECONDS + 5))
    until find_named "Save As" || ((SECONDS > until_next)); do sleep 0.2; done
  done
  shot "sql_save_$(basename "$1" .vkd)"
  xdotool windowactivate --sync "$named" >/dev/null 2>&1
  xdotool key --clearmodifiers ctrl+a
  type_text "$1"
  xdotool key --clearmodifiers Return
  wait_until "the saved result" test -s "$1"
}

# Runs an OLSQ of y on x over the saved result in a new script; the
# coefficients land in coef.txt.
olsq_on() {
  keys ctrl+n
  wait_until "the new script" eval '[[ "$(main_title)" == "VOSKET - Script"* ]]' || return 1
  # Escape closes a completion list before each line ends.
  local line
  for line in "READ($1) / NAMES" "OLSQ y x / COEF=b" "WRITE($work/coef.txt) b"; do
    type_text "$line"
    xdotool key --clearmodifiers Escape Return
  done
  shot sql_olsq_script
  keys F5
  wait_until "the coefficients" test -s "$work/coef.txt" || return 1
  shot sql_olsq
  # lm(y ~ x) in R: slope 2.3, intercept 0.7 (the file: a heading line, then the values)
  local values
  values=$(tail -n +2 "$work/coef.txt" | tr -s ' \r\n' ' ')
  [[ "$values" =~ ^\ ?2\.30*\ +0?\.70*\ ?$ ]] || {
    echo "  coefficients: $(cat "$work/coef.txt")"
    return 1
  }
}

# Quits and checks that the program ended by itself, not by a signal.
quit_cleanly() {
  quit || return 1
  wait "$pid"
  local rc=$?
  ((rc < 128)) || {
    echo "  the program ended with signal $((rc - 128))"
    return 1
  }
}

scenario_postgresql() {
  start example.vka || return 1
  wait_until "the script's title" title_is "VOSKET - example.vka" || return 1
  menu_item d e c || return 1
  # The connection dialog: PostgreSQL, the server's socket folder and port.
  in_window "Data Connection" alt+c Down || return 1
  xdotool key --clearmodifiers alt+h ctrl+a && type_text "$pg_folder"
  xdotool key --clearmodifiers alt+o ctrl+a && type_text "$pg_port"
  xdotool key --clearmodifiers alt+d ctrl+a && type_text postgres
  xdotool key --clearmodifiers alt+u ctrl+a && type_text "$pg_user"
  shot sql_connect
  xdotool key --clearmodifiers Return
  # The table picker: without the system tables only obs is left.
  in_window "Data Tables" alt+s || return 1
  shot sql_tables
  xdotool key --clearmodifiers Return
  wait_until "the query window" title_is "VOSKET - Data Connector" || return 1
  # A long statement below the first one, run alone from the caret, then cancelled.
  keys ctrl+End Return
  type_text "select pg_sleep(600)"
  keys F5
  wait_until "the statement on the server" sleeping 1 || return 1
  shot sql_running
  keys alt+Pause
  wait_until "the cancel" sleeping 0 || return 1
  shot sql_cancelled
  # The first statement again, its rows saved as a dataset.
  keys ctrl+Home F5
  save_result "$work/obs.vkd" || return 1
  shot sql_saved
  [[ "$(head -1 "$work/obs.vkd" | tr -d '\r' | xargs)" == "x y" ]] || {
    echo "  names line: $(head -1 "$work/obs.vkd")"
    return 1
  }
  [[ $(grep -c . "$work/obs.vkd") == 6 ]] || {
    echo "  $(grep -c . "$work/obs.vkd") lines in the dataset"
    return 1
  }
  olsq_on "$work/obs.vkd" || return 1
  # Quitting while a statement runs asks; Yes cancels it and the program ends.
  local tries=0
  until title_is "VOSKET - Data Connector"; do
    ((++tries > 8)) && {
      echo "  Ctrl+Tab never reached the query window"
      return 1
    }
    keys ctrl+Tab
    local until_next=$((SECONDS + 5))
    until title_is "VOSKET - Data Connector" || ((SECONDS > until_next)); do sleep 0.2; done
  done
  keys ctrl+End F5
  wait_until "the statement on the server" sleeping 1 || return 1
  keys ctrl+q
  wait_until "the question" find_box || return 1
  shot sql_quit_question
  xdotool windowactivate --sync "$box" >/dev/null 2>&1
  xdotool key --window "$box" alt+y
  wait_until "the cancel" sleeping 0 || return 1
  quit_cleanly
}

scenario_sqlite() {
  start example.vka || return 1
  wait_until "the script's title" title_is "VOSKET - example.vka" || return 1
  sqlite3 "$work/shop.db" "create table sales (x integer, y real, \"unit price\" real);
    insert into sales values (1, 3, 1.5), (2, 6, null), (3, 7, 2), (4, 9, 2.5), (5, 13, 3);" ||
    return 1
  menu_item d e c || return 1
  in_window "Data Connection" alt+f || return 1
  type_text "$work/shop.db"
  xdotool key --clearmodifiers Return
  in_window "Data Tables" alt+s || return 1
  xdotool key --clearmodifiers Return
  wait_until "the query window" title_is "VOSKET - Data Connector" || return 1
  save_result "$work/sales.vkd" || return 1
  # The saved result opens in a data window, which tells that "unit price"
  # is longer than a variable name may be.
  wait_until "the long name's message" find_box || return 1
  shot sql_sqlite_saved
  xdotool windowactivate --sync "$box" >/dev/null 2>&1
  xdotool key --clearmodifiers Return
  wait_until "the message to close" eval '! find_box' || return 1
  # A NULL is the engine's missing value; the name with a blank was quoted.
  [[ "$(sed -n 3p "$work/sales.vkd" | tr -d '\r')" == *-99999* ]] || {
    echo "  row 2: $(sed -n 3p "$work/sales.vkd")"
    return 1
  }
  olsq_on "$work/sales.vkd" || return 1
  quit_cleanly
}

# A workspace whose Connection item is read ahead of every run: fetched
# from the server while it runs; once the server is gone, the driver's
# message, then the question whether to use the cached dataset.
scenario_connection_item() {
  local ws_dir
  ws_dir=$(mktemp -d)
  local cs="Provider=PostgreSQL;Host=$pg_folder;Port=$pg_port;Database=postgres;User ID=$pg_user"
  cat >"$ws_dir/study.vkw" <<XML
<?xml version="1.0" encoding="US - ASCII" standalone="no"?>
<!-- Version 11.5 -->
<VOSKET:Workspace xmlns:VOSKET="http://www.vosket.org/workspace/">
    <VOSKET:Folder title="Analytics"/>
    <VOSKET:Folder title="Data">
        <VOSKET:Item title="obs" location="obs.vkd" type="Connection" input="1" param1="$cs" param2="obs server" param3="select x, y from obs order by x"/>
    </VOSKET:Folder>
    <VOSKET:Folder title="Graphs"/>
    <VOSKET:Folder title="Other"/>
</VOSKET:Workspace>
XML
  start "$ws_dir/study.vkw" example.vka || return 1
  wait_until "the script's title" title_is "VOSKET - example.vka" || return 1
  keys ctrl+n
  wait_until "the new script" eval '[[ "$(main_title)" == "VOSKET - Script"* ]]' || return 1
  local line
  for line in "OLSQ y x / COEF=b" "WRITE($work/coef.txt) b"; do
    type_text "$line"
    xdotool key --clearmodifiers Escape Return
  done
  # The first run fetches the rows from the server into the item's file.
  keys F5
  wait_until "the coefficients" test -s "$work/coef.txt" || return 1
  shot sql_item_fetched
  [[ $(grep -c . "$ws_dir/obs.vkd") == 6 ]] || {
    echo "  fetched: $(cat "$ws_dir/obs.vkd")"
    return 1
  }
  [[ "$(tail -n +2 "$work/coef.txt" | tr -s ' \r\n' ' ')" =~ ^\ ?2\.30*\ +0?\.70*\ ?$ ]] || {
    echo "  coefficients: $(cat "$work/coef.txt")"
    return 1
  }
  # The server goes away: Cancel on the driver's message, Yes to the cached dataset.
  pg_stop
  rm -f "$work/coef.txt"
  keys F5
  wait_until "the connect failure" find_box || return 1
  shot sql_item_connect_failed
  local failure=$box
  xdotool windowactivate --sync "$box" >/dev/null 2>&1
  xdotool key --clearmodifiers Escape
  # The next box is the question (the failure box has gone).
  other_box() { find_box && [[ "$box" != "$failure" ]]; }
  wait_until "the reuse question" other_box || return 1
  shot sql_item_reuse_question
  xdotool windowactivate --sync "$box" >/dev/null 2>&1
  xdotool key --clearmodifiers alt+y
  wait_until "the coefficients from the cached dataset" test -s "$work/coef.txt" || return 1
  shot sql_item_reused
  [[ "$(tail -n +2 "$work/coef.txt" | tr -s ' \r\n' ' ')" =~ ^\ ?2\.30*\ +0?\.70*\ ?$ ]] || {
    echo "  coefficients: $(cat "$work/coef.txt")"
    return 1
  }
  quit_cleanly || return 1
  rm -rf "$ws_dir"
}

(($# > 0)) || set -- postgresql sqlite connection_item
run_scenarios "$@"
