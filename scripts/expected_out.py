"""Expected-output files of the script tests: one <name>.out per script,
shared by both precisions, where a line the two precisions print differently
is written once per precision with a tag in front:

    @dp| REQUIRED MEMORY IS PAR=       6 CURRENT PAR=   20480
    @qp| REQUIRED MEMORY IS PAR=      12 CURRENT PAR=   20480

A line that starts with "@dp|" belongs to the binary64 run only, one that
starts with "@qp|" to the binary128 run only; the tag is dropped and the rest
of the line is the expected text. Every other line is expected in both runs.
Where the two runs differ by a block of lines of different lengths, the
binary64 lines come first, then the binary128 lines. A line both runs print
that itself starts with a tag is written tagged for each run, so a tag never
needs escaping.

The same rules are read by tests/scripts/script_runner.cpp. Used by
scripts/merge-expected.py and scripts/update-expected.py.
"""
import difflib
import os
import tempfile

PRECS = ("dp", "qp")
TAGS = {"dp": "@dp|", "qp": "@qp|"}


def read_text(path):
    # latin-1 maps bytes to characters one to one: files round-trip exactly.
    with open(path, "rb") as f:
        return f.read().decode("latin-1")


def write_text(path, text):
    """Writes through a temporary file in the same folder and renames it, so
    a file is never left half written."""
    folder = os.path.dirname(os.path.abspath(path))
    fd, tmp = tempfile.mkstemp(dir=folder, prefix=".expected.")
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(text.encode("latin-1"))
        os.chmod(tmp, 0o644)
        os.replace(tmp, path)
    except BaseException:
        if os.path.exists(tmp):
            os.unlink(tmp)
        raise


def split_lines(text):
    """Lines without their newline; the text must end with one."""
    if text and not text.endswith("\n"):
        raise ValueError("text does not end with a newline")
    return text.split("\n")[:-1] if text else []


def join_lines(lines):
    return "".join(l + "\n" for l in lines)


def is_tagged(line):
    return line.startswith(TAGS["dp"]) or line.startswith(TAGS["qp"])


def has_tags(lines):
    return any(is_tagged(l) for l in lines)


def expand(lines, prec):
    """The lines one precision expects, and for each the index of the file
    line it came from."""
    own, other = TAGS[prec], TAGS["qp" if prec == "dp" else "dp"]
    out, origin = [], []
    for i, l in enumerate(lines):
        if l.startswith(other):
            continue
        out.append(l[len(own):] if l.startswith(own) else l)
        origin.append(i)
    return out, origin


def tagged_lines(expansion_origin, lines):
    """For each line of an expansion, whether it came from a tagged line."""
    return [is_tagged(lines[i]) for i in expansion_origin]


def opcodes(a, b):
    return difflib.SequenceMatcher(None, a, b, autojunk=False).get_opcodes()


def common_count(dp, qp):
    return sum(i2 - i1 for tag, i1, i2, _, _ in opcodes(dp, qp) if tag == "equal")


def merge(dp, qp):
    """One list of file lines holding both runs: common lines as they are,
    the lines that differ tagged. Lines replaced one for one are written as
    neighbouring pairs so the two forms can be compared by eye."""
    out = []
    for tag, i1, i2, j1, j2 in opcodes(dp, qp):
        if tag == "equal":
            for l in dp[i1:i2]:
                if is_tagged(l):
                    out += [TAGS["dp"] + l, TAGS["qp"] + l]
                else:
                    out.append(l)
            continue
        a, b = dp[i1:i2], qp[j1:j2]
        if len(a) == len(b):
            for x, y in zip(a, b):
                out += [TAGS["dp"] + x, TAGS["qp"] + y]
        else:
            out += [TAGS["dp"] + x for x in a] + [TAGS["qp"] + y for y in b]
    # Never trust the alignment blindly: the file must give back both runs.
    if expand(out, "dp")[0] != dp or expand(out, "qp")[0] != qp:
        raise AssertionError("merged lines do not expand to both runs")
    return out


def hunks(dp, qp):
    """The places where two runs differ: (dp lines, qp lines) index ranges."""
    return [(i1, i2, j1, j2) for tag, i1, i2, j1, j2 in opcodes(dp, qp) if tag != "equal"]


def carry_marks(old, old_marked, new):
    """Carries the tagged state of an old expansion over to a new one: a new
    line is marked when it matches a tagged old line, or replaces old lines
    of which one was tagged (a tagged line whose value changed). Lines new
    to the output are unmarked."""
    marked = [False] * len(new)
    for tag, i1, i2, j1, j2 in opcodes(old, new):
        if tag == "equal" or (tag == "replace" and i2 - i1 == j2 - j1):
            for k in range(j2 - j1):
                marked[j1 + k] = old_marked[i1 + k]
        elif tag == "replace":
            any_marked = any(old_marked[i1:i2])
            for j in range(j1, j2):
                marked[j] = any_marked
    return marked


def unmarked_differences(old_lines, dp, qp):
    """The hunks where new runs dp and qp differ at lines that the old
    shared file (old_lines, may be empty) does not tag: each hunk as
    (dp line numbers, qp line numbers, dp lines, qp lines), 1-based."""
    marks = {}
    for prec, new in (("dp", dp), ("qp", qp)):
        old, origin = expand(old_lines, prec)
        marks[prec] = carry_marks(old, tagged_lines(origin, old_lines), new)
    bad = []
    for i1, i2, j1, j2 in hunks(dp, qp):
        if all(marks["dp"][i1:i2]) and all(marks["qp"][j1:j2]):
            continue
        bad.append(((i1 + 1, i2), (j1 + 1, j2), dp[i1:i2], qp[j1:j2]))
    return bad
