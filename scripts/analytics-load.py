#!/usr/bin/env python3
"""Load test of the analytics collector: simulated players send their events to one
collector on the loopback address, in parallel; then every event must be in the store
exactly once. Prints events per second, the collector's peak memory and, for the
HTTP senders, the answers' latency.

  scripts/analytics-load.py [--players 1000] [--parallel 32] [--exe build/release/app/ledgerdash]
  scripts/analytics-load.py --senders http [--players 1000] [--parallel 100]

--senders sim (the default): each player is a `ledgerdash sim` run of its own, with a
data folder of its own (so its own player id and queue), a seed, an autopilot and a
number of levels, and `--collector` set: the game's own sender delivers the events
and sim flushes its queue before it exits. Each run's trace says which analytics
events it logged; the store must hold exactly those, each once, and the queues must
be empty.

--senders http: Python senders post the same kind of events as the game's sender
does (batches of up to 20 events with a random id, each sent again with the same id
until it is acknowledged) and time each answer: the collector's latency.

Not part of the test suite: at full scale it takes a minute or more; --players 20 runs
in seconds.
"""
import argparse
import http.client
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from concurrent.futures import ThreadPoolExecutor

AUTOPILOTS = ("stay", "left", "right", "seek-money", "seek-debt")


def start_collector(exe, store):
    collector = subprocess.Popen([exe, "collect", "--store", store, "--listen", "127.0.0.1:0"],
                                 stdout=subprocess.PIPE, text=True)
    port = int(re.search(r":(\d+)/", collector.stdout.readline()).group(1))
    return collector, port


def stored_copies(store):
    """(player, seq) -> how many times the store holds that event."""
    copies = {}
    for day in os.listdir(store):
        if not day.startswith("date="):
            continue
        for name in os.listdir(os.path.join(store, day)):
            with open(os.path.join(store, day, name)) as part:
                for line in part:
                    event = json.loads(line)
                    key = (event["player"], event["seq"])
                    copies[key] = copies.get(key, 0) + 1
    return copies


# --- The game's own sender: ledgerdash sim --------------------------------------

def play_sim(exe, port, folder, index):
    rng = random.Random(index)
    data = os.path.join(folder, "player-%d" % index)
    trace = os.path.join(folder, "trace-%d.jsonl" % index)
    run = subprocess.run([exe, "sim", "--data", data, "--collector", "http://127.0.0.1:%d" % port,
                          "--seed", str(index + 1), "--levels", str(rng.randint(2, 6)),
                          "--steer", rng.choice(AUTOPILOTS), "--trace", trace],
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    logged = 0
    with open(trace) as lines:
        logged = sum(1 for line in lines if json.loads(line).get("kind") == "analytics")
    queue = os.path.join(data, "analytics.jsonl")
    left = 0
    if os.path.exists(queue):
        with open(queue) as lines:
            left = sum(1 for line in lines if line.strip())
    return {"logged": logged, "left": left, "code": run.returncode, "stderr": run.stderr.strip()}


def run_sim(args, port, folder):
    with ThreadPoolExecutor(max_workers=args.parallel) as pool:
        runs = list(pool.map(lambda i: play_sim(args.exe, port, folder, i), range(args.players)))
    faults = [r for r in runs if r["code"] != 0 or r["left"] or r["stderr"]]
    for r in faults[:5]:
        print("a sim run went wrong: exit %d, %d events left in its queue: %s" % (r["code"], r["left"], r["stderr"]))
    # Each player's events are numbered from 0 in the order they were logged.
    return sorted(r["logged"] for r in runs), [], len(faults)


# --- Python senders, timed -------------------------------------------------------

def player_events(rng, player):
    session = "%032x" % rng.getrandbits(128)
    events, seq, level = [], 0, 1
    for _ in range(rng.randint(3, 12)):
        won = rng.random() < 0.7
        for name, params in (("Level_start", {"Level": str(level)}),
                             ("Level_finished" if won else "Level_fail", {"Level": str(level)}),
                             ("Level_length", {"Level": str(level), "Length": "%.2f" % rng.uniform(15, 60)})):
            events.append({"time": 10.0 * seq, "event": name, "params": params, "player": player,
                           "session": session, "version": "1.0.0", "platform": "desktop", "seq": seq})
            seq += 1
        level += 1 if won else 0
    return events


def play_http(port, seed, latencies, lock):
    rng = random.Random(seed)
    events = player_events(rng, "%032x" % rng.getrandbits(128))
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    for start in range(0, len(events), 20):
        body = json.dumps({"batch": "%032x" % rng.getrandbits(128), "events": events[start:start + 20]})
        while True:
            began = time.perf_counter()
            try:
                connection.request("POST", "/v1/batch", body, {"Content-Type": "application/json"})
                answer = connection.getresponse()
                answer.read()
                if answer.status == 200:
                    break
            except (OSError, http.client.HTTPException):
                connection.close()
                connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
            time.sleep(0.05)
        with lock:
            latencies.append(time.perf_counter() - began)
    connection.close()
    return len(events)


def run_http(args, port, _folder):
    latencies, lock = [], threading.Lock()
    with ThreadPoolExecutor(max_workers=args.parallel) as pool:
        counts = list(pool.map(lambda seed: play_http(port, seed, latencies, lock), range(args.players)))
    return sorted(counts), sorted(latencies), 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--players", type=int, default=1000)
    parser.add_argument("--parallel", type=int, default=None, help="players at once (sim: 32, http: 100)")
    parser.add_argument("--senders", choices=("sim", "http"), default="sim")
    parser.add_argument("--exe", default="build/release/app/ledgerdash")
    args = parser.parse_args()
    args.parallel = args.parallel or (32 if args.senders == "sim" else 100)

    folder = tempfile.mkdtemp(prefix="ledger-load-")
    store = os.path.join(folder, "store")
    collector, port = start_collector(args.exe, store)
    began = time.perf_counter()
    try:
        counts, latencies, faults = (run_sim if args.senders == "sim" else run_http)(args, port, folder)
        elapsed = time.perf_counter() - began
        with open("/proc/%d/status" % collector.pid) as status:
            peak = int(re.search(r"VmHWM:\s+(\d+)", status.read()).group(1))
    finally:
        collector.terminate()
        collector.wait()

    copies = stored_copies(store)
    per_player = {}
    for player, _seq in copies:
        per_player[player] = per_player.get(player, 0) + 1
    # Every player's events 0..n-1, each once: as many players as ran, with the counts they logged.
    gaps = sum(1 for player, n in per_player.items() if any((player, s) not in copies for s in range(n)))
    repeated = sum(1 for n in copies.values() if n > 1)
    total = sum(counts)
    exact = sorted(per_player.values()) == [c for c in counts if c] and gaps == 0 and repeated == 0
    print("%d players (%s senders, %d at once), %d events in %.1f s: %.0f events/s" % (
        args.players, args.senders, args.parallel, total, elapsed, total / elapsed))
    if latencies:
        print("latency per batch: median %.1f ms, 99th percentile %.1f ms, max %.1f ms (%d batches)" % (
            1000 * latencies[len(latencies) // 2], 1000 * latencies[int(len(latencies) * 0.99)],
            1000 * latencies[-1], len(latencies)))
    print("collector peak memory (VmHWM): %.1f MiB" % (peak / 1024))
    print("store: %d events of %d players, %d stored more than once, %d players with gaps, %d runs faulty; %s" % (
        len(copies), len(per_player), repeated, gaps, faults, "every event exactly once" if exact else "NOT EXACT"))
    shutil.rmtree(folder, ignore_errors=True)
    return 0 if exact and faults == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
