#!/usr/bin/env python3
"""Turns the script tests' per-precision expected files into one shared file
each: <name>.dp.out and <name>.qp.out become <name>.out, with the lines that
differ tagged "@dp|" / "@qp|" (see scripts/expected_out.py). A pair whose
files are equal becomes a plain <name>.out.

    scripts/merge-expected.py [--dry-run] [FOLDER ...]     (default tests/scripts)

Safe to run again at any time: it only reads pairs (and the old form
<name>.dp.out or <name>.qp.out beside an untagged <name>.out, whose .out
stood for the other precision), never rewrites a converted file, and
removes a pair only after the merged file has been written and read back to
give both files exactly.

A pair is kept as it is when the two files share fewer than half of the
lines of the longer one: a shared file of tags alone would be harder to read
than the two files. Such pairs are listed on each run.

Exit status 1 when a script has both a shared file and per-precision files
(for instance after a merge of branches): remove the file that is stale and
run again.
"""
import argparse
import glob
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import expected_out as eo  # noqa: E402

MIN_SHARED = 0.5  # least fraction of common lines for a shared file


def stems(folder):
    found = set()
    for path in glob.glob(os.path.join(folder, "**", "*.*.out"), recursive=True):
        for prec in eo.PRECS:
            suffix = "." + prec + ".out"
            if path.endswith(suffix):
                found.add(path[: -len(suffix)])
    return sorted(found)


def convert(stem, dry_run):
    """Returns (kind, message); kind is merged, plain, kept or conflict."""
    name = os.path.relpath(stem)
    shared = stem + ".out"
    files = {p: stem + "." + p + ".out" for p in eo.PRECS}
    have = {p: os.path.exists(f) for p, f in files.items()}
    texts = {}
    if all(have.values()):
        if os.path.exists(shared):
            return "conflict", "%s: both %s.out and %s.dp.out/.qp.out exist; remove the stale one" % (
                name, os.path.basename(stem), os.path.basename(stem))
        for p in eo.PRECS:
            texts[p] = eo.read_text(files[p])
    else:
        # Old form: one precision's own file, the other precision read <name>.out.
        own = "dp" if have["dp"] else "qp"
        other = "qp" if own == "dp" else "dp"
        if not os.path.exists(shared):
            return "conflict", "%s: %s has no partner" % (name, os.path.basename(files[own]))
        texts[own] = eo.read_text(files[own])
        texts[other] = eo.read_text(shared)
        if eo.has_tags(eo.split_lines(texts[other])):
            return "conflict", "%s: %s beside a shared file with tags; remove the stale one" % (
                name, os.path.basename(files[own]))
    try:
        dp, qp = eo.split_lines(texts["dp"]), eo.split_lines(texts["qp"])
    except ValueError as e:
        return "conflict", "%s: %s" % (name, e)
    if dp == qp and not eo.has_tags(dp):
        lines, kind, msg = dp, "plain", "%s: equal, one file" % name
    else:
        common = eo.common_count(dp, qp)
        longest = max(len(dp), len(qp))
        if common < MIN_SHARED * longest:
            return "kept", "%s: kept as a pair (%d of %d/%d lines in common)" % (
                name, common, len(dp), len(qp))
        lines = eo.merge(dp, qp)
        differ = sum(1 for l in lines if eo.is_tagged(l))
        kind, msg = "merged", "%s: %d tagged lines (%d/%d lines)" % (name, differ, len(dp), len(qp))
    if dry_run:
        return kind, msg
    text = eo.join_lines(lines)
    eo.write_text(shared, text)
    back = eo.split_lines(eo.read_text(shared))
    if eo.expand(back, "dp")[0] != dp or eo.expand(back, "qp")[0] != qp:
        raise SystemExit("%s: written file does not give back both runs" % name)
    for p in eo.PRECS:
        if have[p]:
            os.unlink(files[p])
    return kind, msg


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--dry-run", action="store_true", help="report only, write nothing")
    ap.add_argument("folders", nargs="*", help="folders to search (default tests/scripts)")
    args = ap.parse_args()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folders = args.folders or [os.path.join(root, "tests", "scripts")]
    counts = {"merged": 0, "plain": 0, "kept": 0, "conflict": 0}
    for folder in folders:
        for stem in stems(folder):
            kind, msg = convert(stem, args.dry_run)
            counts[kind] += 1
            print(msg)
    print("%d merged with tags, %d equal pairs made one file, %d pairs kept, %d conflicts%s" % (
        counts["merged"], counts["plain"], counts["kept"], counts["conflict"],
        " (dry run)" if args.dry_run else ""))
    return 1 if counts["conflict"] else 0


if __name__ == "__main__":
    sys.exit(main())
