# Shared helpers of the scenarios against the real vosketw under a virtual
# display. A scenario script sources this file after its own usage lines:
#
#   source "$(dirname "$0")/../xvfb_lib.sh"   (or the path from its folder)
#   xvfb_enter PROGRAM SOURCE_DIR "$@"         re-runs the script under xvfb-run
#   scenario_<name>() { start ... ; ... ; quit; }
#   run_scenarios <name>...                    window manager, each scenario, exit status
#
# Every wait polls with a bounded retry loop and a generous limit, so a loaded
# machine only makes it slower. Exits 77 (skipped) when xvfb-run is missing.

# Re-runs the calling script under a virtual display (once).
xvfb_enter() {
  program=$(realpath "$1")
  source_dir=$(realpath "$2")
  if [[ -z "${VK_SCENARIO_DISPLAY:-}" ]]; then
    command -v xvfb-run >/dev/null || {
      echo "xvfb-run is not installed: scenarios skipped"
      exit 77
    }
    export VK_SCENARIO_DISPLAY=1
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
  fi
}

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

# Polls a command for at most N seconds (a try that the caller repeats).
within() {
  local until_next=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS > until_next)) && return 1
    sleep 0.2
  done
}

title_of() { xdotool getwindowname "$1" 2>/dev/null; }
# The main window's title. A window the program made anew (Qt does so when
# a window changes state early on a loaded machine) is looked up again.
main_title() {
  [[ -n "$main" ]] || return 1
  title_of "$main" && return 0
  if declare -F find_frame >/dev/null; then find_frame; else find_main; fi && title_of "$main"
}
# The program's main window ("VOSKET - <document>").
find_main() { main=$(xdotool search --onlyvisible --name '^VOSKET - ' 2>/dev/null | head -1) && [[ -n "$main" ]]; }
title_is() { [[ "$(main_title)" == "$1" ]]; }
# A message box of the program (its title is "VOSKET" alone).
find_box() { box=$(xdotool search --onlyvisible --name '^VOSKET$' 2>/dev/null | head -1) && [[ -n "$box" ]]; }
# A visible window titled exactly $1 (in $dialog), and keys sent to it.
find_named() { dialog=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) && [[ -n "$dialog" ]]; }
dialog_keys() {
  xdotool windowactivate --sync "$dialog" >/dev/null 2>&1
  xdotool key --clearmodifiers "$@"
}
# Closes the visible window titled $1 with Escape. On a loaded machine a key
# sent before the window took the focus is lost: Escape is pressed again,
# but only while the window still shows.
close_named() {
  local name=$1 deadline=$((SECONDS + limit))
  while find_named "$name"; do
    if ((SECONDS > deadline)); then
      echo "  timed out waiting for $name to close"
      return 1
    fi
    dialog_keys Escape
    within 10 eval '! find_named "$name"' && return 0
  done
  # Closed between a try's end and the next look.
  return 0
}
title_has() { [[ "$(main_title)" == *"$1"* ]]; }
no_program() { ! kill -0 "$pid" 2>/dev/null; }

keys() {
  xdotool windowactivate --sync "$main" >/dev/null 2>&1 || xdotool windowfocus "$main"
  xdotool key --clearmodifiers "$@"
}

visible_windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
more_windows_than() { (($(visible_windows) > $1)); }
# Presses a key that opens a popup (a menu, a submenu, a completion list)
# and waits until the popup shows. On a loaded machine a key can be lost
# (typed before the window took the focus): it is pressed again, but only
# while no popup has shown, so a second press never closes a popup the
# first one opened.
popup_key() {
  local before deadline=$((SECONDS + limit))
  before=$(visible_windows)
  keys "$1"
  until within 10 more_windows_than "$before"; do
    if ((SECONDS > deadline)); then
      echo "  timed out waiting for the popup of $1"
      return 1
    fi
    more_windows_than "$before" && return 0
    keys "$1"
  done
}
# Closes the program's menus until no more windows show than $1.
close_menus() {
  local i menus_gone_at=$1
  for i in 1 2 3 4; do
    more_windows_than "$menus_gone_at" || return 0
    xdotool key --clearmodifiers Escape
    within 10 eval '! more_windows_than "$menus_gone_at"' && return 0
  done
  ! more_windows_than "$menus_gone_at"
}
# menu_item <menu letter> [<submenu letter> ...] <item letter>
# Opens a menu with its Alt key and, once the menu shows (a key typed before
# would go to the editor), each submenu by its key, and picks the item by its
# key. A submenu that does not show (its key lost while the menu took the
# keyboard) closes the menus and starts again: nothing was picked yet.
menu_item() {
  local deadline=$((SECONDS + limit)) base before k ok
  local subs=("${@:2:$#-2}") item=${!#}
  while :; do
    base=$(visible_windows)
    popup_key "alt+$1" || return 1
    ok=1
    for k in "${subs[@]}"; do
      before=$(visible_windows)
      xdotool key --clearmodifiers "$k"
      within 10 more_windows_than "$before" || {
        ok=0
        break
      }
    done
    if ((ok)); then
      xdotool key --clearmodifiers "$item"
      return 0
    fi
    if ((SECONDS > deadline)); then
      echo "  timed out waiting for the submenu ${subs[*]} of alt+$1"
      return 1
    fi
    close_menus "$base" || return 1
  done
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

# Starts a window manager, runs each named scenario (scenario_<name>) and
# exits non-zero when one failed.
run_scenarios() {
  openbox >/dev/null 2>&1 &
  local wm=$!
  wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
  wait_until "the window manager" wm_ready
  local failed=0 s
  for s in "$@"; do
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
}
