#!/usr/bin/env python3
"""Compares benchmark runs with the baselines in bench/baselines/.

  scripts/bench-compare.py                 run every benchmark of build/release, compare
  scripts/bench-compare.py --record        run them and write the baselines anew
  scripts/bench-compare.py --run FILE.json compare one saved run (Google Benchmark JSON)

Each benchmark runs with repetitions; a change is reported when the medians (of CPU
time by default, which a loaded machine disturbs less than wall time) differ by
more than --min-change (10 % by default) and by more than three times the runs' spread
(median absolute deviation, both runs). Timings are shared-machine figures: this
reports, it never fails on a timing. Counters (allocations per frame) are compared
exactly, since they do not depend on the machine's load.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BASELINES = os.path.join(ROOT, "bench", "baselines")
# Benchmarks that need a display, or replay the whole balance run, are left to their own runs.
SKIPPED = {"bench_render"}
EXACT_COUNTERS = ("allocs/frame", "allocs")


def run_benchmark(binary, repetitions, filt):
    with tempfile.NamedTemporaryFile(suffix=".json", delete=False) as out:
        path = out.name
    try:
        args = [binary, f"--benchmark_repetitions={repetitions}", "--benchmark_out_format=json",
                f"--benchmark_out={path}", "--benchmark_format=console"]
        if filt:
            args.append(f"--benchmark_filter={filt}")
        subprocess.run(args, check=True, stdout=subprocess.DEVNULL)
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    finally:
        os.unlink(path)


def runs_by_name(report):
    """Per benchmark: the list of its repetitions (iteration rows only)."""
    runs = {}
    for b in report.get("benchmarks", []):
        if b.get("run_type", "iteration") != "iteration":
            continue
        runs.setdefault(b.get("run_name", b["name"]), []).append(b)
    return runs


def median_and_spread(values):
    m = statistics.median(values)
    mad = statistics.median(abs(v - m) for v in values) if len(values) > 1 else 0.0
    return m, mad


def compare(name, baseline, current, min_change, field):
    lines = []
    base_times = [b[field] for b in baseline]
    cur_times = [b[field] for b in current]
    unit = current[0].get("time_unit", "ns")
    m0, d0 = median_and_spread(base_times)
    m1, d1 = median_and_spread(cur_times)
    change = (m1 - m0) / m0 if m0 else 0.0
    noise = 3 * (d0 + d1)
    beyond = abs(m1 - m0) > noise and abs(change) > min_change
    verdict = ("slower" if change > 0 else "faster") if beyond else "same"
    lines.append(f"{name:48} {m0:12.3f} {m1:12.3f} {unit:3} {change * 100:+7.1f} %  {verdict}")
    for counter in EXACT_COUNTERS:
        if counter in baseline[0] and counter in current[0]:
            a, b = baseline[0][counter], current[0][counter]
            if a != b:
                lines.append(f"{'':48} {counter}: {a:g} -> {b:g}")
    return lines, beyond


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    parser.add_argument("--record", action="store_true", help="write the baselines from this run")
    parser.add_argument("--run", help="compare this saved run instead of running the benchmarks")
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--filter", default="-BM_Balance", help="benchmark filter (regular expression)")
    parser.add_argument("--min-change", type=float, default=0.10)
    parser.add_argument("--time", choices=("cpu", "real"), default="cpu", help="which time to compare")
    args = parser.parse_args()

    reports = {}
    if args.run:
        with open(args.run, encoding="utf-8") as f:
            report = json.load(f)
        program = os.path.basename(report.get("context", {}).get("executable", "run"))
        reports[program] = report
    else:
        bench_dir = os.path.join(args.build, "bench")
        if not os.path.isdir(bench_dir):
            sys.exit(f"no benchmarks in {bench_dir}: build them first (cmake --preset release)")
        for program in sorted(os.listdir(bench_dir)):
            binary = os.path.join(bench_dir, program)
            if not program.startswith("bench_") or program in SKIPPED or not os.access(binary, os.X_OK):
                continue
            if os.path.isdir(binary):
                continue
            print(f"running {program}", file=sys.stderr)
            reports[program] = run_benchmark(binary, args.repetitions, args.filter)

    if args.record:
        os.makedirs(BASELINES, exist_ok=True)
        for program, report in reports.items():
            with open(os.path.join(BASELINES, program + ".json"), "w", encoding="utf-8") as f:
                json.dump(report, f, indent=1)
                f.write("\n")
        print(f"wrote {len(reports)} baselines to {os.path.relpath(BASELINES, ROOT)}")
        return 0

    changed = 0
    print(f"{'benchmark (' + args.time + ' time)':48} {'baseline':>12} {'now':>12}     change")
    for program, report in reports.items():
        path = os.path.join(BASELINES, program + ".json")
        if not os.path.exists(path):
            print(f"{program}: no baseline")
            continue
        with open(path, encoding="utf-8") as f:
            base = runs_by_name(json.load(f))
        for name, current in runs_by_name(report).items():
            if name not in base:
                print(f"{name:48} (new)")
                continue
            lines, beyond = compare(name, base[name], current, args.min_change, args.time + "_time")
            changed += beyond
            print("\n".join(lines))
    print(f"{changed} benchmark(s) changed beyond noise")
    return 0


if __name__ == "__main__":
    sys.exit(main())
