"""Runs one child process of a benchmark and measures it."""

import os
import subprocess
import sys
import time


def run(argv, cwd, env=None):
    """(cpu seconds, wall seconds, peak KB) of one child process."""
    start = time.perf_counter()
    p = subprocess.Popen(argv, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env)
    out = p.stdout.read()
    _, status, ru = os.wait4(p.pid, 0)
    wall = time.perf_counter() - start
    code = os.waitstatus_to_exitcode(status)
    if code not in (0, 1) or b"ERROR" in out:
        sys.stderr.write(out.decode(errors="replace")[-2000:])
        raise SystemExit(f"{argv[0]} failed with {code}")
    return ru.ru_utime + ru.ru_stime, wall, ru.ru_maxrss
