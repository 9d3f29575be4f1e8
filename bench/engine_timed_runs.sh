# Sourced by the whole-script benchmarks. time_engine_runs RUN... runs each
# $work/RUN.vka through both engine libraries (binary64 with PAR=$par_dp,
# binary128 with PAR=$par_qp) under timed_run.py and prints one line per
# run: wall, user and system seconds and peak memory. Needs $build, $work,
# $par_dp and $par_qp; $precs, when set, names the engines to run ("dp",
# "qp" or both). Each script runs from a folder of its own: the
# runner copies the data files beside a script into the run's folder, and
# copying the benchmark's data there would be timed with the run.
time_engine_runs() {
  local pair prec entry par run
  for pair in "dp VOSKETX $par_dp" "qp VOSKETQX $par_qp"; do
    read -r prec entry par <<< "$pair"
    [[ " ${precs:-dp qp} " == *" $prec "* ]] || continue
    for run in "$@"; do
      mkdir -p "$work/scripts"
      cp "$work/$run.vka" "$work/scripts/$run.vka"
      echo "{script} out.lst PAR=$par" > "$work/scripts/$run.cmd"
      python3 "$(dirname "${BASH_SOURCE[0]}")/timed_run.py" "$prec $run" \
        "$build/tests/scripts/script_runner" "$build/engine/libvosket$prec.so" "$entry" \
        "$work/scripts/$run.vka" - --prec="$prec" > "$work/$prec.$run.log" 2>&1 || true
      tail -n 1 "$work/$prec.$run.log"
    done
  done
}
