# Sourced by the whole-script benchmarks. time_engine_runs RUN... runs each
# $work/RUN.vka through both engine libraries (binary64 with PAR=$par_dp,
# binary128 with PAR=$par_qp) under /usr/bin/time and prints one line per
# run: wall, user and system seconds and peak memory. Needs $build, $work,
# $par_dp and $par_qp.
time_engine_runs() {
  local pair prec entry par run
  for pair in "dp VOSKETX $par_dp" "qp VOSKETQX $par_qp"; do
    read -r prec entry par <<< "$pair"
    for run in "$@"; do
      echo "{script} out.lst PAR=$par" > "$work/$run.cmd"
      /usr/bin/time -f "$prec $run: %e s wall, %U s user, %S s sys, %M KB peak" \
        "$build/tests/scripts/script_runner" "$build/engine/libvosket$prec.so" "$entry" \
        "$work/$run.vka" - --prec="$prec" > "$work/$prec.$run.log" 2>&1 || true
      tail -n 1 "$work/$prec.$run.log"
    done
  done
}
