#!/usr/bin/env bash
# Scenarios against the real vosketw under a virtual display: an X server
# (xvfb-run), a window manager (openbox) and keys sent with xdotool, each
# scenario with a fresh profile.
#
#   xvfb_scenarios.sh VOSKETW SOURCE_DIR [SCENARIO...]
#
# Exits 77 (skipped) when xvfb-run is not installed.
set -uo pipefail
source "$(dirname "$(realpath "$0")")/xvfb_lib.sh"
xvfb_enter "$@"
shift 2

output_in_front() { [[ "$(main_title)" == "VOSKET - Output"* ]]; }
# F5 until the run's output comes in front (a key pressed while the engine
# still starts up is not a run).
run_started() {
  keys F5
  local until_next=$((SECONDS + 10))
  until output_in_front || ((SECONDS > until_next)); do sleep 0.2; done
  output_in_front
}

# Starts the program on a script of its own, NAME holding TEXT, in a fresh
# folder $dir (a scenario declares dir local and removes it at the end).
start_script() {
  dir=$(mktemp -d)
  printf '%s' "$2" >"$dir/$1"
  start "$dir/$1" || return 1
  wait_until "the script's title" title_is "VOSKET - $1"
}
# Types a letter at the end of the script in front and saves it: succeeds
# once the script (file $1) can be edited and holds the letter.
typed_at_end() {
  keys ctrl+End Z ctrl+s
  sleep 0.5
  grep -q "^Z" "$1"
}

# Clicks the tab at x in the tab bar; succeeds once the window whose title
# matches the pattern is in front (a click that only closed a menu is
# tried again by the caller's wait).
tab_in_front() {
  xdotool mousemove --sync "$1" 85 click 1
  local until_next=$((SECONDS + 5))
  # shellcheck disable=SC2053  # the title is matched against a pattern
  until [[ "$(main_title)" == $2 ]] || ((SECONDS > until_next)); do sleep 0.2; done
  [[ "$(main_title)" == $2 ]]
}

# A file named on the command line is a Recent File.
scenario_recent_file() {
  start example.vka || return 1
  wait_until "the script's title" title_is "VOSKET - example.vka" || return 1
  quit || return 1
  grep -rqs "=$work/example.vka" "$XDG_CONFIG_HOME" || {
    echo "  $work/example.vka is not among the recent files"
    return 1
  }
}

# Ctrl+W in a modified script, with a second script open, asks about it and
# closes it.
scenario_ctrl_w() {
  start other.vka example.vka || return 1
  wait_until "the script's title" title_is "VOSKET - example.vka" || return 1
  keys ctrl+End x
  wait_until "the modified mark" title_is "VOSKET - example.vka*" || return 1
  shot ctrl_w_before
  keys ctrl+w
  wait_until "the save question" find_box || return 1
  xdotool windowactivate --sync "$box" >/dev/null 2>&1
  xdotool key --window "$box" alt+n
  wait_until "the other script in front" title_is "VOSKET - other.vka" || return 1
  quit
}

# Quit asks about an output window holding a run's output.
scenario_quit_asks_about_output() {
  start example.vka || return 1
  wait_until "the script's title" title_is "VOSKET - example.vka" || return 1
  wait_until "the run's output" run_started || return 1
  shot quit_output
  keys ctrl+q
  wait_until "the save question" find_box || return 1
  shot quit_question
  quit
}

# A breakpoint on the OLSQ line after a READ from a file holds the run (no
# "Breakpoint has been removed" message) and brings the script in front of
# its output.
held_or_box() { title_is "VOSKET - example.vka" || find_box; }
scenario_breakpoint_after_read() {
  start example.vka || return 1
  wait_until "the script's title" title_is "VOSKET - example.vka" || return 1
  # A first run leaves its output window in front.
  wait_until "the run's output" run_started || return 1
  # The breakpoint on line 5, set in the script, then the output in front again.
  keys ctrl+Tab
  wait_until "the script in front" title_is "VOSKET - example.vka" || return 1
  keys ctrl+Home Down Down Down Down
  menu_item r b || return 1
  keys ctrl+Tab
  wait_until "the output window" eval '[[ "$(main_title)" == "VOSKET - Output"* ]]' || return 1
  # Run (again, while the first run may still be finishing) until the script
  # comes forward or a message box appears.
  local deadline=$((SECONDS + limit))
  until held_or_box; do
    keys F5
    local until_next=$((SECONDS + 10))
    until held_or_box || ((SECONDS > until_next)); do sleep 0.2; done
    ((SECONDS > deadline)) && {
      echo "  the run did not hold"
      return 1
    }
  done
  shot breakpoint_held
  if find_box; then
    echo "  a message box instead of the hold"
    return 1
  fi
  quit
}

# Ctrl+Space completes the word typed before the caret (the choice replaces
# the typed letters), and "/ " lists the command's options; the saved file
# holds what the user chose.
completion_listed() {
  keys ctrl+space
  within 5 eval '(($(visible_windows) > windows_before))'
}
scenario_completion() {
  start typed.vka || return 1
  wait_until "the script's title" title_is "VOSKET - typed.vka" || return 1
  keys O L
  # Ctrl+Space again until the list shows (a key the editor took while the
  # program still started up shows nothing).
  windows_before=$(visible_windows)
  wait_until "the completion list" completion_listed || return 1
  keys S Return
  keys space Y space X space slash space
  keys Escape ctrl+s
  wait_until "the saved file" grep -qi "^ols Y X / *$" "$work/typed.vka" || {
    echo "  the file holds: $(head -c 80 "$work/typed.vka")"
    return 1
  }
  shot completion
  quit
}

# The Replace dialog's mnemonics move to their fields: Alt+N the text to find,
# Alt+P the replacement.
scenario_replace_mnemonics() {
  start example.vka || return 1
  wait_until "the script's title" title_is "VOSKET - example.vka" || return 1
  keys ctrl+Home ctrl+h
  wait_until "the Replace dialog" find_named Replace || return 1
  dialog_keys alt+n ctrl+a
  xdotool type --delay 50 STOP
  dialog_keys alt+p
  xdotool type --delay 50 QUIT
  shot replace_dialog
  # Find Next selects STOP, Replace puts QUIT in its place.
  dialog_keys alt+f alt+r
  wait_until "the replacement" title_is "VOSKET - example.vka*" || return 1
  dialog_keys Escape
  keys ctrl+s
  wait_until "the replaced word in the file" grep -q "^QUIT" "$work/example.vka" || return 1
  quit
}

# Go To Line offers the caret's line and puts the caret on the line asked for.
scenario_go_to_line() {
  start example.vka || return 1
  wait_until "the script's title" title_is "VOSKET - example.vka" || return 1
  keys ctrl+End Up Home
  menu_item e g l || return 1
  wait_until "the Go To Line dialog" find_named "Go To Line" || return 1
  shot go_to_line
  dialog_keys Return
  keys Z ctrl+s
  wait_until "the typed letter on the caret's line" grep -q "^ZSTOP" "$work/example.vka" || {
    grep -n "^Z" "$work/example.vka" | sed 's/^/  typed at: /'
    return 1
  }
  quit
}


# The number of windows: Ctrl+Tab goes through them in the order they were
# made, so the titles seen repeat with that period (two graphs may share
# a title, so titles alone do not count them).
window_count() {
  local seen=() i p
  for ((i = 0; i < 16; i++)); do
    seen+=("$(main_title)")
    keys ctrl+Tab
    sleep 0.3
  done
  for ((p = 1; p <= 8; p++)); do
    for ((i = 0; i + p < 16; i++)); do
      [[ "${seen[i]}" == "${seen[i + p]}" ]] || continue 2
    done
    echo "$p"
    return
  done
  echo 0
}
count_windows() { (($(window_count) == $1)); }

# A second run of a script that plots closes the graph windows of the run
# before: the script, its output and the two graphs of the last run remain.
scenario_graphs_replaced() {
  local dir
  start_script graphs.vka $'SMPL 1 8\nGENR X=TIME(0)\nGENR Y=X*X\nGENR Z=X+1\nGRAPH Y X\nGRAPH Z X\n' || return 1
  wait_until "the run's output" run_started || return 1
  wait_until "two graphs beside the script and its output" count_windows 4 || return 1
  shot graphs_first_run
  keys F5
  # The second run's pictures are C002 and C003; once they are drawn its two
  # graph windows stand in place of the first run's.
  wait_until "the second run's pictures" test -s "$dir/C003.png" || return 1
  wait_until "the second run's graph in front" eval '[[ "$(main_title)" == "VOSKET - Graph" ]]' || return 1
  # The first run's graph windows close while the second run draws; on a
  # loaded machine that can take a while, so the count is waited for.
  local n
  four_windows() {
    n=$(window_count)
    ((n == 4))
  }
  wait_until "the first run's graphs to close" four_windows || {
    echo "  $n windows after two runs (4 expected)"
    return 1
  }
  shot graphs_second_run
  rm -rf "$dir"
  quit
}

# A file dragged from another program and dropped on the window opens as
# File > Open would open it (a real drag between two programs: the mouse
# pressed on a window that drags the file, moved and released over ours).
scenario_drop_file() {
  [[ -x "${VK_DRAG_SOURCE:-}" ]] || {
    echo "  VK_DRAG_SOURCE names no drag source program"
    return 1
  }
  start example.vka || return 1
  wait_until "the script's title" title_is "VOSKET - example.vka" || return 1
  cp "$work/example.vka" "$work/dropped.vka"
  "$VK_DRAG_SOURCE" "$work/dropped.vka" >/dev/null 2>&1 &
  local source_pid=$! source=
  find_source() { source=$(xdotool search --onlyvisible --name '^drag source$' 2>/dev/null | head -1) && [[ -n "$source" ]]; }
  wait_until "the drag source" find_source || return 1
  xdotool windowmove --sync "$source" 900 600 windowactivate --sync "$source" >/dev/null 2>&1
  xdotool mousemove --sync 980 650 mousedown 1
  local x
  for x in 900 800 700 600 500; do
    xdotool mousemove --sync "$x" 450
    sleep 0.2
  done
  xdotool mouseup 1
  wait_until "the dropped script in front" title_is "VOSKET - dropped.vka"
  local held=$?
  shot drop_file
  kill "$source_pid" 2>/dev/null
  ((held == 0)) || return 1
  quit
}

# Clicking a message that names a script line brings the script in front
# with the line marked (messages carry line numbers while the script has
# breakpoints: here one on its last line). The rows of the
# Messages pane are tried from the top until one names a line.
scenario_message_shows_line() {
  local dir
  start_script wrong.vka $'SMPL 1 3\nGENR X=1\nOLSQ NOSUCH X\nSTOP\n' || return 1
  keys ctrl+End Up
  menu_item r b || return 1
  keys F5
  # Until the error's row is there: the output's tab (the second of the tab
  # bar), the Messages tab under the panes (the Watch pane comes in front at
  # the hold), then a click on each row from the top.
  found_row() {
    xdotool mousemove --sync 1060 85 click 1
    local until_next=$((SECONDS + 10))
    until output_in_front || ((SECONDS > until_next)); do sleep 0.2; done
    output_in_front || {
      # No output window: the key came before the engine was ready.
      keys F5
      return 1
    }
    xdotool mousemove --sync 40 987 click 1
    sleep 0.5
    local y
    for ((y = 888; y < 975; y += 7)); do
      xdotool mousemove --sync 300 "$y" click 1
      sleep 0.3
      title_is "VOSKET - wrong.vka" && return 0
    done
    return 1
  }
  wait_until "a message row that brings the script forward" found_row || return 1
  shot message_row_clicked
  # Stop the held run; the script can be edited again.
  keys ctrl+F5
  wait_until "the script editable again" typed_at_end "$dir/wrong.vka" || return 1
  rm -rf "$dir"
  quit
}

# A run that prints without pause leaves the window answering: tabs switch,
# a menu opens and closes, and Stop ends the run, after which the script
# can be edited again.
scenario_chatty_run() {
  local dir
  start_script chatty.vka $'SMPL 1 1\nDO #=1,10000000\nGENR X=#\nENDO\n' || return 1
  wait_until "the run's output" run_started || return 1
  local i
  for ((i = 0; i < 3; i++)); do
    wait_until "the script's tab during the run" tab_in_front 640 "VOSKET - chatty.vka" || return 1
    wait_until "the output's tab during the run" tab_in_front 1060 "VOSKET - Output*" || return 1
  done
  popup_key alt+v || return 1
  keys Escape
  shot chatty_run
  wait_until "the script's tab" tab_in_front 640 "VOSKET - chatty.vka" || return 1
  keys ctrl+F5
  wait_until "the script editable after Stop" typed_at_end "$dir/chatty.vka" || return 1
  rm -rf "$dir"
  quit
}

# Saves the output window in front as FILE through Save Output As, and
# succeeds once FILE holds the run's end (Save waits while the engine runs,
# so the caller's wait tries again).
run_output_saved_as() {
  rm -f "$1"
  keys ctrl+s
  within 10 find_named "Save Output As..." || return 1
  xdotool windowactivate --sync "$dialog" >/dev/null 2>&1
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 20 "$1"
  xdotool key --clearmodifiers Return
  # A long output takes a while to write: the file is read until it ends.
  within 60 holds_run_end "$1"
}
holds_run_end() { test -s "$1" && grep -q "|_STOP" "$1"; }

# Stop between steps, then Run: the run starts from a clean engine (the
# stepped READ leaves no variables behind to be reported as existing).
scenario_stop_between_steps() {
  local dir
  start_script steps.vka $'READ(longley.txt) / NAMES\nSTATS EMPLOY GNP\nSTOP\n' || return 1
  cp "$work/longley.txt" "$dir/"
  # The first step reads the data; its output window opens beside the script.
  keys F6
  wait_until "the step's output" tab_in_front 1060 "VOSKET - Output*" || return 1
  wait_until "the script's tab" tab_in_front 640 "VOSKET - steps.vka" || return 1
  keys ctrl+F5
  wait_until "the run's output" run_started || return 1
  shot stop_between_steps
  wait_until "the run's output saved" run_output_saved_as "$dir/run.out" || return 1
  if grep -q "CURRENTLY EXISTS" "$dir/run.out"; then
    grep "CURRENTLY EXISTS" "$dir/run.out" | head -3 | sed 's/^/  /'
    return 1
  fi
  rm -rf "$dir"
  quit
}

# Ctrl+Tab until a window whose title matches the pattern is in front.
# shellcheck disable=SC2053  # the title is matched against a pattern
title_matches() { [[ "$(main_title)" == $1 ]]; }
brought_forward() {
  local i
  for ((i = 0; i < 6; i++)); do
    title_matches "$1" && return 0
    keys ctrl+Tab
    within 3 title_matches "$1" && return 0
  done
  return 1
}
# Copies the whole formatted output into typed.vka (Select All, Copy, then
# Select All, Paste and Save there); succeeds once the copy holds the run's
# end.
formatted_copied() {
  brought_forward "VOSKET - Output:*example.vka*" || return 1
  keys ctrl+a ctrl+c
  brought_forward "VOSKET - typed.vka*" || return 1
  keys ctrl+a ctrl+v ctrl+s
  within 5 grep -q "STOP" "$work/typed.vka"
}

# The formatted output keeps the lines of a run apart: a comment, a command
# and the last line each stand on their own line.
scenario_formatted_lines() {
  start typed.vka example.vka || return 1
  wait_until "the script's title" title_is "VOSKET - example.vka" || return 1
  menu_item r u || return 1
  wait_until "the run's output" run_started || return 1
  wait_until "the formatted output copied" formatted_copied || return 1
  shot formatted_lines
  local line
  for line in "* Is the price deflator needed?" "TEST PRICEDEF=0"; do
    sed 's/ *$//' "$work/typed.vka" | grep -qxF -e "$line" -e "|_$line" || {
      echo "  \"$line\" is not a line of its own:"
      grep -F "$line" "$work/typed.vka" | head -2 | sed 's/^/    /'
      return 1
    }
  done
  quit
}

# A command that prints two warnings for each of 300,000 observations: the
# output window shows every line (its saved text holds all 600,000 warnings
# and the run's end); then ten such commands, and Stop ends the run while the
# warnings pour in, after which the script can be edited again.
scenario_warning_flood() {
  local dir
  local end
  end=$(mktemp -u)
  start_script flood.vka $'SMPL 1 300000\nGENR Y=0\nGENR X=LOG(Y)\nSMPL 1 1\n'"WRITE($end) Y"$'\nSTOP\n' ||
    return 1
  wait_until "the run's output" run_started || return 1
  shot warning_flood
  # The run's last command writes a file: the output is saved after it.
  wait_until "the run's end" test -s "$end" || return 1
  rm -f "$end"
  wait_until "the run's output saved" run_output_saved_as "$dir/flood.out" || return 1
  local warnings
  warnings=$(grep -c '\.\.\.WARNING\.\.' "$dir/flood.out")
  if ((warnings != 600000)) || ! grep -q "OBSERVATION 300000 USED MISSING" "$dir/flood.out"; then
    echo "  the saved output holds $warnings warnings"
    tail -3 "$dir/flood.out" | sed 's/^/    /'
    return 1
  fi
  rm -rf "$dir"
  quit || return 1
  local ten=$'SMPL 1 300000\nGENR Y=0\n' i
  for ((i = 0; i < 10; i++)); do ten+=$'GENR X=LOG(Y)\n'; done
  start_script flood.vka "$ten"$'STOP\n' || return 1
  wait_until "the run's output" run_started || return 1
  wait_until "the script's tab during the run" tab_in_front 640 "VOSKET - flood.vka" || return 1
  keys ctrl+F5
  wait_until "the script editable after Stop" typed_at_end "$dir/flood.vka" || return 1
  shot warning_flood_stopped
  rm -rf "$dir"
  quit
}

scenarios=("$@")
((${#scenarios[@]})) || scenarios=(recent_file ctrl_w quit_asks_about_output breakpoint_after_read completion
  replace_mnemonics go_to_line graphs_replaced drop_file message_shows_line
  chatty_run stop_between_steps formatted_lines warning_flood)
run_scenarios "${scenarios[@]}"
