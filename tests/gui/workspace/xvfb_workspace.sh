#!/usr/bin/env bash
# The workspace against the real vosketw under a virtual display, with real
# keys and mouse clicks (xdotool): a workspace made from the welcome dialog,
# a data file and a script added from the tree's context menu, the data
# marked for automatic READ, the script run (its output shows the data it
# did not read itself), and the workspace loaded again at the next start; the
# help window from the Help menu, and an example script opened from its link;
# the installed program's first start with its introduction workspace; the
# View menu's Dark theme and Full Screen; a call tip under the mouse; the
# options sheet's folder picker and the new dataset's Dimension dialog.
#
#   xvfb_workspace.sh VOSKETW SOURCE_DIR [SCENARIO...]
#
# A drag from another program onto the tree cannot be made here (no file
# manager runs under the virtual display); the tree's drop handler is tested
# offscreen (CFilesPane::dropFiles, workspace_windows_test.cpp).
set -uo pipefail
source "$(dirname "$(realpath "$0")")/../xvfb_lib.sh"
xvfb_enter "$@"
shift 2

window_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
dialog_shows() { dlg=$(window_named "$1") && [[ -n "$dlg" ]]; }
# The main window, whatever document it shows ("VOSKET" alone when none).
find_frame() {
  main=$(xdotool search --onlyvisible --pid "$pid" --name '^VOSKET( - .*)?$' 2>/dev/null | head -1)
  [[ -n "$main" ]]
}
# Starts the program without a file, in a folder holding the data and the script.
start_bare() {
  work=$(mktemp -d)
  export HOME=$work XDG_CONFIG_HOME=$work/config
  cp "$source_dir/examples/longley.txt" "$work/"
  printf 'WRITE(seen.txt) EMPLOY / FORMAT=FREE\r\nSTATS EMPLOY GNP\r\n' >"$work/uses.vka"
  relaunch
}
relaunch() {
  (cd "$work" && exec "$program" >>"$work/stderr.txt" 2>&1) &
  pid=$!
  main=
  wait_until "the main window" find_frame
}
# Rows of the tree lie 18 pixels apart below the root (the frame starts maximized).
click_at() { xdotool mousemove --window "$1" "$2" "$3" click "${4:-1}"; }
# Opens the tree's row at X Y with a double click until the main window shows
# the document TITLE. On a loaded machine the two clicks can arrive too far
# apart: the second then starts renaming the row, which Escape cancels before
# the double click is tried again (opening a document already open only
# brings it to the front).
open_row() {
  local x=$1 y=$2 want=$3 deadline=$((SECONDS + limit))
  until title_is "$want"; do
    if ((SECONDS > deadline)); then
      echo "  timed out waiting for $want"
      return 1
    fi
    xdotool mousemove "$x" "$y" click --repeat 2 --delay 80 1
    within 10 title_is "$want" && return 0
    xdotool key --clearmodifiers Escape
  done
}

scenario_workspace_autoread_autoload() {
  start_bare || return 1
  # The welcome dialog: Automatically load last Workspace, then New Workspace.
  wait_until "the welcome dialog" dialog_shows "^Welcome to VOSKET$" || return 1
  local welcome=$dlg h
  h=$(xdotool getwindowgeometry "$welcome" | awk '/Geometry/ {split($2, g, "x"); print g[2]}')
  xdotool windowactivate --sync "$welcome" >/dev/null 2>&1
  click_at "$welcome" 18 $((h - 50))
  click_at "$welcome" 69 58
  wait_until "the new workspace's name" dialog_shows "^Select a name for the New Workspace" || return 1
  xdotool windowactivate --sync "$dlg" >/dev/null 2>&1
  xdotool type --delay 20 "study"
  xdotool key Return
  wait_until "the workspace file" test -f "$work/study.vkw" || return 1
  wait_until "the new script" eval '[[ "$(main_title)" == "VOSKET - Script1" ]]' || return 1
  shot workspace_new
  # The tree's context menu on the root: Add File(s) to Workspace...
  xdotool mousemove 115 125 click 1
  popup_key Menu || return 1
  xdotool key f
  wait_until "the file dialog" dialog_shows "^Select one or more files to add to the Workspace" || return 1
  xdotool windowactivate --sync "$dlg" >/dev/null 2>&1
  xdotool type --delay 20 '"longley.txt" "uses.vka"'
  xdotool key Return
  wait_until "the file dialog to close" eval '! dialog_shows "^Select one or more files to add to the Workspace"' || return 1
  shot workspace_added
  # The data file's row (under Data), its context menu: Toggle Automatic READ.
  xdotool mousemove 115 179 click 1
  popup_key Menu || return 1
  xdotool key a
  shot workspace_autoread
  # Double click on the script's row opens it; F5 runs it.
  open_row 90 215 "VOSKET - uses.vka" || return 1
  keys F5
  wait_until "the data the script wrote" test -s "$work/seen.txt" || return 1
  wait_until "the output window" eval '[[ "$(main_title)" == "VOSKET - Output"* ]]' || return 1
  shot workspace_run
  grep -q "6.0323" "$work/seen.txt" || {
    echo "  the script did not see the data: $(head -3 "$work/seen.txt")"
    return 1
  }
  quit || return 1
  grep -rqs "Autoload=1" "$XDG_CONFIG_HOME" || {
    echo "  Autoload is not on"
    return 1
  }
  grep -rqs "AutoloadPath=$work/study.vkw" "$XDG_CONFIG_HOME" || {
    echo "  the workspace is not the one to load"
    return 1
  }
  # The next start loads the workspace again: no welcome dialog, and the
  # script's row (below the data file the run wrote) opens the script.
  relaunch || return 1
  if dialog_shows "^Welcome to VOSKET$"; then
    echo "  the welcome dialog shows instead of the workspace"
    return 1
  fi
  open_row 90 233 "VOSKET - uses.vka" || return 1
  shot workspace_autoloaded
  quit
}

scenario_help_viewer() {
  start typed.vka || return 1
  wait_until "the script" title_is "VOSKET - typed.vka" || return 1
  # Help > New Help Window: the home page, with the Resources pane beside it.
  menu_item h n || return 1
  wait_until "the help window" title_is "VOSKET - Help" || return 1
  shot help_home
  # The last links of the home page are example scripts: one followed with
  # the keyboard opens in a script window, the help page stays behind it.
  local w h
  read -r w h < <(xdotool getwindowgeometry "$main" | awk '/Geometry/ {split($2, g, "x"); print g[1], g[2]}')
  click_at "$main" $((w / 2)) $((h / 2))
  keys Tab Tab Tab Tab Tab Tab Tab Return
  wait_until "the example script" eval '[[ "$(main_title)" =~ ^"VOSKET - "(statistics|regression)".vka"$ ]]' ||
    return 1
  shot help_example
  quit
}

frame_size() { xdotool getwindowgeometry "$main" | awk '/Geometry/ {print $2}'; }

scenario_installed_first_run() {
  # The build installed into a private prefix, started with a fresh profile.
  work=$(mktemp -d)
  export HOME=$work XDG_CONFIG_HOME=$work/config
  cmake --install "$(dirname "$(dirname "$program")")" --prefix "$work/inst" >"$work/install.txt" 2>&1 || {
    tail -3 "$work/install.txt"
    return 1
  }
  local installed=$program
  program=$work/inst/bin/vosketw
  relaunch
  local started=$?
  program=$installed
  ((started == 0)) || return 1
  wait_until "the introduction script" title_is "VOSKET - Introduction.vka" || return 1
  shot installed_first_run
  if dialog_shows "^Welcome to VOSKET$"; then
    echo "  the welcome dialog shows over the introduction"
    return 1
  fi
  quit || return 1
  grep -rqs "RunDemo=1" "$XDG_CONFIG_HOME" || {
    echo "  RunDemo is not set"
    return 1
  }
  # The next start is an ordinary one: the welcome dialog.
  program=$work/inst/bin/vosketw
  relaunch
  started=$?
  program=$installed
  ((started == 0)) || return 1
  wait_until "the welcome dialog" dialog_shows "^Welcome to VOSKET$" || return 1
  xdotool windowactivate --sync "$dlg" >/dev/null 2>&1
  xdotool key Escape
  quit
}

scenario_theme_and_full_screen() {
  start example.vka || return 1
  wait_until "the script" title_is "VOSKET - example.vka" || return 1
  local normal
  normal=$(frame_size)
  # View > Theme > Dark.
  menu_item v h d || return 1
  shot theme_dark
  # View > Full Screen: the frame covers the screen, without its title bar.
  menu_item v u || return 1
  wait_until "full screen" eval '[[ "$(frame_size)" == "1280x1024" ]]' || return 1
  shot full_screen
  # The same command leaves it; the frame has its size again.
  menu_item v u || return 1
  wait_until "the normal frame" eval '[[ "$(frame_size)" == "$normal" ]]' || return 1
  menu_item v h s || return 1
  shot theme_standard
  quit
}

scenario_call_tip() {
  start typed.vka || return 1
  wait_until "the script" title_is "VOSKET - typed.vka" || return 1
  # Lines whose words after the first are options of OLS: a tip under the
  # mouse wherever it rests on them.
  local i
  for i in 1 2 3 4 5 6 7 8 9 10 11 12; do
    keys --delay 5 O L S space
    xdotool type --delay 5 "LIST LIST LIST LIST LIST LIST LIST LIST LIST LIST LIST LIST LIST LIST"
    xdotool key Return
  done
  local w h before
  read -r w h < <(xdotool getwindowgeometry "$main" | awk '/Geometry/ {split($2, g, "x"); print g[1], g[2]}')
  before=$(visible_windows)
  # The mouse rests on the text until the editor shows the tip.
  xdotool mousemove --window "$main" $((w / 2 + 80)) 190
  wait_until "the call tip" eval '(($(visible_windows) > before))' || return 1
  shot call_tip
  quit
}

# The Options sheet's folder buttons open the folder picker with its title
# and instruction; File > New Data > Dataset asks the table's size.
scenario_options_folders_and_new_dataset() {
  start typed.vka || return 1
  wait_until "the script" title_is "VOSKET - typed.vka" || return 1
  menu_item v o || return 1
  wait_until "the options sheet" find_named "Options" || return 1
  local sheet=$dialog w
  w=$(xdotool getwindowgeometry "$sheet" | awk '/Geometry/ {split($2, g, "x"); print g[1]}')
  xdotool windowactivate --sync "$sheet" >/dev/null 2>&1
  # The "..." button right of the Workspaces' path (a second click only
  # while no picker has shown).
  local deadline=$((SECONDS + limit))
  until within 10 find_named "Select directory..."; do
    ((SECONDS > deadline)) && {
      echo "  timed out waiting for the folder picker"
      return 1
    }
    click_at "$sheet" $((w - 64)) 132
  done
  shot options_folder_picker
  close_named "Select directory..." || return 1
  close_named "Options" || return 1
  menu_item f d d || return 1
  wait_until "the Dimension dialog" find_named "Dimension" || return 1
  shot new_dataset_dimension
  close_named "Dimension" || return 1
  quit
}

if (($#)); then
  run_scenarios "$@"
else
  run_scenarios workspace_autoread_autoload help_viewer installed_first_run theme_and_full_screen \
    call_tip options_folders_and_new_dataset
fi
