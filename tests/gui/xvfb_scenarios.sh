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
run_scenarios "${scenarios[@]}"
