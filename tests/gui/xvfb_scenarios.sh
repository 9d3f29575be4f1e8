#!/usr/bin/env bash
# Scenarios against the real vosketw under a virtual display: an X server
# (xvfb-run), a window manager (openbox) and keys sent with xdotool, each
# scenario with a fresh profile. Every wait polls with a bounded retry loop and
# a generous limit, so a loaded machine only makes it slower.
#
#   xvfb_scenarios.sh VOSKETW SOURCE_DIR [SCENARIO...]
#
# Exits 77 (skipped) when xvfb-run is not installed.
set -uo pipefail

program=$(realpath "$1")
source_dir=$(realpath "$2")
shift 2

if [[ -z "${VK_SCENARIO_DISPLAY:-}" ]]; then
  command -v xvfb-run >/dev/null || {
    echo "xvfb-run is not installed: scenarios skipped"
    exit 77
  }
  export VK_SCENARIO_DISPLAY=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$program" "$source_dir" "$@"
fi

limit=${VK_SCENARIO_LIMIT:-240}  # seconds any one wait may take
shots=${VK_SCENARIO_SHOTS:-}      # a folder for screenshots, when set
unset QT_QPA_PLATFORM

# Polls a command until it succeeds or the limit passes.
wait_until() {
  local what=$1
  shift
  local deadline=$((SECONDS + limit))
  until "$@"; do
    if ((SECONDS > deadline)); then
      echo "  timed out waiting for $what"
      return 1
    fi
    sleep 0.2
  done
}

title_of() { xdotool getwindowname "$1" 2>/dev/null; }
main_title() { [[ -n "$main" ]] && title_of "$main"; }
# The program's main window ("VOSKET - <document>").
find_main() { main=$(xdotool search --onlyvisible --name '^VOSKET - ' 2>/dev/null | head -1) && [[ -n "$main" ]]; }
title_is() { [[ "$(main_title)" == "$1" ]]; }
# A message box of the program (its title is "VOSKET" alone).
find_box() { box=$(xdotool search --onlyvisible --name '^VOSKET$' 2>/dev/null | head -1) && [[ -n "$box" ]]; }
no_program() { ! kill -0 "$pid" 2>/dev/null; }

keys() {
  xdotool windowactivate --sync "$main" >/dev/null 2>&1 || xdotool windowfocus "$main"
  xdotool key --clearmodifiers "$@"
}

# Opens a menu with its Alt key and, once the menu shows (a loaded machine
# may take a while, and a key typed before would go to the editor), picks
# the item by its key.
visible_windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
# Presses a key that opens a popup (a menu, a submenu, a completion list)
# and waits until the popup shows.
popup_key() {
  local before
  before=$(visible_windows)
  keys "$1"
  wait_until "the popup of $1" eval '(($(visible_windows) > before))'
}
# menu_item <menu letter> [<submenu letter> ...] <item letter>
menu_item() {
  popup_key "alt+$1" || return 1
  shift
  while (($# > 1)); do
    local before
    before=$(visible_windows)
    xdotool key --clearmodifiers "$1"
    wait_until "the submenu $1" eval '(($(visible_windows) > before))' || return 1
    shift
  done
  xdotool key --clearmodifiers "$1"
}

shot() { [[ -n "$shots" ]] && import -window root "$shots/$1.png" 2>/dev/null; true; }

# Starts the program in the scenario's folder with a fresh profile.
start() {
  work=$(mktemp -d)
  export HOME=$work XDG_CONFIG_HOME=$work/config
  cp "$source_dir/examples/example.vka" "$source_dir/examples/longley.txt" "$work/"
  cp "$source_dir/examples/example.vka" "$work/other.vka"
  : >"$work/typed.vka"
  (cd "$work" && exec "$program" "$@" >"$work/stderr.txt" 2>&1) &
  pid=$!
  main=
  wait_until "the main window" find_main
}

# Quit, answering No to every question, and wait for the program to end.
quit() {
  keys ctrl+q
  local deadline=$((SECONDS + limit))
  until no_program; do
    if find_box; then
      xdotool windowactivate --sync "$box" >/dev/null 2>&1
      xdotool key --window "$box" alt+n
    fi
    if ((SECONDS > deadline)); then
      echo "  the program did not end"
      kill "$pid" 2>/dev/null
      return 1
    fi
    sleep 0.2
  done
}

finish() {
  if ! no_program; then
    kill "$pid" 2>/dev/null
    wait_until "the program to end" no_program
  fi
  grep -q "Ambiguous shortcut" "$work/stderr.txt" && {
    echo "  stderr: $(grep "Ambiguous shortcut" "$work/stderr.txt" | head -1)"
    return 1
  }
  rm -rf "$work"
  true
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
  keys F5
  wait_until "the output window" eval '[[ "$(main_title)" == "VOSKET - Output"* ]]' || return 1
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
  keys F5
  wait_until "the output window" eval '[[ "$(main_title)" == "VOSKET - Output"* ]]' || return 1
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
scenario_completion() {
  start typed.vka || return 1
  wait_until "the script's title" title_is "VOSKET - typed.vka" || return 1
  keys O L
  popup_key ctrl+space || return 1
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

find_named() { dialog=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) && [[ -n "$dialog" ]]; }
dialog_keys() {
  xdotool windowactivate --sync "$dialog" >/dev/null 2>&1
  xdotool key --clearmodifiers "$@"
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

scenarios=("$@")
((${#scenarios[@]})) || scenarios=(recent_file ctrl_w quit_asks_about_output breakpoint_after_read completion
  replace_mnemonics go_to_line)

openbox >/dev/null 2>&1 &
wm=$!
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
wait_until "the window manager" wm_ready

failed=0
for s in "${scenarios[@]}"; do
  echo "scenario $s"
  if "scenario_$s" && finish; then
    echo "  passed"
  else
    shot "failed_$s"
    [[ -f "$work/stderr.txt" ]] && tail -5 "$work/stderr.txt" | sed 's/^/  stderr: /'
    finish >/dev/null
    echo "  FAILED"
    failed=1
  fi
done
kill "$wm" 2>/dev/null
exit $failed
