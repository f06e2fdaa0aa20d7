#!/usr/bin/env python3
"""Load test of the analytics collector: senders post events to one collector on the
loopback address, in parallel; then the store must hold every acknowledged event
exactly once. Prints events per second, the collector's peak memory and, for the HTTP
senders, the answers' latency.

  scripts/analytics-load.py [--players 1000] [--parallel 32] [--exe build/release/app/ledgerdash]
  scripts/analytics-load.py --senders http [--players 1000] [--parallel 16]
  scripts/analytics-load.py --senders http --parallel 1,16 --rounds 3 --seconds 5 [--exe A --exe B]

--senders sim (the default): each player is a `ledgerdash sim` run of its own, with a
data folder of its own (so its own player id and queue), a seed, an autopilot and a
number of levels, and `--collector` set: the game's own sender delivers the events
and sim flushes its queue before it exits. Each run's trace says which analytics
events it logged; the store must hold exactly those, each once, and the queues must
be empty.

--senders http: sender processes (--parallel of them) post the same kind of events as
the game's sender does (batches of up to 20 events with a random id, each sent again
with the same id until it is acknowledged) and time each answer: the collector's
latency. With --seconds each run stops once that time is up (a sender finishes the
batch it is sending); the store must then hold exactly the acknowledged events.

Side by side: several --parallel counts (a comma list) and several --exe builds make
one configuration each; every round runs each configuration once, in turn, each with
a collector and a store of its own, so that the machine's load falls on all alike.
The last table gives each configuration's median over the rounds.

Stores: --store file (the collector's day-partitioned files) or clickhouse (the same
collector writing every batch through a Distributed table of a two-shard ClickHouse
cluster that the script starts on loopback ports, as the tests do, and answering only
once ClickHouse has it); a comma list (file,clickhouse) runs each side by side, one
more configuration each. Another store is a class like FileStore in STORES: it starts
a collector writing to it, reads back what it holds, and is cleaned up.

Not part of the test suite: at full scale it takes a minute or more; --players 20 runs
in seconds.
"""
import argparse
import http.client
import json
import multiprocessing
import os
import random
import re
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

AUTOPILOTS = ("stay", "left", "right", "seek-money", "seek-debt")
BATCH_EVENTS = 20


def peak_memory_kib(pid):
    with open("/proc/%d/status" % pid) as status:
        return int(re.search(r"VmHWM:\s+(\d+)", status.read()).group(1))


def cpu_seconds(pid):
    """User and system time the process has used so far."""
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


# --- Stores ----------------------------------------------------------------------

class FileStore:
    """The collector's own store: day-partitioned JSON lines in a folder."""

    name = "file"

    def __init__(self, exe, folder):
        self.exe, self.folder = exe, os.path.join(folder, "store")
        self.collector = None

    def start(self):
        """Starts a collector on this store; returns its port."""
        self.collector = subprocess.Popen([self.exe, "collect", "--store", self.folder, "--listen", "127.0.0.1:0"],
                                          stdout=subprocess.PIPE, text=True)
        return int(re.search(r":(\d+)/", self.collector.stdout.readline()).group(1))

    def stop(self):
        """Stops the collector; returns its peak memory in KiB and the CPU seconds it used."""
        try:
            return peak_memory_kib(self.collector.pid), cpu_seconds(self.collector.pid)
        finally:
            self.collector.terminate()
            self.collector.wait()

    def copies(self):
        """(player, seq) -> how many times the store holds that event."""
        copies = {}
        for day in os.listdir(self.folder):
            if not day.startswith("date="):
                continue
            for name in os.listdir(os.path.join(self.folder, day)):
                with open(os.path.join(self.folder, day, name)) as part:
                    for line in part:
                        event = json.loads(line)
                        key = (event["player"], event["seq"])
                        copies[key] = copies.get(key, 0) + 1
        return copies


class ClickHouseCluster:
    """A two-shard ClickHouse cluster on loopback ports, as the tests start it
    (tests/clickhouse/cluster.xml): ZooKeeper for ON CLUSTER, then two servers, each
    with a folder of its own. Started once for the whole run."""

    JARS = ("zookeeper.jar", "zookeeper-jute.jar", "slf4j-api.jar", "slf4j-nop.jar", "metrics-core.jar",
            "netty-handler.jar", "netty-common.jar", "netty-transport.jar", "netty-buffer.jar", "netty-codec.jar",
            "netty-resolver.jar", "netty-transport-native-epoll.jar", "netty-transport-native-unix-common.jar")

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="ledger-load-clickhouse-")
        self.processes = []
        keeper_port, tcp, self.http = free_port(), [free_port(), free_port()], [free_port(), free_port()]
        os.makedirs(os.path.join(self.folder, "keeper"))
        self.processes.append(self.spawn(
            ["java", "-Xmx48m", "-XX:+UseSerialGC", "-Dzookeeper.admin.enableServer=false",
             "-Dzookeeper.4lw.commands.whitelist=srvr", "-cp", ":".join("/usr/share/java/" + j for j in self.JARS),
             "org.apache.zookeeper.server.ZooKeeperServerMain", str(keeper_port), os.path.join(self.folder, "keeper")],
            {}, "keeper.log"))
        wait_until(lambda: self.keeper_serves(keeper_port), "ZooKeeper")
        config = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "clickhouse", "cluster.xml")
        for shard in range(2):
            data = os.path.join(self.folder, "shard%d" % (shard + 1))
            os.makedirs(os.path.join(data, "tmp"))
            self.processes.append(self.spawn(["/usr/sbin/clickhouse-server", "--config-file=" + config], {
                "LEDGER_CH_HTTP_PORT": str(self.http[shard]), "LEDGER_CH_TCP_PORT": str(tcp[shard]),
                "LEDGER_CH_PATH": data + "/", "LEDGER_CH_TMP_PATH": os.path.join(data, "tmp") + "/",
                "LEDGER_CH_KEEPER_PORT": str(keeper_port),
                "LEDGER_CH_SHARD1_PORT": str(tcp[0]), "LEDGER_CH_SHARD2_PORT": str(tcp[1])}, "shard%d.log" % (shard + 1)))
        for shard in range(2):
            # Up, and in session with ZooKeeper.
            wait_until(lambda: self.query(shard, "SELECT count() FROM system.zookeeper WHERE path = '/'") is not None,
                       "ClickHouse shard %d" % (shard + 1))

    def spawn(self, args, env, log):
        with open(os.path.join(self.folder, log), "w") as out:
            return subprocess.Popen(args, env=dict(os.environ, **env), stdin=subprocess.DEVNULL, stdout=out,
                                    stderr=subprocess.STDOUT)

    @staticmethod
    def keeper_serves(port):
        """ZooKeeper's "srvr" names its mode once it serves requests."""
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1) as connection:
                connection.sendall(b"srvr")
                answer = b""
                while chunk := connection.recv(512):
                    answer += chunk
                return b"Mode: standalone" in answer
        except OSError:
            return False

    def url(self, shard):
        return "http://127.0.0.1:%d" % self.http[shard]

    def query(self, shard, sql):
        """The answer's text, or None when the server did not take it."""
        try:
            connection = http.client.HTTPConnection("127.0.0.1", self.http[shard], timeout=60)
            connection.request("POST", "/", body=sql.encode())
            answer = connection.getresponse()
            text = answer.read().decode()
            return text if answer.status == 200 else None
        except OSError:
            return None

    def peak_memory_mib(self):
        """Each server's peak memory (ZooKeeper's last)."""
        return [peak_memory_kib(p.pid) / 1024 for p in self.processes[1:] + self.processes[:1]]

    def stop(self):
        for process in self.processes:
            process.kill()
            process.wait()
        shutil.rmtree(self.folder, ignore_errors=True)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_until(ready, what, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if ready():
            return
        time.sleep(0.02)
    raise SystemExit("analytics-load: %s did not answer within %d s" % (what, seconds))


class ClickHouseStore(FileStore):
    """The collector writing every batch through the test cluster's Distributed table
    too (it answers only once ClickHouse has the batch); what ClickHouse holds is read
    back. Each run has a table of its own."""

    name = "clickhouse"
    cluster = None
    runs = 0

    def __init__(self, exe, folder):
        super().__init__(exe, folder)
        if ClickHouseStore.cluster is None:
            ClickHouseStore.cluster = ClickHouseCluster()
        ClickHouseStore.runs += 1
        self.table = "load_%d" % ClickHouseStore.runs

    def start(self):
        self.collector = subprocess.Popen(
            [self.exe, "collect", "--store", self.folder, "--listen", "127.0.0.1:0", "--clickhouse",
             self.cluster.url(0), "--clickhouse-cluster", "ledger", "--table", self.table],
            stdout=subprocess.PIPE, text=True)
        return int(re.search(r":(\d+)/", self.collector.stdout.readline()).group(1))

    def copies(self):
        text = self.cluster.query(1, "SELECT player, seq, count() FROM %s GROUP BY player, seq FORMAT TSV" % self.table)
        copies = {}
        for line in (text or "").splitlines():
            player, seq, n = line.split("\t")
            copies[(player, int(seq))] = int(n)
        return copies


STORES = {"file": FileStore, "clickhouse": ClickHouseStore}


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


def run_sim(args, parallel, port, folder):
    with ThreadPoolExecutor(max_workers=parallel) as pool:
        runs = list(pool.map(lambda i: play_sim(args.exe[0], port, folder, i), range(args.players)))
    faults = [r for r in runs if r["code"] != 0 or r["left"] or r["stderr"]]
    for r in faults[:5]:
        print("a sim run went wrong: exit %d, %d events left in its queue: %s" % (r["code"], r["left"], r["stderr"]))
    # Each player's events are numbered from 0 in the order they were logged; a run's
    # player id is made by the game, so only the counts are compared.
    return {"counts": sorted(r["logged"] for r in runs), "latencies": [], "faults": len(faults)}


# --- Sender processes, timed -----------------------------------------------------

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


def send_batch(connection, port, body, latencies):
    """Posts until acknowledged (the same id each time); the connection to use next,
    or None when the collector stayed away for 30 s."""
    gave_up = time.monotonic() + 30
    while time.monotonic() < gave_up:
        began = time.perf_counter()
        try:
            connection.request("POST", "/v1/batch", body, {"Content-Type": "application/json"})
            answer = connection.getresponse()
            answer.read()
            if answer.status == 200:
                latencies.append(time.perf_counter() - began)
                return connection
        except (OSError, http.client.HTTPException):
            connection.close()
            connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
        time.sleep(0.05)
    return None


def sender_process(port, next_player, players, deadline, results):
    """Plays players (numbered from the shared counter) until none is left or the
    deadline passes; reports each player's acknowledged event count and the latencies."""
    latencies, acked, faults = [], {}, 0
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    while time.monotonic() < deadline:
        with next_player.get_lock():
            index = next_player.value
            next_player.value += 1
        if index >= players:
            break
        rng = random.Random(index)
        player = "%032x" % rng.getrandbits(128)
        events = player_events(rng, player)
        acked[player] = 0
        for start in range(0, len(events), BATCH_EVENTS):
            if time.monotonic() >= deadline:
                break
            body = json.dumps({"batch": "%032x" % rng.getrandbits(128), "events": events[start:start + BATCH_EVENTS]})
            connection = send_batch(connection, port, body, latencies)
            if connection is None:
                faults += 1
                connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
                break
            acked[player] += len(events[start:start + BATCH_EVENTS])
        if acked[player] == 0:
            del acked[player]
    connection.close()
    results.put({"acked": acked, "latencies": latencies, "faults": faults})


def run_http(args, parallel, port, _folder):
    context = multiprocessing.get_context("fork")
    next_player = context.Value("l", 0)
    results = context.Queue()
    deadline = time.monotonic() + (args.seconds or 1e9)
    players = args.players if not args.seconds else 1 << 60
    senders = [context.Process(target=sender_process, args=(port, next_player, players, deadline, results))
               for _ in range(parallel)]
    for sender in senders:
        sender.start()
    reports = [results.get() for _ in senders]
    for sender in senders:
        sender.join()
    acked = {}
    for report in reports:
        acked.update(report["acked"])
    return {"acked": acked, "counts": sorted(acked.values()),
            "latencies": sorted(l for report in reports for l in report["latencies"]),
            "faults": sum(report["faults"] for report in reports)}


# --- One run and the side-by-side table ------------------------------------------

def run_once(args, store_name, exe, parallel):
    folder = tempfile.mkdtemp(prefix="ledger-load-")
    try:
        store = STORES[store_name](exe, folder)
        port = store.start()
        began = time.perf_counter()
        try:
            outcome = (run_sim if args.senders == "sim" else run_http)(args, parallel, port, folder)
            elapsed = time.perf_counter() - began
        finally:
            peak, cpu = store.stop()
        copies = store.copies()
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    per_player = {}
    for player, _seq in copies:
        per_player[player] = per_player.get(player, 0) + 1
    gaps = sum(1 for player, n in per_player.items() if any((player, s) not in copies for s in range(n)))
    repeated = sum(1 for n in copies.values() if n > 1)
    if "acked" in outcome:
        # Exactly the acknowledged events: each player's first n, once, and nothing more.
        exact = per_player == outcome["acked"] and gaps == 0 and repeated == 0
    else:
        exact = sorted(per_player.values()) == [c for c in outcome["counts"] if c] and gaps == 0 and repeated == 0
    latencies = outcome["latencies"]
    total = sum(outcome["counts"])
    return {
        "exe": exe, "parallel": parallel, "events": total, "seconds": elapsed, "rate": total / elapsed,
        "p50": 1000 * latencies[len(latencies) // 2] if latencies else None,
        "p99": 1000 * latencies[int(len(latencies) * 0.99)] if latencies else None,
        "max": 1000 * latencies[-1] if latencies else None,
        "batches": len(latencies), "peak": peak / 1024, "cpu": cpu, "stored": len(copies), "players": len(per_player),
        "repeated": repeated, "gaps": gaps, "faults": outcome["faults"], "exact": exact,
    }


def describe(run, label):
    line = "%-40s %7d events in %5.1f s: %8.0f events/s" % (label, run["events"], run["seconds"], run["rate"])
    if run["p50"] is not None:
        line += ", latency p50 %6.1f ms p99 %6.1f ms max %6.1f ms" % (run["p50"], run["p99"], run["max"])
    line += ", peak %5.1f MiB" % run["peak"]
    if run["batches"]:
        line += ", CPU %4.0f us a batch" % (1e6 * run["cpu"] / run["batches"])
    line += "; every acknowledged event exactly once" if run["exact"] else (
        "; NOT EXACT: %d stored more than once, %d players with gaps, %d faults" % (
            run["repeated"], run["gaps"], run["faults"]))
    return line


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--players", type=int, default=1000)
    parser.add_argument("--parallel", default=None,
                        help="players at once (sim: 32) or sender processes (http: 16); a comma list runs each")
    parser.add_argument("--senders", choices=("sim", "http"), default="sim")
    parser.add_argument("--seconds", type=float, default=None, help="http: stop each run after this long")
    parser.add_argument("--rounds", type=int, default=1, help="runs of every configuration, in turn")
    parser.add_argument("--store", default="file", help="file or clickhouse; a comma list runs each side by side")
    parser.add_argument("--exe", action="append", default=None,
                        help="the ledgerdash to run (again for another build, side by side)")
    args = parser.parse_args()
    args.exe = args.exe or ["build/release/app/ledgerdash"]
    parallels = [int(p) for p in (args.parallel or ("32" if args.senders == "sim" else "16")).split(",")]
    if args.senders == "sim" and len(args.exe) > 1:
        parser.error("--senders sim takes one --exe")

    stores = args.store.split(",")
    if any(name not in STORES for name in stores):
        parser.error("--store takes %s (or a comma list of them)" % " or ".join(sorted(STORES)))

    configurations = [(store, exe, p) for store in stores for exe in args.exe for p in parallels]
    label = lambda store, exe, p: "%s%s, %d %s" % (
        store + " store, " if len(stores) > 1 else "", exe, p,
        "at once" if args.senders == "sim" else "sender" + ("s" if p > 1 else ""))
    runs = {c: [] for c in configurations}
    every_exact = True
    try:
        for round_ in range(args.rounds):
            order = configurations if round_ % 2 == 0 else configurations[::-1]
            for store, exe, parallel in order:
                run = run_once(args, store, exe, parallel)
                runs[(store, exe, parallel)].append(run)
                every_exact = every_exact and run["exact"] and run["faults"] == 0
                print(describe(run, "round %d: %s" % (round_ + 1, label(store, exe, parallel))), flush=True)
        if ClickHouseStore.cluster is not None:
            print("ClickHouse peak memory: shards %s MiB, ZooKeeper %.1f MiB" % (
                " and ".join("%.1f" % m for m in ClickHouseStore.cluster.peak_memory_mib()[:2]),
                ClickHouseStore.cluster.peak_memory_mib()[2]))
    finally:
        if ClickHouseStore.cluster is not None:
            ClickHouseStore.cluster.stop()
    if args.rounds > 1 or len(configurations) > 1:
        print("median of %d rounds (%s store, %s senders):" % (args.rounds, args.store, args.senders))
        for store, exe, parallel in configurations:
            these = runs[(store, exe, parallel)]
            median = lambda key: statistics.median(r[key] for r in these) if these[0][key] is not None else None
            summary = dict(these[0], rate=median("rate"), p50=median("p50"), p99=median("p99"), max=median("max"),
                           peak=median("peak"), cpu=median("cpu"), batches=int(median("batches")),
                           events=int(median("events")), seconds=median("seconds"),
                           exact=all(r["exact"] for r in these))
            print(describe(summary, label(store, exe, parallel)))
        for store, exe in [(store, exe) for store in stores for exe in args.exe]:
            one, most = runs[(store, exe, min(parallels))], runs[(store, exe, max(parallels))]
            if len(parallels) > 1 and one[0]["p99"] is not None:
                # Ratios within each round (its runs are next to each other in time), then
                # their median: steadier than a ratio of medians when the load shifts.
                rates = sorted(m["rate"] / o["rate"] for o, m in zip(one, most))
                p99s = sorted(m["p99"] / o["p99"] for o, m in zip(one, most))
                print("%s%s: %d senders store %.1f times what %d stores (rounds: %s), p99 %.1f times (rounds: %s)" % (
                    store + " store, " if len(stores) > 1 else "", exe, max(parallels), statistics.median(rates),
                    min(parallels), " ".join("%.1f" % r for r in rates), statistics.median(p99s),
                    " ".join("%.1f" % r for r in p99s)))
    return 0 if every_exact else 1


if __name__ == "__main__":
    sys.exit(main())
