#!/usr/bin/env python3
"""Writes that meet files they may not replace, run by both engines.

    write_faults_test.py <script_runner> <libvosketdp.so> <libvosketqp.so>

Each case prepares a folder (a read-only file, links, a read-only folder),
runs a script in it as an unprivileged user (as root the run drops to
nobody: the superuser may write any file) and checks what the run printed
and what the files hold afterwards. A refused write must say so, set $ERR
and leave the file as it was; a write through a link must reach the file the
link names and keep the link.
"""
import os
import shutil
import subprocess
import sys
import tempfile

ENGINES = (("dp", "VOSKETX"), ("qp", "VOSKETQX"))
NEW = "    1.000000       2.000000       3.000000"

SCRIPT = """FILE CD {folder}
SMPL 1 3
READ X
1
2
3
WRITE(ro.txt) X
MATRIX E1 = $ERR
FILE 21 ro.txt
WRITE(21) X
MATRIX E2 = $ERR
WRITE(link.txt) X
WRITE(hard.txt) X
FILE CD {folder}/closed
WRITE X / VOSKET
MATRIX E4 = $ERR
PLOT X X / GNUPLOT
MATRIX E5 = $ERR
STOP
"""


def prepare(folder):
    def put(name, text):
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)

    put("ro.txt", "old\n")
    os.chmod(os.path.join(folder, "ro.txt"), 0o444)
    put("target.txt", "old\n")
    os.symlink("target.txt", os.path.join(folder, "link.txt"))
    # Longer than what replaces it: the rewrite in place must cut the rest.
    put("twin.txt", "old\n" * 40)
    os.link(os.path.join(folder, "twin.txt"), os.path.join(folder, "hard.txt"))
    os.mkdir(os.path.join(folder, "closed"), 0o555)


def read(folder, name):
    with open(os.path.join(folder, name)) as f:
        return f.read()


def run(runner, lib, entry, prec):
    top = tempfile.mkdtemp(prefix="vkwritefaults.")
    os.chmod(top, 0o755)
    folder = os.path.join(top, "data")
    os.mkdir(folder)
    prepare(folder)
    script = os.path.join(top, "write_faults.vka")
    with open(script, "w") as f:
        f.write(SCRIPT.format(folder=folder))
    as_user = []
    if os.geteuid() == 0:
        for root, dirs, files in os.walk(top):
            for n in dirs + files:
                os.lchown(os.path.join(root, n), 65534, -1)
        os.lchown(top, 65534, -1)
        as_user = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"]
    out = subprocess.run(as_user + [runner, lib, entry, script, "-", "--prec=" + prec],
                         capture_output=True, text=True, timeout=300).stdout
    try:
        return out, {n: read(folder, n) for n in ("ro.txt", "target.txt", "twin.txt")}, \
            os.path.islink(os.path.join(folder, "link.txt")), \
            os.stat(os.path.join(folder, "hard.txt")).st_nlink, \
            os.listdir(os.path.join(folder, "closed")), sorted(os.listdir(folder))
    finally:
        shutil.rmtree(top, ignore_errors=True)


def main():
    runner, dp, qp = sys.argv[1:4]
    failures = []
    for (prec, entry), lib in zip(ENGINES, (dp, qp)):
        out, files, is_link, links, closed, names = run(runner, lib, entry, prec)

        def check(cond, what):
            if not cond:
                failures.append("%s: %s" % (prec, what))

        check(" ...ERROR..CANNOT OPEN FILE FOR WRITING: ro.txt" in out, "read-only file not refused")
        check(any(line.startswith(" ...ERROR..WRITE FAILED ON UNIT   21 FILE ") and
                  line.endswith("/ro.txt") for line in out.splitlines()),
              "write to a read-only unit not reported")
        check(files["ro.txt"] == "old\n", "read-only file changed: %r" % files["ro.txt"])
        check(is_link and files["target.txt"].startswith(NEW),
              "symbolic link not written through (target %r)" % files["target.txt"])
        check(links == 2 and files["twin.txt"].startswith(NEW) and "old" not in files["twin.txt"],
              "hard link not rewritten in place (%d links, %r)" % (links, files["twin.txt"][:60]))
        check(" ...ERROR..CANNOT WRITE DATA FILE" in out, "read-only folder not reported")
        check(" ...ERROR..CANNOT OPEN FILE FOR WRITING: D000.GNU" in out,
              "plot files in a read-only folder not reported")
        check(closed == [], "files left in the read-only folder: %r" % closed)
        check(not [n for n in names if n.startswith(".")], "temporary files left: %r" % names)
        # $ERR after each refusal.
        errs = [line for line in out.splitlines() if "CURRENT VALUE OF $ERR=" in line]
        check(len(errs) == 4, "$ERR lines missing: %r" % errs)
        if len(errs) == 4:
            check(errs[0].split()[-1] == "3001" and errs[1].split()[-1] == "5997",
                  "$ERR not set by the refused writes: %r" % errs)
            check(errs[2].split()[-1] == "3001", "$ERR not set by WRITE / VOSKET: %r" % errs[2])
            check(errs[3].split()[-1] == "3001", "$ERR not set by PLOT / GNUPLOT: %r" % errs[3])
        if failures:
            sys.stdout.write(out)
    for f in failures:
        print("FAIL " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
