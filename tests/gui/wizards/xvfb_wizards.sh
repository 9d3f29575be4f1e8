#!/usr/bin/env bash
# The analysis wizards against the real vosketw under a virtual display,
# driven with keys:
#
#   xvfb_wizards.sh VOSKETW SOURCE_DIR [SCENARIO...]
#
# Exits 77 (skipped) when xvfb-run is not installed.
set -uo pipefail
source "$(dirname "$(realpath "$0")")/../xvfb_lib.sh"
xvfb_enter "$@"
shift 2

find_named() { dialog=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) && [[ -n "$dialog" ]]; }
dialog_keys() {
  xdotool windowactivate --sync "$dialog" >/dev/null 2>&1
  xdotool key --clearmodifiers "$@"
}
title_has() { [[ "$(main_title)" == *"$1"* ]]; }

# Longley's data in memory: a script that reads it, run with F5.
start_with_data() {
  data_dir=$(mktemp -d)
  cp "$source_dir/examples/longley.txt" "$data_dir/"
  printf 'READ(%s/longley.txt) / NAMES\n' "$data_dir" >"$data_dir/data.vka"
  start "$data_dir/data.vka" || return 1
  wait_until "the data script" title_has "data.vka" || return 1
  keys F5
}

# Opens an Analytics item by its place in the menu (Down presses from the
# first item, then Right and Down in its submenu) until the wizard with this
# caption shows; a "no data" box while the run still reads is answered and
# the menu tried again.
open_wizard() {
  local caption=$1 downs=$2 sub=$3 deadline=$((SECONDS + limit)) i
  until find_named "$caption"; do
    if find_box; then
      xdotool windowactivate --sync "$box" >/dev/null 2>&1
      xdotool key --window "$box" Return
      sleep 1
    fi
    popup_key alt+a || return 1
    for ((i = 0; i < downs; i++)); do xdotool key --clearmodifiers Down; done
    if [[ -n "$sub" ]]; then
      local before
      before=$(visible_windows)
      xdotool key --clearmodifiers Right
      wait_until "the submenu" eval '(($(visible_windows) > before))' || return 1
      for ((i = 0; i < sub; i++)); do xdotool key --clearmodifiers Down; done
    fi
    xdotool key --clearmodifiers Return
    local t=$((SECONDS + 20))
    until find_named "$caption" || find_box || ((SECONDS > t)); do sleep 0.3; done
    if ((SECONDS > deadline)); then
      echo "  no wizard $caption"
      return 1
    fi
  done
}

# The wizard's text goes into a script and runs: its output window opens
# beside the script (Ctrl+Tab walks the windows until it is in front).
output_in_front() {
  title_has "$1 (Output)" && return 0
  keys ctrl+Tab
  sleep 0.5
  title_has "$1 (Output)"
}
wait_for_output() {
  wait_until "the wizard to close" eval '! find_named "$1"' || return 1
  wait_until "the output window $2" output_in_front "$2"
}

# Ordinary Least Squares > Multivariate Linear Regression: EMPLOY on GNP.
scenario_ols() {
  start_with_data || return 1
  open_wizard "Linear Regression" 14 0 || return 1
  shot ols_intro
  dialog_keys Return # intro: Next
  sleep 1
  dialog_keys E alt+d
  sleep 0.5
  dialog_keys G alt+a
  sleep 0.5
  shot ols_variables
  dialog_keys Return Return # the options page, the final page
  sleep 1
  shot ols_final
  dialog_keys Return # Finish
  wait_for_output "Linear Regression" OLS || return 1
  sleep 2
  shot ols_output
  quit
}

# Descriptive Statistics > Statistics for Multiple Variables on GNP.
scenario_statistics() {
  start_with_data || return 1
  open_wizard "Statistics for Multiple Variables" 13 0 || return 1
  dialog_keys Return # intro: Next
  sleep 1
  dialog_keys G alt+a
  sleep 0.5
  shot stat_variables
  dialog_keys Return Return # the options page, the final page
  sleep 1
  dialog_keys Return # Finish
  wait_for_output "Statistics for Multiple Variables" STAT || return 1
  sleep 2
  shot stat_output
  quit
}

# Two Stage Least Squares: EMPLOY on GNP with POPUL and YEAR as exogenous
# variables, picked on the options page.
scenario_two_stage() {
  start_with_data || return 1
  open_wizard "Two Stage Least Squares" 12 "" || return 1
  dialog_keys Return # intro: Next
  sleep 1
  dialog_keys E alt+d
  sleep 0.5
  dialog_keys G alt+a
  sleep 0.5
  dialog_keys Return # the options page: its exogenous list has the focus
  sleep 1
  xdotool type --delay 40 PO
  dialog_keys alt+a
  sleep 0.5
  dialog_keys Y alt+a
  sleep 0.5
  shot two_stage_options
  dialog_keys Return # the final page
  sleep 1
  dialog_keys Return # Finish
  wait_for_output "Two Stage Least Squares" 2SLS || return 1
  sleep 2
  shot two_stage_output
  quit
}

# Probability Distributions > Compute Probability Values: the normal
# distribution of GNP with its mean and variance typed in its settings.
scenario_distribution() {
  start_with_data || return 1
  open_wizard "Compute Probability Values" 20 0 || return 1
  dialog_keys Return # intro: Next
  sleep 1
  dialog_keys G alt+a
  sleep 0.5
  dialog_keys Return # the distribution page: its list has the focus
  sleep 1
  xdotool type --delay 40 Nor
  sleep 0.5
  dialog_keys Tab space # Settings...
  wait_until "the settings" find_named "Normal Distribution" || return 1
  dialog_keys ctrl+a
  xdotool type --delay 40 400000
  dialog_keys Tab ctrl+a
  xdotool type --delay 40 10000000000
  shot distribution_settings
  dialog_keys Return
  wait_until "the settings to close" eval '! find_named "Normal Distribution"' || return 1
  find_named "Compute Probability Values" || return 1
  dialog_keys Return # the final page
  sleep 1
  dialog_keys Return # Finish
  wait_for_output "Compute Probability Values" DISTRIB || return 1
  sleep 2
  shot distribution_output
  quit
}

scenarios=("$@")
((${#scenarios[@]})) || scenarios=(ols statistics two_stage distribution)
run_scenarios "${scenarios[@]}"
