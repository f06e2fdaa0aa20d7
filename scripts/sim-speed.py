#!/usr/bin/env python3
"""Times `ledgerdash sim` over the shipped levels, process start included: each run's
wall and CPU time, and how many times faster than the game time it plays.

    scripts/sim-speed.py [--build DIR] [--runs N] [--data-parent DIR]

The save file is flushed to disk at every level end; on a disk folder the flushes add
the disk's latency to the wall time, on /dev/shm (the default where it exists) they
cost next to nothing."""
import argparse
import json
import os
import resource
import shutil
import statistics
import subprocess
import tempfile
import time

parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
parser.add_argument("--build", default="build/release")
parser.add_argument("--runs", type=int, default=10)
parser.add_argument("--data-parent", default="/dev/shm" if os.path.isdir("/dev/shm") else None)
args = parser.parse_args()

os.chdir(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sim = [os.path.join(args.build, "app", "ledgerdash"), "sim", "--levels", "10", "--steer", "seek-money"]
work = tempfile.mkdtemp(prefix="sim-speed.", dir=args.data_parent)
try:
    trace = os.path.join(work, "trace.jsonl")
    subprocess.run(sim + ["--data", os.path.join(work, "first"), "--trace", trace], check=True,
                   stdout=subprocess.DEVNULL)
    with open(trace) as f:
        game = json.loads(f.readlines()[-1])["t"]
    print(f"game time {game:.1f} s")
    walls, cpus = [], []
    for run in range(args.runs):
        data = os.path.join(work, f"data{run}")
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.perf_counter()
        subprocess.run(sim + ["--data", data], check=True, stdout=subprocess.DEVNULL)
        wall = time.perf_counter() - start
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
        walls.append(wall)
        cpus.append(cpu)
        print(f"wall {wall * 1000:6.1f} ms  cpu {cpu * 1000:6.1f} ms  {game / wall:6.0f}x real time")
        shutil.rmtree(data)
    best = min(walls)
    print(f"best wall {best * 1000:.1f} ms ({game / best:.0f}x), median wall {statistics.median(walls) * 1000:.1f} ms "
          f"({game / statistics.median(walls):.0f}x), median cpu {statistics.median(cpus) * 1000:.1f} ms")
finally:
    shutil.rmtree(work, ignore_errors=True)
