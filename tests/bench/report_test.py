#!/usr/bin/env python3
"""bench/report.py: every figure it writes comes from the run it reads, and the README's headline
table is replaced whole between its markers and nowhere else."""

import json
import os
import subprocess
import sys
import tempfile
import unittest

REPORT = os.path.join(os.path.dirname(__file__), "..", "..", "bench", "report.py")
BEGIN = "<!-- bench.sh: headline figures, written by bench/report.py -->"
END = "<!-- bench.sh: end of headline figures -->"


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def bench(name, **counters):
    return dict(name=name, run_type="iteration", real_time=counters.pop("real_time", 1.0),
                cpu_time=0.1, time_unit="ms", **counters)


class ReportOfOneRun(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.run_dir = self.dir.name
        with open(os.path.join(self.run_dir, "machine.txt"), "w") as f:
            f.write("cpu=Test CPU\ncores=8\ncommit=abc1234\nload_before=0.10, 0.20, 0.30\nload_after=1.5, 1, 0.5\n")
        runs = [bench("BM_ReadSingleRegister/57600/real_time", ms=4.27, floor_ms=3.86, wait_share=0.9),
                dict(bench("BM_ReadSingleRegister/115200/real_time"), error_occurred=True, error_message="a read failed")]
        with open(os.path.join(self.run_dir, "orvelink_bench.json"), "w") as f:
            json.dump({"benchmarks": runs}, f)
        with open(os.path.join(self.run_dir, "newthing_bench.json"), "w") as f:
            json.dump({"benchmarks": []}, f)
        with open(os.path.join(self.run_dir, "idle.txt"), "w") as f:
            f.write("figures: program run=1 window_s=60 startup_s=0.5 stat_pct=0.2 sched_pct=0.25 requests_per_s=9 rss_mib=45 peak_mib=46\n"
                    "figures: bare_window run=1 window_s=60 startup_s=0.2 stat_pct=0 sched_pct=0.01 requests_per_s=0 rss_mib=30 peak_mib=31\n")
        self.readme = os.path.join(self.run_dir, "README.md")
        self.perf = os.path.join(self.run_dir, "performance.md")

    def tearDown(self):
        self.dir.cleanup()

    def write(self, readme):
        with open(self.readme, "w") as f:
            f.write(readme)
        return subprocess.run([sys.executable, REPORT, self.run_dir, self.perf, self.readme],
                              capture_output=True, text=True)

    def test_figures_are_the_runs_and_what_it_lacks_is_said(self):
        self.assertEqual(self.write(f"top\n{BEGIN}\nold 9.99 ms\n{END}\nbottom\n").returncode, 0)
        perf = read(self.perf)
        self.assertIn("| read one register | 57600 | 4.27 ms | 3.86 ms | 1.11 | 90 % |", perf)
        # A failed benchmark reads as a dash and is named, never as a figure.
        self.assertIn("| read one register | 115200 | – | – | – | – |", perf)
        self.assertIn("BM_ReadSingleRegister/115200/real_time failed: a read failed", perf)
        self.assertIn("newthing_bench: ran, but no table reads it", perf)
        self.assertIn("client_compare_bench: no results", perf)
        self.assertIn("Test CPU, 8 cores", perf)
        self.assertIn("| load average after | 1.5, 1, 0.5 |", perf)
        self.assertIn("| start-up to the \"connected\" message | 500 ms | 200 ms | 2.50 |", perf)

        readme = read(self.readme)
        self.assertTrue(readme.startswith(f"top\n{BEGIN}\n"))
        self.assertTrue(readme.endswith(f"{END}\nbottom\n"))
        self.assertNotIn("9.99", readme)
        self.assertIn("4.27 ms / 3.86 ms | 1.11 |", readme)
        self.assertIn("45 MiB / 30 MiB | 1.50 |", readme)
        # The comparison with libmodbus did not run: a dash, not a figure.
        self.assertIn("1 register at 57600 baud, link against libmodbus | – / – | – |", readme)

    def test_a_readme_without_its_markers_is_left_alone(self):
        result = self.write("no markers here\n")
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("no bench markers", result.stderr)
        self.assertEqual(read(self.readme), "no markers here\n")


if __name__ == "__main__":
    unittest.main()
