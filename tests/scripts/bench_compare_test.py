#!/usr/bin/env python3
"""scripts/bench-compare.py on made-up runs: an allocation more than the baseline fails
it, naming the benchmark and the counter; timings alone never do; a run is compared
only with the baselines of its own kind of machine."""
import importlib.util
import json
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(ROOT, "scripts", "bench-compare.py")
# The made-up machine whose baselines the tests write.
MACHINE = "fake-cpu-4cores"


def report(rows):
    """A Google Benchmark report of bench_fake: rows are (name, cpu_time, counters) per repetition."""
    return {
        "context": {"executable": "/somewhere/bench/bench_fake"},
        "benchmarks": [
            {"name": name, "run_name": name, "run_type": "iteration", "repetition_index": i,
             "real_time": time, "cpu_time": time, "time_unit": "ns", **counters}
            for i, (name, time, counters) in enumerate(rows)
        ],
    }


def repeated(name, time, counters, times=3):
    return [(name, time, counters)] * times


BASELINE = report(repeated("BM_Frame/10", 100.0, {"allocs/frame": 0.0, "allocs/tween": 2.0, "items": 5.0}) +
                  repeated("BM_Load", 50.0, {}))


def compare(run, baselines_dir, machine=MACHINE):
    with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as f:
        json.dump(run, f)
    try:
        return subprocess.run([sys.executable, SCRIPT, "--run", f.name, "--baselines", baselines_dir,
                               "--machine", machine], capture_output=True, text=True)
    finally:
        os.unlink(f.name)


class BenchCompareTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        os.mkdir(os.path.join(self.dir.name, MACHINE))
        with open(os.path.join(self.dir.name, MACHINE, "bench_fake.json"), "w", encoding="utf-8") as f:
            json.dump(BASELINE, f)

    def tearDown(self):
        self.dir.cleanup()

    def test_allocation_counters_are_compared_exactly(self):
        frame = {"allocs/frame": 0.0, "allocs/tween": 2.0, "items": 5.0}
        # (case, the run of BM_Frame/10 by repetition, exit code, words on a failing line)
        cases = [
            ("unchanged", repeated("BM_Frame/10", 100.0, frame), 0, None),
            ("slower, same allocations", repeated("BM_Frame/10", 400.0, frame), 0, None),
            ("one more in one repetition",
             repeated("BM_Frame/10", 100.0, frame, 2) + [("BM_Frame/10", 100.0, {**frame, "allocs/frame": 1.0})],
             1, ["BM_Frame/10", "allocs/frame", "0 -> 1"]),
            ("a fraction more", repeated("BM_Frame/10", 100.0, {**frame, "allocs/tween": 2.001}), 1,
             ["BM_Frame/10", "allocs/tween"]),
            ("fewer", repeated("BM_Frame/10", 100.0, {**frame, "allocs/tween": 1.0}), 0, None),
            ("a counter gone", repeated("BM_Frame/10", 100.0, {"allocs/frame": 0.0}), 1,
             ["BM_Frame/10", "allocs/tween", "not in this run"]),
            ("a counter named otherwise", repeated("BM_Frame/10", 100.0, {**frame, "allocations": 7.0}), 1,
             ["BM_Frame/10", "allocations"]),
            ("a counter that is no allocation changes", repeated("BM_Frame/10", 100.0, {**frame, "items": 9.0}), 0,
             None),
        ]
        for case, rows, code, words in cases:
            with self.subTest(case):
                result = compare(report(rows + repeated("BM_Load", 50.0, {})), self.dir.name)
                self.assertEqual(result.returncode, code, result.stdout + result.stderr)
                failing = [line for line in result.stdout.splitlines() if line.startswith("ALLOCATIONS ")]
                if words is None:
                    self.assertEqual(failing, [])
                else:
                    self.assertEqual(len(failing), 1, result.stdout)
                    for word in words:
                        self.assertIn(word, failing[0])
                    self.assertIn("bench_fake", failing[0])

    def test_a_counter_named_otherwise_fails_where_there_is_nothing_to_compare_with(self):
        misnamed = {"allocs_per_frame": 0.0}
        cases = [
            ("a new benchmark", report(repeated("BM_Frame/10", 100.0, {"allocs/frame": 0.0, "allocs/tween": 2.0}) +
                                       repeated("BM_Load", 50.0, {}) + repeated("BM_New", 10.0, misnamed))),
            ("a program without a baseline", {**report(repeated("BM_New", 10.0, misnamed)),
                                              "context": {"executable": "/somewhere/bench/bench_other"}}),
        ]
        for case, run in cases:
            with self.subTest(case):
                result = compare(run, self.dir.name)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn('BM_New: counter "allocs_per_frame" is not compared', result.stdout)

    def test_a_new_allocation_counter_is_shown_and_passes(self):
        run = report(repeated("BM_Frame/10", 100.0, {"allocs/frame": 0.0, "allocs/tween": 2.0, "allocs/load": 3.0}) +
                     repeated("BM_Load", 50.0, {"allocs/load": 4.0}))
        result = compare(run, self.dir.name)
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertIn("allocs/load: 4 (new counter)", result.stdout)

    def test_a_run_is_compared_only_with_its_own_machines_baselines(self):
        worse = report(repeated("BM_Frame/10", 900.0, {"allocs/frame": 3.0, "allocs/tween": 2.0, "items": 5.0}) +
                       repeated("BM_Load", 50.0, {}))
        same_kind = compare(worse, self.dir.name)
        self.assertEqual(same_kind.returncode, 1, same_kind.stdout)
        self.assertIn(f"baselines of {MACHINE}", same_kind.stdout)

        other = compare(worse, self.dir.name, machine="other-cpu-64cores")
        self.assertEqual(other.returncode, 0, other.stdout + other.stderr)
        self.assertNotIn("ALLOCATIONS", other.stdout)
        self.assertNotIn("slower", other.stdout)
        # It says so, how to record them, and which machines have baselines.
        self.assertIn("no baselines for other-cpu-64cores in", other.stdout)
        self.assertIn("--record", other.stdout)
        self.assertIn(MACHINE, other.stdout)

    def test_a_misnamed_counter_fails_on_a_machine_without_baselines(self):
        result = compare(report(repeated("BM_New", 10.0, {"allocations": 1.0})), self.dir.name,
                         machine="other-cpu-64cores")
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn('BM_New: counter "allocations" is not compared', result.stdout)

    def test_machine_names(self):
        spec = importlib.util.spec_from_file_location("bench_compare", SCRIPT)
        script = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(script)
        cases = [
            ("AMD EPYC", 15, "amd-epyc-15cores"),
            ("Intel(R) Core(TM) i7-9750H CPU @ 2.60GHz", 12, "intel-core-i7-9750h-12cores"),
            ("AMD Ryzen 9 7950X 16-Core Processor", 32, "amd-ryzen-9-7950x-32cores"),
            ("Apple M2 Pro", 10, "apple-m2-pro-10cores"),
            ("  ", 2, "unknown-cpu-2cores"),
        ]
        for model, cores, slug in cases:
            with self.subTest(model):
                self.assertEqual(script.machine_slug(model, cores), slug)
        # The name of the machine running this is a folder name, never a path.
        here = script.this_machine()
        self.assertRegex(here, r"^[a-z0-9-]+-\d+cores$")

    def test_recorded_baselines_pass_against_themselves(self):
        # Each machine's baselines name their allocation counters as the comparison reads
        # them, and sit in a folder named as machines are.
        baselines = os.path.join(ROOT, "bench", "baselines")
        machines = sorted(os.listdir(baselines))
        self.assertTrue(machines)
        for machine in machines:
            self.assertRegex(machine, r"^[a-z0-9-]+-\d+cores$")
            folder = os.path.join(baselines, machine)
            for name in sorted(os.listdir(folder)):
                with self.subTest(f"{machine}/{name}"), open(os.path.join(folder, name), encoding="utf-8") as f:
                    result = compare(json.load(f), baselines, machine=machine)
                    self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                    self.assertNotIn("no baseline", result.stdout)


if __name__ == "__main__":
    unittest.main()
