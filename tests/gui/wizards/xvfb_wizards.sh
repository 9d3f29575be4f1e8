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


# F5 until the data script has run, which its last line shows by writing
# ready.txt (a key pressed while the engine still starts up is not a run;
# a run that is only slow is not asked for again while its output is in
# front).
run_data_script() {
  local deadline=$((SECONDS + limit))
  until [[ -s "$data_dir/ready.txt" ]]; do
    if ((SECONDS > deadline)); then
      echo "  the data script did not run"
      return 1
    fi
    title_has "(Output)" || keys F5
    local t=$((SECONDS + 10))
    until [[ -s "$data_dir/ready.txt" ]] || ((SECONDS > t)); do sleep 0.2; done
  done
}

# Longley's data in memory: a script that reads it, run with F5.
start_with_data() {
  data_dir=$(mktemp -d)
  cp "$source_dir/examples/longley.txt" "$data_dir/"
  printf 'READ(%s/longley.txt) / NAMES\nWRITE(%s/ready.txt) GNP / FORMAT=FREE\n' \
    "$data_dir" "$data_dir" >"$data_dir/data.vka"
  start "$data_dir/data.vka" || return 1
  wait_until "the data script" title_has "data.vka" || return 1
  run_data_script
}

# Opens an Analytics item by its place in the menu (Down presses from the
# first item, then Right and Down in its submenu) until the wizard with this
# caption shows; a "no data" box while the run still reads is answered and
# the menu tried again.
open_wizard() {
  local caption=$1 downs=$2 sub=$3 deadline=$((SECONDS + limit)) i base
  until find_named "$caption"; do
    if find_box; then
      xdotool windowactivate --sync "$box" >/dev/null 2>&1
      xdotool key --window "$box" Return
      wait_until "the box to close" eval '! find_box' || return 1
    fi
    base=$(visible_windows)
    popup_key alt+a || return 1
    for ((i = 0; i < downs; i++)); do xdotool key --clearmodifiers Down; done
    if [[ -n "$sub" ]]; then
      local before
      before=$(visible_windows)
      xdotool key --clearmodifiers Right
      # A Down lost while the menu took the keyboard leaves another item
      # highlighted, with no submenu: close the menus and start again.
      if ! within 10 more_windows_than "$before"; then
        if ((SECONDS > deadline)); then
          echo "  timed out waiting for the submenu"
          return 1
        fi
        close_menus "$base" || return 1
        continue
      fi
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

# The analysis is stored and runs: its output window opens beside the
# script (Ctrl+Tab walks the windows until it is in front). Storing it
# changes the untitled workspace, which asks for a name: it stays untitled.
keep_untitled() {
  local ask
  ask=$(xdotool search --onlyvisible --name '^Select a name for the Workspace' 2>/dev/null | head -1)
  if [[ -n "$ask" ]]; then
    xdotool windowactivate --sync "$ask" >/dev/null 2>&1
    xdotool key --clearmodifiers Escape
    sleep 0.5
  fi
}
output_in_front() {
  keep_untitled
  title_has "$1 (Output)" && return 0
  keys ctrl+Tab
  sleep 0.5
  title_has "$1 (Output)"
}
wait_for_output() {
  wait_until "the sheet to close" eval '! find_named "$1"' || return 1
  wait_until "the output window $2" output_in_front "$2"
}

# The sheet's "Run...", the rightmost button along its bottom edge, clicked
# with the mouse.
click_run() {
  local WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$dialog" | grep -E '^(WIDTH|HEIGHT)=')"
  xdotool windowactivate --sync "$dialog" >/dev/null 2>&1
  xdotool mousemove --window "$dialog" $((WIDTH - 50)) $((HEIGHT - 26)) click 1
}
# The next tab of the sheet.
next_tab() {
  dialog_keys ctrl+Tab
  sleep 1
}

# A data file of gretl's with observations in <obs> elements: its columns
# (from the first, or only the named columns) written as a READ script.
gretl_data() {
  local file=$1 names=$2 columns=${3:-}
  data_dir=$(mktemp -d)
  awk -v cols="$columns" '
    /<obs>/ { sub(/.*<obs>/, ""); sub(/<\/obs>.*/, ""); n = split($0, v, " ")
             if (cols == "") { print } else { m = split(cols, c, " "); line = ""
               for (i = 1; i <= m; i++) line = line (i > 1 ? " " : "") v[c[i]]; print line } }
  ' "$file" >"$data_dir/data.txt"
  printf 'READ(%s/data.txt) %s\nWRITE(%s/ready.txt) %s / FORMAT=FREE\n' \
    "$data_dir" "$names" "$data_dir" "${names%% *}" >"$data_dir/data.vka"
  start "$data_dir/data.vka" || return 1
  wait_until "the data script" title_has "data.vka" || return 1
  run_data_script
}

# Ordinary Least Squares > Multivariate Linear Regression: EMPLOY on GNP,
# picked from the variable tree; the sheet's Run stores and runs it.
scenario_ols() {
  start_with_data || return 1
  open_wizard "Ordinary Least Squares - Linear Regression" 14 0 || return 1
  dialog_keys E alt+d
  sleep 0.5
  dialog_keys G alt+a
  sleep 0.5
  shot ols_variables
  click_run
  wait_for_output "Ordinary Least Squares - Linear Regression" "Linear Regression" || return 1
  sleep 2
  shot ols_output
  quit
}

# Stepwise least squares: EMPLOY on GNP, POPUL and YEAR; in the advanced
# options' stepwise dialog POPUL moves from "Always in:" to "Stepped in:",
# and the run regresses EMPLOY on GNP and YEAR with POPUL stepped in.
scenario_stepwise() {
  start_with_data || return 1
  open_wizard "Ordinary Least Squares - Linear Regression" 14 0 || return 1
  dialog_keys E alt+d
  sleep 0.5
  for v in G "P O" Y; do # GNP, POPUL, YEAR
    dialog_keys $v alt+a
    sleep 0.8
  done
  next_tab # the options: the first check box has the focus
  # Past the other twelve boxes, the model form and four buttons.
  dialog_keys $(printf 'Tab %.0s' {1..17}) space # Advanced...
  wait_until "the advanced options" find_named "Advanced Options" || return 1
  # Past the method, four boxes and "Do not multiply by sigma^2".
  dialog_keys $(printf 'Tab %.0s' {1..6}) space # Stepwise...
  wait_until "the stepwise dialog" find_named "Stepwise Regression" || return 1
  dialog_keys space Tab P Tab space # on, POPUL in "Always in:", ">" (back to the list)
  sleep 0.5
  shot stepwise_lists
  dialog_keys Return # from the "Always in:" list: OK
  wait_until "the stepwise dialog to close" eval '! find_named "Stepwise Regression"' || return 1
  find_named "Advanced Options" || return 1
  dialog_keys shift+Tab Return # from the last check box: OK
  wait_until "the advanced options to close" eval '! find_named "Advanced Options"' || return 1
  find_named "Ordinary Least Squares - Linear Regression" || return 1
  click_run
  wait_for_output "Ordinary Least Squares - Linear Regression" "Linear Regression" || return 1
  sleep 2
  shot stepwise_output
  quit
}

# Write or Print Active Variables (F12): GNP picked from the tree of the
# variables in memory and written to a file named on the page; the file is
# then on the disk.
scenario_write() {
  start_with_data || return 1
  local caption="Write or Print Active Variables - Write Variables" deadline=$((SECONDS + limit))
  until find_named "$caption"; do
    if find_box; then # no variable in memory yet
      xdotool windowactivate --sync "$box" >/dev/null 2>&1
      xdotool key --window "$box" Return
    fi
    keys F12
    local t=$((SECONDS + 20))
    until find_named "$caption" || find_box || ((SECONDS > t)); do sleep 0.3; done
    ((SECONDS > deadline)) && return 1
  done
  dialog_keys G alt+a # the tree has the focus
  sleep 0.5
  # Past Add, Remove, the list and the two chosen radio buttons.
  dialog_keys Tab Tab Tab Tab Tab Tab
  xdotool type --delay 40 "$data_dir/gnp.csv"
  sleep 0.5
  shot write_variables
  click_run
  wait_until "the written file" eval 'keep_untitled; test -s "$data_dir/gnp.csv"' || return 1
  shot write_done
  quit
}

# Descriptive Statistics > Statistics for Multiple Variables on GNP.
scenario_statistics() {
  start_with_data || return 1
  local caption="Descriptive Statistics - Statistics for Multiple Variables"
  open_wizard "$caption" 13 0 || return 1
  dialog_keys G alt+a
  sleep 0.5
  shot stat_variables
  click_run
  wait_for_output "$caption" "Statistics for Multiple Variables" || return 1
  sleep 2
  shot stat_output
  quit
}

# Two Stage Least Squares: EMPLOY on GNP with POPUL and YEAR as exogenous
# variables, picked on the options tab.
scenario_two_stage() {
  start_with_data || return 1
  open_wizard "Two Stage Least Squares" 12 "" || return 1
  dialog_keys E alt+d
  sleep 0.5
  dialog_keys G alt+a
  sleep 0.5
  next_tab # the options tab: its exogenous list has the focus
  xdotool type --delay 40 PO
  dialog_keys alt+a
  sleep 0.5
  dialog_keys Y alt+a
  sleep 0.5
  shot two_stage_options
  click_run
  wait_for_output "Two Stage Least Squares" "Two Stage Least Squares" || return 1
  sleep 2
  shot two_stage_output
  quit
}

# Probability Distributions > Compute Probability Values: the normal
# distribution of GNP with its mean and variance typed in its settings.
scenario_distribution() {
  start_with_data || return 1
  local caption="Probability Distributions - Compute Probability Values"
  open_wizard "$caption" 20 0 || return 1
  dialog_keys G alt+a
  sleep 0.5
  next_tab # the distribution tab: its list has the focus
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
  find_named "$caption" || return 1
  click_run
  wait_for_output "$caption" "Compute Probability Values" || return 1
  sleep 2
  shot distribution_output
  quit
}

# Probit Regression on the grade data: GRADE on GPA, TUCE and PSI.
scenario_probit() {
  gretl_data /usr/share/gretl/data/greene/greene19_1.gdt "GPA TUCE PSI GRADE" || return 1
  open_wizard "Probit Regression" 6 "" || return 1
  for v in G T P; do # GPA, TUCE, PSI
    dialog_keys "$v" alt+a
    sleep 0.8
  done
  dialog_keys G R alt+d # GRADE
  sleep 0.5
  shot probit_variables
  click_run
  wait_for_output "Probit Regression" "Probit Regression" || return 1
  sleep 2
  shot probit_output
  quit
}

# ARIMA Modelling > Model Identification on the airline series.
scenario_arima() {
  gretl_data /usr/share/gretl/data/misc/bjg.gdt LG 2 || return 1
  local caption="ARIMA Modelling - ARIMA Identification"
  open_wizard "$caption" 18 0 || return 1
  dialog_keys L alt+a
  sleep 0.5
  shot arima_variable
  click_run
  wait_for_output "$caption" "ARIMA Identification" || return 1
  sleep 2
  shot arima_output
  quit
}

# The "New" button of a page's line list, four buttons before the list that
# has the focus, opens an editor on a new entry; the text typed into it is
# kept with Return.
new_line() {
  dialog_keys shift+Tab shift+Tab shift+Tab shift+Tab space
  sleep 0.5
  xdotool type --delay 40 "$1"
  dialog_keys Return
  sleep 0.5
}

# Nonlinear Regression: EMPLOY = A + B*GNP on Longley's data, the equation
# entered with the list's New button on the Equations tab; on the
# Coefficients tab the number of coefficients and two starting values added
# as rows with Name:, Value: and Return.
scenario_nonlinear() {
  start_with_data || return 1
  local caption="Nonlinear Regression - Nonlinear Least Squares"
  open_wizard "$caption" 16 0 || return 1
  next_tab # the options
  next_tab # the equations: their list has the focus
  new_line 'EMPLOY = A + B*GNP'
  shot nonlinear_equations
  next_tab # the coefficients: their number has the focus
  xdotool type --delay 40 2
  # The starting-value buttons, two down to the listed values; past the
  # vector (disabled) to the name.
  dialog_keys Tab Down Down Tab
  sleep 0.5
  xdotool type --delay 40 A
  dialog_keys Tab
  xdotool type --delay 40 50000
  dialog_keys Return shift+Tab ctrl+a
  xdotool type --delay 40 B
  dialog_keys Tab ctrl+a
  xdotool type --delay 40 0.03
  dialog_keys Return
  sleep 0.5
  shot nonlinear_coefficients
  click_run
  wait_for_output "$caption" "Nonlinear Least Squares" || return 1
  sleep 2
  shot nonlinear_output
  quit
}

# Ordinary Least Squares > Specify Restrictions: EMPLOY on GNP and POPUL with
# the restriction typed into a new entry of the restrictions list.
scenario_restrictions() {
  start_with_data || return 1
  local caption="Ordinary Least Squares - Restrictions"
  open_wizard "$caption" 14 26 || return 1
  dialog_keys E alt+d
  sleep 0.5
  for v in G "P O"; do # GNP, POPUL
    dialog_keys $v alt+a
    sleep 0.8
  done
  next_tab # the options
  next_tab # the diagnostics
  next_tab # the restrictions: their list has the focus
  new_line 'GNP + POPUL = 0'
  shot restrictions_list
  click_run
  wait_for_output "$caption" "Restrictions" || return 1
  sleep 2
  shot restrictions_output
  quit
}

# Systems of Equations: two equations made in the "Add Equation" dialog
# (EMPLOY on GNP, ARMED on YEAR) and the exogenous variables POPUL and YEAR.
scenario_system() {
  start_with_data || return 1
  local caption="Systems of Equations"
  open_wizard "$caption" 8 "" || return 1
  local first=1 eq
  for eq in "E G" "A Y"; do # dependent, independent
    if ((first)); then
      dialog_keys Tab space # from the equation list: "Add..."
      first=0
    else
      dialog_keys space # the focus is back on "Add..."
    fi
    wait_until "the equation dialog" find_named "Add Equation" || return 1
    dialog_keys "${eq% *}" alt+d
    sleep 0.5
    dialog_keys "${eq#* }" alt+a
    sleep 0.5
    shot "system_equation_${eq% *}"
    dialog_keys Return
    wait_until "the equation dialog to close" eval '! find_named "Add Equation"' || return 1
    find_named "$caption" || return 1
  done
  dialog_keys Tab Tab # past "Remove" to the available exogenous variables
  xdotool type --delay 40 PO
  dialog_keys alt+a
  sleep 0.5
  dialog_keys Y alt+a
  sleep 0.5
  shot system_options
  click_run
  wait_for_output "$caption" "Systems of Equations" || return 1
  sleep 2
  shot system_output
  quit
}

scenarios=("$@")
((${#scenarios[@]})) || scenarios=(ols stepwise statistics two_stage distribution probit arima nonlinear restrictions system write)
run_scenarios "${scenarios[@]}"
