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
        self.results("orvelink_bench", [
            bench("BM_ReadSingleRegister/57600/real_time", ms=4.27, floor_ms=3.86, wait_share=0.9),
            dict(bench("BM_ReadSingleRegister/115200/real_time"), error_occurred=True, error_message="a read failed"),
            bench("BM_ReadByRegisterContents/57600/iterations:20/real_time", one_ms=4.2, equal_ms=6.0, distinct_ms=4.25,
                  floor_ms=3.86, failed=0, wrong=0),
            bench("BM_ReadByRegisterContentsAfterAStray/57600/iterations:20/real_time", one_ms=4.2, equal_ms=5.1,
                  distinct_ms=4.25, floor_ms=3.86, failed=0, wrong=0),
            bench("BM_ReadAmongGarbledReplies/iterations:1000/real_time", real_time=5.3, reads_per_s=190, failed=0,
                  wrong=0, median_read_ms=4.2, struck_read_ms=112, struck_reads=10,
                  after_struck_read_ms=4.3)])
        self.results("scopeplot_bench", [bench("BM_PaintPlot/1000/0", width=1280, height=720)])
        self.results("newthing_bench", [])
        # The synthetic file's reader refused some rows; the model file loads whole.
        self.results("paramdb_bench", [
            bench("FullLoad/Synthetic_Params.mdb", codes=2500, rows=3000, enumerated=667, objects=300),
            bench("FullLoad/KX670B6_Params.mdb", codes=840, rows=840, enumerated=120, objects=173)])
        self.results("jog_bench", [bench("BM_JogReleaseAndHold/9600/iterations:5", release_ratio_median=1.02,
                                         release_ratio_max=1.3, gap_ratio_median=0.96, gap_ratio_max=0.99)])
        self.idle([(0.5, 45)], [(0.2, 30)])
        self.readme = os.path.join(self.run_dir, "README.md")
        self.perf = os.path.join(self.run_dir, "performance.md")

    def results(self, program, benchmarks):
        with open(os.path.join(self.run_dir, program + ".json"), "w") as f:
            json.dump({"benchmarks": benchmarks}, f)

    def tearDown(self):
        self.dir.cleanup()

    def idle(self, program, bare):
        """idle.txt with one line per run of each program: (start-up s, resident MiB)."""
        with open(os.path.join(self.run_dir, "idle.txt"), "w") as f:
            for who, runs in (("program", program), ("bare_window", bare)):
                for i, (startup, rss) in enumerate(runs, 1):
                    f.write(f"{who}, run {i}: readable line\n"
                            f"figures: {who} run={i} window_s=60 startup_s={startup} stat_pct=0.2 cpu_pct=0.25 "
                            f"requests_per_s=9 rss_mib={rss} peak_mib=46\n")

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
        self.assertIn("| load average after the run | 1.5, 1, 0.5 |", perf)
        self.assertIn("| start-up to the \"connected\" message (median, fastest to slowest) | 500 ms | 200 ms | 2.50 |", perf)
        self.assertIn("| idle CPU, the process's CPU-time clock | 0.250 % of a core | 0.250 % | – |", perf)
        self.assertIn("One run.", perf)
        self.assertNotIn("The median of", perf)
        # The plot's image is named as the benchmark painted it.
        self.assertIn("into a 1280 × 720 image", perf)
        # Registers by what they hold, side by side, against the one register read again and again.
        self.assertIn("| 57600 | 4.20 ms | 6 ms | 4.25 ms | 3.86 ms | 1.43 | 1.01 | 0 | 0 |", perf)
        self.assertIn("| 57600, after a stray | 4.20 ms | 5.10 ms | 4.25 ms | 3.86 ms | 1.21 | 1.01 | 0 | 0 |", perf)
        # The reads that met a spoiled reply, and the reads after them, as the benchmark timed them.
        self.assertIn("| 1 reply in 100 garbled, 57600 baud | 190 | 5.30 ms | 4.20 ms | 112 ms (10) | 4.30 ms | 0 | 0 |", perf)
        # A database is named by the codes that loaded.
        self.assertIn("| synthetic, 2 500 codes loaded of 3 000 rows (500 refused), 667 enumerated, 300 objects |", perf)
        self.assertIn("| KX670B6_Params.mdb, 840 codes, 120 enumerated, 173 objects |", perf)
        # The jog's ratios: the median and the largest of the presses.
        self.assertIn("| 9600 | 1.02 / 1.30 | 0.960 / 0.990 | – / – | – / – |", perf)
        # Each program's runs are counted beside its figures, none where it gave no results.
        self.assertIn("Figures are the medians of each program's runs: `orvelink_bench` 1 run; `client_compare_bench` 0 runs.",
                      perf)

        readme = read(self.readme)
        self.assertTrue(readme.startswith(f"top\n{BEGIN}\n"))
        self.assertTrue(readme.endswith(f"{END}\nbottom\n"))
        self.assertNotIn("9.99", readme)
        self.assertIn("4.27 ms / 3.86 ms | 1.11 |", readme)
        self.assertIn("4.20 ms / 6 ms / 4.25 ms | 1.43 / 1.01 |", readme)
        self.assertIn("45 MiB / 30 MiB | 1.50 |", readme)
        # The comparison with libmodbus did not run: a dash, not a figure.
        self.assertIn("1 register at 57600 baud, link against libmodbus | – / – | – |", readme)

    def test_idle_figures_are_the_median_of_the_runs_it_names(self):
        # Runs in the order they came; an even count takes the mean of the middle two.
        for program, bare, startup, memory, said in (
                ([(0.9, 50), (0.5, 45), (0.6, 40)], [(0.2, 30), (0.4, 32), (0.3, 31)],
                 "| 600 ms (500 ms to 900 ms) | 300 ms (200 ms to 400 ms) | 2.00 |", "| 45 MiB | 31 MiB | 1.45 |", "The median of 3 runs."),
                ([(0.9, 50), (0.5, 44), (0.6, 40), (0.1, 46)], [(0.2, 30), (0.4, 32), (0.3, 31), (0.1, 29)],
                 "| 550 ms (100 ms to 900 ms) | 250 ms (100 ms to 400 ms) | 2.20 |", "| 45 MiB | 30.5 MiB | 1.48 |", "The median of 4 runs."),
                # A script that ended early measured the program once more than its peer.
                ([(0.9, 50), (0.5, 45)], [(0.2, 30)],
                 "| 700 ms (500 ms to 900 ms) | 200 ms | 3.50 |", "| 47.5 MiB | 30 MiB | 1.58 |", "The median of 2 runs; the bare window one run.")):
            with self.subTest(runs=len(program)):
                self.idle(program, bare)
                self.assertEqual(self.write(f"{BEGIN}\n{END}\n").returncode, 0)
                perf = read(self.perf)
                self.assertIn(f"| start-up to the \"connected\" message (median, fastest to slowest) {startup}", perf)
                self.assertIn(f"| resident memory, idle {memory}", perf)
                self.assertIn(said, perf)

    def test_a_programs_runs_give_medians_and_a_benchmark_run_beside_other_work_is_marked(self):
        # Three runs of the link's benchmarks (the single run of setUp replaced). Other work took
        # more than one of the 8 cores (12.5 %) during one benchmark of the second run and during
        # both of the third.
        os.remove(os.path.join(self.run_dir, "orvelink_bench.json"))
        for run, took, others, write_others in ((1, 4.5, 2, 0.5), (2, 4.27, 40, 0.5), (3, 4.0, 20, 30)):
            self.results(f"orvelink_bench.{run}", [
                bench("BM_ReadSingleRegister/57600/real_time", real_time=took, ms=took, floor_ms=3.86, wait_share=0.9,
                      busy_pct=others + 12.5, others_pct=others),
                bench("BM_WriteSingleRegister/57600/real_time", ms=4.3, floor_ms=3.9, busy_pct=13, others_pct=write_others)])
        self.results("jog_bench", [bench("BM_JogReleaseAndHold/9600/iterations:5", busy_pct=20, others_pct=7)])
        # A fourth run that ended midway left its file cut short: it is named, and its run left out.
        with open(os.path.join(self.run_dir, "orvelink_bench.4.json"), "w") as f:
            f.write('{"context": {}, "benchmarks": [{"name": "BM_ReadSingleRegister/57600/real_time", "real_')
        self.assertEqual(self.write(f"{BEGIN}\n{END}\n").returncode, 0)
        perf = read(self.perf)
        for said in ("| read one register | 57600 | 4.27 ms | 3.86 ms | 1.11 | 90 % |",
                     "`orvelink_bench` 3 runs, times within 12 % of their medians' size, other work at most 2 / **40** / **30** % "
                     "of the machine during a benchmark, **more than 12.5 % during every benchmark of run 3, "
                     "`BM_ReadSingleRegister/57600/real_time` (run 2: 40 %)**",
                     "`jog_bench` 1 run, other work at most 7 % of the machine during a benchmark;",
                     "| programs with a benchmark run while other work took more than 12.5 % of the machine | `orvelink_bench` |"):
            self.assertIn(said, perf)
        self.assertIn("- orvelink_bench.4.json: not a whole result file, its run left out", perf)
        # A program's numbered result files are its runs, read by its table.
        self.assertNotIn("orvelink_bench.1: ran", perf)
        self.assertNotIn("BM_WriteSingleRegister/57600/real_time` (run", perf)
        self.assertIn("run while other work took more than 12.5 % of the machine, so that it may have slowed them: "
                      "`orvelink_bench`:*", read(self.readme))

    def test_a_benchmark_that_failed_in_one_run_is_named_with_that_run_not_taken_from_the_others(self):
        # Three runs: the one-register read failed in run 2, the write is missing from run 3. Neither
        # is a median of the other runs under "3 runs": each is a dash, named with its run.
        os.remove(os.path.join(self.run_dir, "orvelink_bench.json"))
        one_read, one_write = "BM_ReadSingleRegister/57600/real_time", "BM_WriteSingleRegister/57600/real_time"
        for run in (1, 2, 3):
            taken = [bench(one_read, ms=4.0 + run, floor_ms=3.86, wait_share=0.9), bench(one_write, ms=4.3, floor_ms=3.9)]
            if run == 2:
                taken[0] = dict(taken[0], error_occurred=True, error_message="a read failed")
            self.results(f"orvelink_bench.{run}", taken[:1] if run == 3 else taken)
        self.assertEqual(self.write(f"{BEGIN}\n{END}\n").returncode, 0)
        perf = read(self.perf)
        for said in ("| read one register | 57600 | – | – | – | – |",
                     "| write one register | 57600 | – | – | – | – |",
                     f"- orvelink_bench: {one_read} failed in run 2: a read failed",
                     f"- orvelink_bench: {one_write} did not run in run 3",
                     f"`orvelink_bench` 3 runs, `{one_read}` failed in run 2, `{one_write}` did not run in run 3, "):
            self.assertIn(said, perf)
        self.assertIn("| one register at 57600 baud, link against the wire floor | – / – | – |", read(self.readme))

    def test_figures_set_side_by_side_come_from_one_run(self):
        # The slow drive's tick: the run whose median tick is the median gives its longest tick too,
        # not the median of the runs' longest; the jog's median and largest press likewise. Of two
        # runs, the lower of the two, as the text says.
        os.remove(os.path.join(self.run_dir, "jog_bench.json"))
        tick = "BM_TickSlowDrive/3/iterations:40/real_time"
        hold = "BM_JogReleaseAndHold/9600/iterations:5"
        runs = ((1, 300, 900, 1.1), (2, 200, 400, 1.05), (3, 250, 500, 1.2))
        for count, tick_row, jog_row in ((3, "| 1 in 3 | 250 ms | 500 ms | 11 |", "| 9600 | 1.10 / 2.20 | 0.500 / 0.600 |"),
                                         (2, "| 1 in 3 | 200 ms | 400 ms | 10 |", "| 9600 | 1.05 / 2.10 | 0.500 / 0.600 |")):
            with self.subTest(runs=count):
                for name in os.listdir(self.run_dir):
                    if name.startswith(("poll_bench.", "jog_bench.")):
                        os.remove(os.path.join(self.run_dir, name))
                for run, median_ms, max_ms, release in runs[:count]:
                    self.results(f"poll_bench.{run}", [bench(tick, median_ms=median_ms, max_ms=max_ms,
                                                             requests_per_tick=8 + run)])
                    self.results(f"jog_bench.{run}", [bench(hold, release_ratio_median=release,
                                                            release_ratio_max=2 * release,
                                                            gap_ratio_median=0.5, gap_ratio_max=0.6)])
                self.assertEqual(self.write(f"{BEGIN}\n{END}\n").returncode, 0)
                perf = read(self.perf)
                self.assertIn(tick_row, perf)
                self.assertIn(jog_row, perf)
                self.assertIn("the median of the runs' (of an even count of runs, the\nlower of the middle two)", perf)
                self.assertIn("the median of the runs', of an even count of runs the lower of the middle two)", perf)

    def test_each_start_and_idle_window_names_the_other_work_beside_it(self):
        with open(os.path.join(self.run_dir, "idle.txt"), "w") as f:
            for who, startups, windows in (("program", (3, 30, 2), (1, 2, 1)), ("bare_window", (1, 2, 1), (4, 1, 1))):
                for i, (startup, window) in enumerate(zip(startups, windows), 1):
                    f.write(f"figures: {who} run={i} window_s=60 startup_s=0.2 startup_others_pct={startup} "
                            f"stat_pct=0.2 cpu_pct=0.25 requests_per_s=9 rss_mib=40 peak_mib=46 others_pct={window}\n")
        self.assertEqual(self.write(f"{BEGIN}\n{END}\n").returncode, 0)
        perf = read(self.perf)
        self.assertIn("The median of 3 runs. The share of the machine other work took: 3 / **30** / 2 % during the "
                      "program's starts and 1 / 2 / 1 % during its windows, 1 / 2 / 1 % during the bare window's starts "
                      "and 4 / 1 / 1 % during its windows; **more than 12.5 % during a start or a window**.", perf)
        self.assertNotIn("idle-cpu.sh` 0 runs", perf)
        self.assertIn("`idle-cpu.sh`", perf.split("| programs with a benchmark run")[1].split("\n")[0])

    def test_a_readme_without_its_markers_is_left_alone(self):
        result = self.write("no markers here\n")
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("no bench markers", result.stderr)
        self.assertEqual(read(self.readme), "no markers here\n")


if __name__ == "__main__":
    unittest.main()
