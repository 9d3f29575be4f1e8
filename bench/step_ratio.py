"""What one engine run adds over another, beside a peer's time.

    step_ratio.py TIMES BASE RUN PEER_OUT PEER_NAME LABEL PRECS

TIMES holds the lines of engine_timed_runs.sh ("PREC RUN: W s wall, ...");
PEER_OUT the peer's own line "PEER_NAME: T s wall". For each engine of
PRECS (say "dp qp") prints "PREC: LABEL step s, PEER_NAME T s, ratio
step / T", the step being RUN's wall time less BASE's.
"""
import re
import sys

times, base, run, peer_out, peer, label, precs = sys.argv[1:8]
t = {}
for line in open(times):
    m = re.match(r"(\w+) (\w+): ([0-9.]+) s wall", line)
    if m:
        t[(m.group(1), m.group(2))] = float(m.group(3))
r = float(re.search(re.escape(peer) + r": ([0-9.]+) s wall", open(peer_out).read()).group(1))
for prec in precs.split():
    own = t[(prec, run)] - t[(prec, base)]
    print("%s: %s %.3f s, %s %.3f s, ratio %.2f" % (prec, label, own, peer, r, own / r))
