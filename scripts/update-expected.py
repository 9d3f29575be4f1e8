#!/usr/bin/env python3
"""Writes the script tests' expected files from what the two engines print.

    scripts/update-expected.py [-b BUILD] [-j N] [--mark-new] [REGEX]

Builds the engines and the script runner in BUILD (default build), runs the
script tests whose ctest names match REGEX (default all, e.g.
"script.regress.nist_" or "stepwise") in both precisions, and writes for each
script its <name>.out: the lines both runs print as they are, the lines they
print differently tagged "@dp|" / "@qp|" (see scripts/expected_out.py).

Refusal: the file is not written when the two runs differ at a line the
current file does not tag (or there is no file yet and the runs differ at
all). A line that was tagged may change in both runs and stays tagged; a
line that was common must stay common. The message shows the lines; when
the difference is legitimate (digits past binary64, memory in words), run
again with --mark-new to tag it. A script kept with one file per precision
(<name>.dp.out, <name>.qp.out) gets its pair written again, or one shared
file when the two runs are now equal.

Exit status 1 when a file was refused or a script did not run in both
precisions.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import expected_out as eo  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SHOWN = 6  # differing lines shown per refused file


def run_tests(build, jobs, regex, actual):
    subprocess.run(["cmake", "--build", build, "-j%d" % jobs, "--target", "script_runner",
                    "vosketdp", "vosketqp"], check=True, stdout=subprocess.DEVNULL)
    cmd = ["ctest", "--test-dir", build, "-L", "script", "-j%d" % jobs]
    if regex:
        cmd += ["-R", regex]
    listed = subprocess.run(cmd + ["-N"], stdout=subprocess.PIPE, text=True, check=True).stdout
    selected = set(re.findall(r"Test +#\d+: script\.([^.\s]+)\.(\S+)\.(dp|qp)\b", listed))
    if not selected:
        raise SystemExit("no script test matches %r" % regex)
    env = dict(os.environ, VK_ACTUAL_DIR=actual)
    subprocess.run(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return selected


def span(first, last):
    if last < first:
        return "no line"
    return "line %d" % first if first == last else "lines %d-%d" % (first, last)


def describe(bad):
    out = []
    for (d1, d2), (q1, q2), dl, ql in bad:
        out.append("    binary64 %s, binary128 %s:" % (span(d1, d2), span(q1, q2)))
        out += ["      dp: " + l for l in dl[:SHOWN]] + ["      qp: " + l for l in ql[:SHOWN]]
    return "\n".join(out)


def update_one(stem, dp_text, qp_text, mark_new):
    """Returns (status, message): status written, same or refused."""
    name = os.path.relpath(stem, ROOT)
    dp, qp = eo.split_lines(dp_text), eo.split_lines(qp_text)
    shared = stem + ".out"
    pair = {p: stem + "." + p + ".out" for p in eo.PRECS}
    have = {p: os.path.exists(f) for p, f in pair.items()}
    if all(have.values()) and os.path.exists(shared):
        return "refused", "%s: both %s.out and a pair exist; remove the stale one" % (
            name, os.path.basename(stem))
    if any(have.values()) and not all(have.values()):
        return "refused", "%s: old form (one precision's file beside %s.out): run " \
            "scripts/merge-expected.py first" % (name, os.path.basename(stem))
    if all(have.values()) and not os.path.exists(shared) and dp != qp:
        changed = False
        for p, text in (("dp", dp_text), ("qp", qp_text)):
            if eo.read_text(pair[p]) != text:
                eo.write_text(pair[p], text)
                changed = True
        return ("written" if changed else "same"), "%s: pair" % name
    old = eo.split_lines(eo.read_text(shared)) if os.path.exists(shared) else []
    bad = eo.unmarked_differences(old, dp, qp)
    if bad and not mark_new:
        return "refused", ("%s.out: not written: the precisions differ where the file does not "
                           "tag a line\n%s\n  If the difference is legitimate, run again with "
                           "--mark-new to tag it." % (name, describe(bad)))
    text = eo.join_lines(eo.merge(dp, qp))
    if os.path.exists(shared) and eo.read_text(shared) == text:
        return "same", "%s.out: unchanged" % name
    eo.write_text(shared, text)
    for p in eo.PRECS:
        if have[p]:
            os.unlink(pair[p])
    tagged = " (%d new tagged places)" % len(bad) if bad else ""
    return "written", "%s.out: written%s" % (name, tagged)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("-b", "--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("-j", "--jobs", type=int, default=4)
    ap.add_argument("--mark-new", action="store_true",
                    help="tag lines where the precisions newly differ instead of refusing")
    ap.add_argument("regex", nargs="?", default="", help="ctest name pattern")
    args = ap.parse_args()
    status = {"written": 0, "same": 0, "refused": 0}
    with tempfile.TemporaryDirectory() as actual:
        selected = run_tests(args.build, args.jobs, args.regex, actual)
        runs = {}
        for group, name, prec in selected:
            path = os.path.join(actual, group, name + "." + prec + ".out")
            text = eo.read_text(path) if os.path.exists(path) else None
            runs.setdefault((group, name), {})[prec] = text
        for (group, name), texts in sorted(runs.items()):
            stem = os.path.join(ROOT, "tests", "scripts", group, name)
            missing = [p for p in eo.PRECS if texts.get(p) is None]
            if missing:
                status["refused"] += 1
                why = ("did not run to the end in %s" if any(p in texts for p in missing)
                       else "was not selected in %s")
                print("%s: %s; nothing written" % (os.path.relpath(stem, ROOT),
                                                    why % " and ".join(missing)))
                continue
            st, msg = update_one(stem, texts["dp"], texts["qp"], args.mark_new)
            status[st] += 1
            if st != "same":
                print(msg)
    print("%d written, %d unchanged, %d refused" % (status["written"], status["same"],
                                                    status["refused"]))
    return 1 if status["refused"] else 0


if __name__ == "__main__":
    sys.exit(main())
