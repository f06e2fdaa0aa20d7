#!/usr/bin/env python3
"""Compares benchmark runs with the baselines of this kind of machine.

  scripts/bench-compare.py                 run every benchmark of build/release, compare
  scripts/bench-compare.py --record        run them and write this machine's baselines anew
  scripts/bench-compare.py --run FILE.json compare one saved run (Google Benchmark JSON)
  --baselines DIR                          other baselines than bench/baselines/
  --machine NAME                           another machine's baselines than this one's
  --print-machine                          print this machine's name and stop

Baselines are kept per machine, in bench/baselines/<machine>/, the machine named by
its processor model and core count (amd-epyc-15cores): a figure is compared only with
one taken on the same kind of machine. A machine without baselines is said so, with
the command that records them; nothing is compared then but the counters' names.

Each benchmark runs with repetitions; a change is reported when the medians (of CPU
time by default, which a loaded machine disturbs less than wall time) differ by
more than --min-change (10 % by default) and by more than three times the runs' spread
(median absolute deviation, both runs). Timings are shared-machine figures: this
reports, it never fails on a timing.

Allocation counters are named allocs/<unit> (allocs/frame, allocs/tween, ...) and
compared exactly, worst repetition against worst, since they do not depend on the
machine's load: more allocations than the baseline, an allocation counter missing
from the run, or a counter about allocations named otherwise (which would not be
compared) fails the comparison (exit code 1), naming the benchmark and the counter.
"""
import argparse
import json
import os
import platform
import re
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BASELINES = os.path.join(ROOT, "bench", "baselines")
# Benchmarks that need a display, or replay the whole balance run, are left to their own runs.
SKIPPED = {"bench_render"}
ALLOCS = "allocs/"
# Words of a processor's name that say nothing about the kind of machine.
NOISE_WORDS = re.compile(r"\((r|tm)\)|\b(cpu|processor|\d+-core)\b|@.*$", re.IGNORECASE)


def machine_slug(model, cores):
    """A machine's folder name: its processor model, lower case in words joined by
    hyphens, and its core count ("AMD EPYC", 15 -> amd-epyc-15cores)."""
    words = re.sub(r"[^a-z0-9]+", "-", NOISE_WORDS.sub(" ", model).lower()).strip("-")
    return f"{words or 'unknown-cpu'}-{cores}cores"


def processor_model():
    """The processor's model name as the system reports it; empty when it does not."""
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as f:
            for line in f:
                key, _, value = line.partition(":")
                # x86 names it "model name"; some ARM kernels only "Hardware" or "Model".
                if key.strip() in ("model name", "Hardware", "Model") and value.strip():
                    return value.strip()
    except OSError:
        pass
    if sys.platform == "darwin":
        try:
            return subprocess.run(["sysctl", "-n", "machdep.cpu.brand_string"], capture_output=True, text=True,
                                  check=True).stdout.strip()
        except (OSError, subprocess.CalledProcessError):
            pass
    return platform.processor() or platform.machine()


def this_machine():
    # Every core the machine has, not those this process may run on (taskset, nproc).
    return machine_slug(processor_model(), os.cpu_count() or 1)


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


def is_alloc_counter(key):
    return key.startswith(ALLOCS)


def misnamed_alloc_counters(rows):
    """Keys that speak of allocations without the allocs/ scheme: they would go uncompared."""
    return sorted({k for row in rows for k in row if "alloc" in k.lower() and not is_alloc_counter(k)})


def misnamed_lines(program, name, current):
    return [f"ALLOCATIONS {program} {name}: counter \"{counter}\" is not compared: name it {ALLOCS}<unit>"
            for counter in misnamed_alloc_counters(current)]


def compare_allocations(program, name, baseline, current):
    """Lines about the allocation counters, and how many of them fail."""
    lines, failed = [], 0
    counters = sorted({k for row in baseline + current for k in row if is_alloc_counter(k)})
    for counter in counters:
        base = [row[counter] for row in baseline if counter in row]
        now = [row[counter] for row in current if counter in row]
        where = f"{program} {name}: {counter}"
        if not now:
            lines.append(f"ALLOCATIONS {where}: in the baseline, not in this run")
            failed += 1
        elif not base:
            lines.append(f"{'':48} {counter}: {max(now):g} (new counter)")
        elif max(now) > max(base):
            lines.append(f"ALLOCATIONS {where}: {max(base):g} -> {max(now):g}, more than the baseline")
            failed += 1
        elif max(now) < max(base):
            lines.append(f"{'':48} {counter}: {max(base):g} -> {max(now):g}, fewer (--record keeps it)")
    return lines, failed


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
    return lines, beyond


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    parser.add_argument("--record", action="store_true", help="write the baselines from this run")
    parser.add_argument("--run", help="compare this saved run instead of running the benchmarks")
    parser.add_argument("--baselines", default=BASELINES, help="the baselines' folder, one folder per machine in it")
    parser.add_argument("--machine", help="whose baselines to use (default: this machine's)")
    parser.add_argument("--print-machine", action="store_true", help="print this machine's name and stop")
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--filter", default="-BM_Balance", help="benchmark filter (regular expression)")
    parser.add_argument("--min-change", type=float, default=0.10)
    parser.add_argument("--time", choices=("cpu", "real"), default="cpu", help="which time to compare")
    args = parser.parse_args()
    machine = args.machine or this_machine()
    if args.print_machine:
        print(machine)
        return 0
    if os.sep in machine or machine in ("", ".", ".."):
        sys.exit(f"not a machine's name: {machine!r}")
    baselines = os.path.join(args.baselines, machine)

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
        os.makedirs(baselines, exist_ok=True)
        for program, report in reports.items():
            with open(os.path.join(baselines, program + ".json"), "w", encoding="utf-8") as f:
                json.dump(report, f, indent=1)
                f.write("\n")
        print(f"wrote {len(reports)} baselines to {os.path.relpath(baselines, ROOT)}")
        return 0

    changed = failed = 0
    known = os.path.isdir(baselines)
    if not known:
        others = sorted(d for d in os.listdir(args.baselines) if os.path.isdir(os.path.join(args.baselines, d))) \
            if os.path.isdir(args.baselines) else []
        where = os.path.relpath(args.baselines, ROOT) if args.baselines.startswith(ROOT + os.sep) else args.baselines
        print(f"no baselines for {machine}{'' if args.machine else ' (this machine)'} in {where}: "
              "timings and allocations are not compared; record them with scripts/bench-compare.py --record "
              f"(a release build, a quiet machine); baselines are kept for: {', '.join(others) or 'no machine'}")
    else:
        print(f"baselines of {machine}")
    print(f"{'benchmark (' + args.time + ' time)':48} {'baseline':>12} {'now':>12}     change")
    for program, report in reports.items():
        path = os.path.join(baselines, program + ".json")
        base = None
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                base = runs_by_name(json.load(f))
        elif known:
            print(f"{program}: no baseline")
        for name, current in runs_by_name(report).items():
            misnamed = misnamed_lines(program, name, current)
            failed += len(misnamed)
            if base is None or name not in base:
                lines = ([] if base is None else [f"{name:48} (new)"]) + misnamed
                if lines:
                    print("\n".join(lines))
                continue
            lines, beyond = compare(name, base[name], current, args.min_change, args.time + "_time")
            alloc_lines, alloc_failed = compare_allocations(program, name, base[name], current)
            changed += beyond
            failed += alloc_failed
            print("\n".join(lines + alloc_lines + misnamed))
    print(f"{changed} benchmark(s) changed beyond noise")
    if failed:
        print(f"{failed} allocation counter(s) worse than the baseline or not compared")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
