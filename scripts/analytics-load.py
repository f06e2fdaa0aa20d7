#!/usr/bin/env python3
"""Load test of the analytics collector: simulated players send their events in
batches, in parallel, on the loopback address; then every event must be in the store
exactly once. Prints events per second, the answers' latency and the collector's memory.

  scripts/analytics-load.py [--players 1000] [--parallel 100] [--exe build/release/app/ledgerdash]

Each player plays a run of levels (start, then finished or fail and length), and sends
them as the game's sender does: batches of up to 20 events with a random id, each sent
again with the same id until it is acknowledged. Not part of the test suite: it takes
the better part of a minute at full scale.
"""
import argparse
import http.client
import json
import os
import random
import re
import subprocess
import sys
import tempfile
import threading
import time
from concurrent.futures import ThreadPoolExecutor


def player_events(rng, player):
    session = "%032x" % rng.getrandbits(128)
    events, seq, level = [], 0, 1
    for _ in range(rng.randint(3, 12)):
        won = rng.random() < 0.7
        for name, params in (("Level_start", {"Level": str(level)}),
                             ("Level_finished" if won else "Level_fail", {"Level": str(level)}),
                             ("Level_length", {"Level": str(level), "Length": "%.2f" % rng.uniform(15, 60)})):
            events.append({"time": 10.0 * seq, "event": name, "params": params, "player": player,
                           "session": session, "version": "0.1.0", "platform": "desktop", "seq": seq})
            seq += 1
        level += 1 if won else 0
    return events


def play(port, seed, latencies, lock):
    rng = random.Random(seed)
    player = "%032x" % rng.getrandbits(128)
    events = player_events(rng, player)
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
    return player, len(events)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--players", type=int, default=1000)
    parser.add_argument("--parallel", type=int, default=100)
    parser.add_argument("--exe", default="build/release/app/ledgerdash")
    args = parser.parse_args()

    store = tempfile.mkdtemp(prefix="ledger-load-")
    collector = subprocess.Popen([args.exe, "collect", "--store", store, "--listen", "127.0.0.1:0"],
                                 stdout=subprocess.PIPE, text=True)
    port = int(re.search(r":(\d+)/", collector.stdout.readline()).group(1))
    latencies, lock = [], threading.Lock()
    began = time.perf_counter()
    with ThreadPoolExecutor(max_workers=args.parallel) as pool:
        sent = list(pool.map(lambda seed: play(port, seed, latencies, lock), range(args.players)))
    elapsed = time.perf_counter() - began
    with open("/proc/%d/status" % collector.pid) as status:
        peak = int(re.search(r"VmHWM:\s+(\d+)", status.read()).group(1))
    collector.terminate()
    collector.wait()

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
    expected = {(player, seq) for player, count in sent for seq in range(count)}
    total = sum(count for _, count in sent)
    missing = len(expected - copies.keys())
    repeated = sum(1 for n in copies.values() if n > 1)
    latencies.sort()
    print("%d players, %d events in %d batches, %.1f s: %.0f events/s" % (
        args.players, total, len(latencies), elapsed, total / elapsed))
    print("latency per batch: median %.1f ms, 99th percentile %.1f ms, max %.1f ms" % (
        1000 * latencies[len(latencies) // 2], 1000 * latencies[int(len(latencies) * 0.99)], 1000 * latencies[-1]))
    print("collector peak memory (VmHWM): %.1f MiB" % (peak / 1024))
    print("store: %d events, %d missing, %d stored more than once" % (len(copies), missing, repeated))
    subprocess.run(["rm", "-rf", store], check=False)
    return 0 if missing == 0 and repeated == 0 and len(copies) == total else 1


if __name__ == "__main__":
    sys.exit(main())
