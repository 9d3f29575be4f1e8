#!/usr/bin/env bash
# Data and graph windows against the real vosketw under a virtual display,
# driven with keys and the mouse:
#
#   xvfb_graphs.sh VOSKETW SOURCE_DIR [SCENARIO...]
#
# Exits 77 (skipped) when xvfb-run is not installed.
set -uo pipefail
source "$(dirname "$(realpath "$0")")/../xvfb_lib.sh"
xvfb_enter "$@"
shift 2

# Types a text into the window with the focus.
typed() { xdotool type --delay 60 "$1"; }
# The new graph's picture in the program's temporary folder.
graph_png() { png=$(find "$TMPDIR" -name 'W00.png' 2>/dev/null | head -1) && [[ -s "$png" ]]; }
means_written() { means=$(find "$work" -name means.txt 2>/dev/null | head -1) && [[ -s "$means" ]]; }
changed_from() { [[ -s "$png" && "$(md5sum <"$png" 2>/dev/null)" != "$1" ]]; }

# Picks a menu item that opens no window and waits until the menus have
# closed, so that the next key goes to the window.
menu_pick() {
  local base
  base=$(visible_windows)
  menu_item "$@" || return 1
  wait_until "the menu to close" eval '(($(visible_windows) <= base))'
}

# Data > Load data immediately. The item is enabled once the engine is idle;
# a disabled item leaves the menu open, which is closed to try again.
load_into_engine() {
  local base deadline=$((SECONDS + limit))
  while :; do
    base=$(visible_windows)
    menu_item d l || return 1
    local settle=$((SECONDS + 3))
    until (($(visible_windows) < base + 1)) || ((SECONDS > settle)); do sleep 0.2; done
    (($(visible_windows) < base + 1)) && return 0
    keys Escape Escape
    ((SECONDS > deadline)) && {
      echo "  Load data immediately stayed disabled"
      return 1
    }
  done
}

# Open a data file, edit a cell, add a column and name it, save; load the
# dataset into the engine and run STATS on it; select two columns and make a
# new graph; change its title in the properties sheet; save it as PNG.
# A double click on the middle of the graph window; succeeds once the
# properties sheet shows (a double click the window took while still busy
# is tried again).
sheet_opened() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$main")"
  xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click --repeat 2 --delay 80 1
  within 10 find_named "Graph Properties"
}

scenario_data_to_graph() {
  local data_dir
  data_dir=$(mktemp -d)
  cp "$source_dir/examples/longley.txt" "$data_dir/longley.vkd"
  export TMPDIR=$data_dir/tmp
  mkdir -p "$TMPDIR"
  start "$data_dir/longley.vkd" || return 1
  wait_until "the data window" title_has "longley.vkd" || return 1
  # Edit the first cell (EMPLOY of 1947).
  keys ctrl+Home
  typed 60000
  keys Return
  wait_until "the modified mark" title_has "longley.vkd*" || return 1
  # A column right of EMPLOY, named NEWV, holding 1 to 16 in the first rows.
  menu_pick d i r || return 1
  keys Right
  menu_item d v || return 1
  wait_until "the Rename Variable dialog" find_named "Rename Variable" || return 1
  dialog_keys ctrl+a
  typed NEWV
  dialog_keys Return
  wait_until "the dialog to close" eval '! find_named "Rename Variable"' || return 1
  wait_until "the new heading's column in front" title_has "longley.vkd" || return 1
  local i
  for i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16; do
    typed "$i"
    keys Return Down
  done
  shot grid_edited
  keys ctrl+s
  wait_until "the saved file" grep -q "^ EMPLOY NEWV PRICEDEF" "$data_dir/longley.vkd" || {
    echo "  the file begins: $(head -c 60 "$data_dir/longley.vkd")"
    return 1
  }
  grep -q "^ 60000 1 83" "$data_dir/longley.vkd" || {
    echo "  row 1 is: $(sed -n 2p "$data_dir/longley.vkd")"
    return 1
  }
  # Load it into the engine, then STATS in a new script writes the means.
  load_into_engine || return 1
  keys ctrl+n
  wait_until "the new script" title_has "Script" || return 1
  typed "STATS NEWV EMPLOY / MEANS=M"
  keys Return
  typed "WRITE(means.txt) M / FORMAT=FREE"
  keys Return
  # Run until the means are there (a run asked for while the load still
  # holds the engine does not start). An untitled script runs in the working
  # folder under the home folder.
  local deadline=$((SECONDS + limit))
  until means_written; do
    title_has "Script" && keys F5
    local until_next=$((SECONDS + 10))
    until means_written || ((SECONDS > until_next)); do sleep 0.2; done
    ((SECONDS > deadline)) && {
      echo "  the means were not written"
      return 1
    }
  done
  # NEWV holds 1 to 16: its mean is 8.5.
  grep -q "8\.5" "$means" || {
    echo "  means.txt: $(head -c 200 "$means")"
    return 1
  }
  shot stats_run
  # Back to the data window: select EMPLOY and NEWV (two columns) and make a graph.
  local shown
  for i in 1 2 3 4 5; do
    title_has "longley.vkd" && break
    shown=$(main_title)
    keys ctrl+Tab
    wait_until "the next window" eval '[[ "$(main_title)" != "$shown" ]]' || return 1
  done
  wait_until "the data window in front" title_has "longley.vkd" || return 1
  keys ctrl+Home shift+Right
  menu_item d c || return 1
  # The wizard: a 2-dimensional graph; the two selected columns come
  # selected in the list of variables and Add >> takes them; not added to
  # the workspace.
  wait_until "the new-graph wizard" find_named "Create New Graph" || return 1
  shot wizard_type
  dialog_keys Return
  dialog_keys alt+a
  shot wizard_variables
  dialog_keys Return
  dialog_keys alt+a
  shot wizard_finish
  dialog_keys Return
  wait_until "the wizard to close" eval '! find_named "Create New Graph"' || return 1
  wait_until "the graph window" title_is "VOSKET - Graph" || return 1
  wait_until "the graph's picture" graph_png || return 1
  shot new_graph
  local before
  before=$(md5sum <"$png")
  # A double click on the picture opens the properties sheet; a new title.
  wait_until "the properties sheet" sheet_opened || return 1
  dialog_keys ctrl+a
  typed "Employment"
  shot properties
  dialog_keys Return
  wait_until "the sheet to close" eval '! find_named "Graph Properties"' || return 1
  wait_until "the new picture" changed_from "$before" || return 1
  shot titled_graph
  # File > Save As, the PNG filter, a name.
  menu_item f a || return 1
  wait_until "the Save As dialog" find_named "Save As..." || return 1
  dialog_keys ctrl+a
  typed "$data_dir/employment.png"
  dialog_keys Return
  wait_until "the saved picture" test -s "$data_dir/employment.png" || return 1
  shot saved_graph
  cmp -s "$data_dir/employment.png" "$png" || {
    echo "  the saved picture is not the graph's"
    return 1
  }
  # Workspace > Add Item to Workspace > Active Document: the untitled
  # workspace is saved first, then the graph is copied, with its data, under
  # the name given and joins the workspace.
  mkdir -p "$data_dir/graphs"
  menu_item k a a || return 1
  wait_until "the workspace name dialog" find_named "Select a name for the Workspace..." || return 1
  dialog_keys ctrl+a
  typed "$data_dir/study.vkw"
  dialog_keys Return
  wait_until "the workspace file" test -s "$data_dir/study.vkw" || return 1
  wait_until "the graph name dialog" find_named "Enter a name for the Graph file." || return 1
  dialog_keys ctrl+a
  typed "$data_dir/graphs/employ"
  dialog_keys Return
  wait_until "the graph's own file" test -s "$data_dir/graphs/employ.gnu" || return 1
  wait_until "the graph's new title" title_is "VOSKET - employ.gnu" || return 1
  test -s "$data_dir/graphs/W00.vkd" || {
    echo "  the graph's data did not come with it"
    return 1
  }
  shot graph_in_workspace
  quit
}

# A graph opened from its script: the title's font chosen in the font
# dialog of its properties, written into the script.
scenario_title_font() {
  local data_dir
  data_dir=$(mktemp -d)
  export TMPDIR=$data_dir/tmp
  mkdir -p "$TMPDIR"
  printf '1 2\r\n2 4\r\n3 3\r\n' >"$data_dir/xy.vkd"
  printf 'set xlabel "Year"\r\nplot "xy.vkd" using 1:2 with lines\r\n' >"$data_dir/xy.gnu"
  start "$data_dir/xy.gnu" || return 1
  wait_until "the graph window" title_has "xy" || return 1
  wait_until "the properties sheet" sheet_opened || return 1
  local sheet=$dialog w
  w=$(xdotool getwindowgeometry "$sheet" | awk '/Geometry/ {split($2, g, "x"); print g[1]}')
  xdotool windowactivate --sync "$sheet" >/dev/null 2>&1
  # The Font button right of the title (a second click only while no font
  # dialog has shown).
  local deadline=$((SECONDS + limit))
  until within 10 find_named "Select Font and Size"; do
    ((SECONDS > deadline)) && {
      echo "  timed out waiting for the font dialog"
      return 1
    }
    xdotool mousemove --window "$sheet" $((w - 60)) 102 click 1
  done
  shot font_dialog
  dialog_keys Return
  wait_until "the font dialog to close" eval '! find_named "Select Font and Size"' || return 1
  find_named "Graph Properties" && dialog_keys Return
  wait_until "the sheet to close" eval '! find_named "Graph Properties"' || return 1
  wait_until "the font in the script" grep -q '^set title "" font "' "$data_dir/xy.gnu" || {
    echo "  the script: $(head -c 200 "$data_dir/xy.gnu")"
    return 1
  }
  quit
}

# A data file whose names are too long: the message with its box, which,
# ticked, keeps the choice in the profile.
scenario_long_names_told() {
  local data_dir
  data_dir=$(mktemp -d)
  printf ' POPULATION X\r\n 1 2\r\n 3 4\r\n' >"$data_dir/long.vkd"
  start "$data_dir/long.vkd" || return 1
  wait_until "the message" find_box || return 1
  shot long_names_message
  xdotool windowactivate --sync "$box" >/dev/null 2>&1
  # A click ticks "Do not show this message again.", Return is OK.
  xdotool mousemove --window "$box" 69 69 click 1
  shot long_names_ticked
  xdotool key --clearmodifiers Return
  wait_until "the data window" title_has "long.vkd" || return 1
  wait_until "the choice kept" grep -rqs "DataNameTruncationWarning=1" "$XDG_CONFIG_HOME" || return 1
  quit
}

scenarios=("$@")
((${#scenarios[@]})) || scenarios=(data_to_graph title_font long_names_told)
run_scenarios "${scenarios[@]}"
