#!/usr/bin/env python3
"""Tests of the shared expected files: tagging two runs into one file
(scripts/expected_out.py), the refusal rule of scripts/update-expected.py and
the conversion of per-precision pairs by scripts/merge-expected.py."""
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import expected_out as eo  # noqa: E402

MERGE = os.path.join(ROOT, "scripts", "merge-expected.py")


class MergeAndExpand(unittest.TestCase):
    # (what it shows, binary64 run, binary128 run, merged file)
    CASES = [
        ("equal runs stay untagged", [" A", " B"], [" A", " B"], [" A", " B"]),
        ("one line replaced: a neighbouring pair", [" A", " X=1", " B"], [" A", " X=2", " B"],
         [" A", "@dp| X=1", "@qp| X=2", " B"]),
        ("blocks of unequal length: binary64 first", [" A", " E1", " E2", " B"],
         [" A", " F", " B"], [" A", "@dp| E1", "@dp| E2", "@qp| F", " B"]),
        ("a line only binary128 prints", [" A", " B"], [" A", " L", " B"],
         [" A", "@qp| L", " B"]),
        ("a common line that looks tagged is tagged for each run", ["@dp|x", " B"],
         ["@dp|x", " B"], ["@dp|@dp|x", "@qp|@dp|x", " B"]),
        ("empty runs", [], [], []),
    ]

    def test_cases(self):
        for what, dp, qp, merged in self.CASES:
            with self.subTest(what):
                self.assertEqual(eo.merge(dp, qp), merged)
                self.assertEqual(eo.expand(merged, "dp")[0], dp)
                self.assertEqual(eo.expand(merged, "qp")[0], qp)

    def test_expand_gives_file_lines(self):
        lines, origin = eo.expand([" A", "@dp| X", "@qp| Y", " B"], "qp")
        self.assertEqual(lines, [" A", " Y", " B"])
        self.assertEqual(origin, [0, 2, 3])

    def test_text_must_end_with_newline(self):
        self.assertEqual(eo.split_lines(" A\n\n"), [" A", ""])
        with self.assertRaises(ValueError):
            eo.split_lines(" A")


class RefusalRule(unittest.TestCase):
    OLD = [" HEAD", "@dp| PAR=4", "@qp| PAR=7", " MID", " TAIL"]

    def test_tagged_line_may_change_in_both_runs(self):
        dp = [" HEAD", " PAR=5", " MID", " TAIL"]
        qp = [" HEAD", " PAR=9", " MID", " TAIL"]
        self.assertEqual(eo.unmarked_differences(self.OLD, dp, qp), [])

    def test_common_line_that_now_differs_is_reported(self):
        dp = [" HEAD", " PAR=4", " MID", " TAIL=1.0"]
        qp = [" HEAD", " PAR=7", " MID", " TAIL=1.00000000000000000001"]
        bad = eo.unmarked_differences(self.OLD, dp, qp)
        self.assertEqual(len(bad), 1)
        self.assertEqual(bad[0][0], (4, 4))
        self.assertEqual(bad[0][2:], ([" TAIL=1.0"], [" TAIL=1.00000000000000000001"]))

    def test_new_output_lines_must_agree(self):
        dp = [" HEAD", " PAR=4", " MID", " NEW 1", " TAIL"]
        qp = [" HEAD", " PAR=7", " MID", " NEW 2", " TAIL"]
        self.assertEqual(len(eo.unmarked_differences(self.OLD, dp, qp)), 1)

    def test_no_file_yet_any_difference_is_reported(self):
        self.assertEqual(len(eo.unmarked_differences([], [" A", " X"], [" A", " Y"])), 1)
        self.assertEqual(eo.unmarked_differences([], [" A"], [" A"]), [])

    def test_line_one_precision_prints_stays_allowed(self):
        old = [" A", "@qp| EXTRA", " B"]
        self.assertEqual(eo.unmarked_differences(old, [" A", " B"], [" A", " EXTRA2", " B"]), [])


class Converter(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def put(self, name, text):
        with open(os.path.join(self.dir, name), "wb") as f:
            f.write(text.encode("latin-1"))

    def get(self, name):
        with open(os.path.join(self.dir, name), "rb") as f:
            return f.read().decode("latin-1")

    def run_merge(self):
        return subprocess.run([sys.executable, MERGE, self.dir], stdout=subprocess.PIPE, text=True)

    def test_pairs_become_shared_files_and_a_second_run_changes_nothing(self):
        self.put("a.dp.out", " A\n PAR=4\n B\n")
        self.put("a.qp.out", " A\n PAR=7\n B\n")
        self.put("same.dp.out", " S\n")
        self.put("same.qp.out", " S\n")
        # wholesale different: kept as a pair
        self.put("w.dp.out", "".join(" d%d\n" % i for i in range(6)))
        self.put("w.qp.out", " d0\n" + "".join(" q%d\n" % i for i in range(6)))
        self.assertEqual(self.run_merge().returncode, 0)
        self.assertEqual(self.get("a.out"), " A\n@dp| PAR=4\n@qp| PAR=7\n B\n")
        self.assertEqual(self.get("same.out"), " S\n")
        self.assertEqual(sorted(os.listdir(self.dir)),
                         ["a.out", "same.out", "w.dp.out", "w.qp.out"])
        before = {n: self.get(n) for n in os.listdir(self.dir)}
        self.assertEqual(self.run_merge().returncode, 0)
        self.assertEqual({n: self.get(n) for n in os.listdir(self.dir)}, before)

    def test_old_form_one_file_beside_the_shared_one(self):
        self.put("o.out", " A\n X=2\n")
        self.put("o.dp.out", " A\n X=1\n")
        self.assertEqual(self.run_merge().returncode, 0)
        self.assertEqual(self.get("o.out"), " A\n@dp| X=1\n@qp| X=2\n")
        self.assertFalse(os.path.exists(os.path.join(self.dir, "o.dp.out")))

    def test_shared_file_beside_a_pair_is_left_alone(self):
        self.put("c.out", " A\n@dp| X=1\n@qp| X=2\n")
        self.put("c.dp.out", " A\n X=3\n")
        self.put("c.qp.out", " A\n X=4\n")
        r = self.run_merge()
        self.assertEqual(r.returncode, 1)
        self.assertIn("remove the stale one", r.stdout)
        self.assertEqual(self.get("c.out"), " A\n@dp| X=1\n@qp| X=2\n")
        self.assertEqual(self.get("c.dp.out"), " A\n X=3\n")


if __name__ == "__main__":
    unittest.main()
