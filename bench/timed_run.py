"""Runs a command and then writes one line to standard error:
"LABEL: W s wall, U s user, S s sys, M KB peak", the times to the
microsecond the system counts them in (where /usr/bin/time gives
hundredths, too coarse for steps of a few hundredths of a second).

    timed_run.py LABEL COMMAND [ARG...]
"""

import os
import sys
import time


def main():
    label, argv = sys.argv[1], sys.argv[2:]
    start = time.perf_counter()
    pid = os.fork()
    if pid == 0:
        try:
            os.execvp(argv[0], argv)
        finally:
            os._exit(127)
    _, status, ru = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    sys.stderr.write("%s: %.3f s wall, %.4f s user, %.4f s sys, %d KB peak\n"
                     % (label, wall, ru.ru_utime, ru.ru_stime, ru.ru_maxrss))
    sys.exit(os.waitstatus_to_exitcode(status))


main()
