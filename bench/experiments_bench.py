"""Episodes per second through orbilon.experiments on local Dask clusters,
against what the processors they run on can do.

    PYTHONPATH=build/release/python /usr/bin/python3 bench/experiments_bench.py \
        [EPISODES] [--cores A,B[,C]] [--turns N]

Every process and thread is pinned (os.sched_setaffinity): the workers to
processors A and B, this process (the client, the scheduler and the nannies)
to a third one, C ("apart"), and then to A and B ("shared", as on a machine
of two processors). By default A, B and C are the three least busy
processors over a second. In each of N turns it runs the same EPISODES
episodes of 1000 steps of "explore" (random LinearControllers, then
10-neuron CTRNNs around controllers/ctrnn-10.txt's):
  - in a plain process pinned to A, and in one pinned to B: each
    processor's own rate;
  - through a 1-worker cluster on A, and a 2-worker cluster on A and B,
    each started afresh for the turn, with the client and scheduler apart
    and then shared;
and prints, with the best of the turns, the median of what each turn
measured against its own plain runs (the processors are shared with other
work, whose load changes from turn to turn):
  - the ceiling of 2 workers: the sum of A's and B's rates, since a task
    goes to whichever worker is free (work stealing moves the tasks of a
    busy one); an even split of the episodes would reach twice the slower
    rate, printed beside it;
  - the speed-up of 2 workers over 1 and the share of the ceiling they
    reach (goal: at least 90 %);
  - where the rest goes: each worker's processor time per episode against
    the plain process on its processor, the time it had nothing to run, and
    the processor time of this process (client, scheduler and nannies).
Then the overhead of 1 worker against a plain process by task size, also
taking turns. Times
cover submitting, running and writing every result to the CSV table;
starting a cluster is left out.
"""

import argparse
import hashlib
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np
import pandas as pd
from distributed import get_task_stream

import orbilon
from orbilon.experiments import Architecture, Cluster, DEFAULT_BATCH, ResultsTable, run_episodes
from orbilon.experiments.__main__ import random_controllers
from orbilon.experiments.episodes import batch_size_for

NETWORK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "controllers",
                       "ctrnn-10.txt")

STEPS = 1000
TASK = "explore"
GOAL = 0.9
KINDS = {"linear": "linear controllers", "ctrnn": "10-neuron CTRNNs"}


# ---- what runs: the same episodes plain and through Dask ----

def workload(kind, count):
    """(architecture, 16 parameter vectors, `count` episodes)."""
    episodes = pd.DataFrame({"episode": np.arange(count), "generation": 0, "task": TASK,
                             "controller": np.arange(count) % 16, "seed": np.arange(count)})
    if kind == "linear":
        return Architecture(), random_controllers(16, seed=1), episodes
    network = orbilon.load_controller(NETWORK)
    lower, upper = network.parameter_bounds
    rng = np.random.default_rng(1)
    vectors = network.parameters + rng.normal(0.0, 0.1, size=(16, network.parameter_count))
    return Architecture.of_controller(network), np.clip(vectors, lower, upper), episodes


def digest(returns):
    return hashlib.sha256(repr([float(r) for r in returns]).encode()).hexdigest()[:16]


def plain_here(kind, count):
    architecture, vectors, episodes = workload(kind, count)
    env = orbilon.Env(task=TASK, max_episode_steps=STEPS)
    started, cpu = time.perf_counter(), time.process_time()
    out = [env.rollout(architecture.build(vectors[c]), seed=int(s))
           for c, s in zip(episodes["controller"], episodes["seed"])]
    return {"seconds": time.perf_counter() - started, "cpu": time.process_time() - cpu,
            "digest": digest(out)}


def plain(core, kind, count):
    """The episodes in a fresh process pinned to `core`."""
    done = subprocess.run([sys.executable, __file__, "--plain", kind, str(count)],
                          preexec_fn=lambda: os.sched_setaffinity(0, {core}),
                          capture_output=True, text=True, check=True)
    return json.loads(done.stdout)


def through_dask(cluster, kind, count, batch_size=None):
    architecture, vectors, episodes = workload(kind, count)
    client = cluster.client
    cpu_before = client.run(time.process_time)
    with tempfile.TemporaryDirectory() as folder, get_task_stream(client) as stream:
        table = ResultsTable(os.path.join(folder, "bench.csv"), {"bench": kind})
        started, cpu = time.perf_counter(), time.process_time()
        done = run_episodes(cluster, table, episodes, vectors, STEPS, batch_size,
                            architecture=None if kind == "linear" else architecture)
        seconds, cpu = time.perf_counter() - started, time.process_time() - cpu
    cpu_after = client.run(time.process_time)
    # Every task has `size` episodes but perhaps the last.
    size = batch_size_for(count, len(cpu_before), batch_size)
    tasks = {w: 0 for w in cpu_before}
    for task in stream.data:
        tasks[task["worker"]] += 1
    episodes_of = {w: n * size for w, n in tasks.items()}
    episodes_of[max(episodes_of, key=episodes_of.get)] -= sum(episodes_of.values()) - count
    return {"seconds": seconds, "cpu": cpu, "digest": digest(done["fitness"]),
            "workers": {w: {"cpu": cpu_after[w] - cpu_before[w], "episodes": episodes_of[w]}
                        for w in cpu_before}}


# ---- processors ----

def pin(pid, cores):
    """Every thread of process `pid` to `cores`; threads it starts later
    inherit it."""
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            os.sched_setaffinity(int(tid), cores)
        except OSError:  # a thread that ended meanwhile
            pass


def _busy_times():
    with open("/proc/stat") as f:
        rows = [line.split() for line in f if line.startswith("cpu") and line[3] != " "]
    # user, nice, system | idle, iowait | irq, softirq, steal
    return {int(r[0][3:]): (sum(map(int, r[1:4] + r[6:9])), sum(map(int, r[1:9]))) for r in rows}


def business(seconds=1.0):
    """Each processor's busy share over `seconds`."""
    before = _busy_times()
    time.sleep(seconds)
    after = _busy_times()
    return {c: (after[c][0] - before[c][0]) / max(1, after[c][1] - before[c][1]) for c in after}


def choose_cores(given):
    busy = business()
    if given:
        return [int(c) for c in given.split(",")], busy
    quiet = sorted(os.sched_getaffinity(0), key=lambda c: busy.get(c, 1.0))
    return quiet[:3] if len(quiet) >= 3 else quiet[:2], busy


class Placed:
    """A local cluster of 1 or 2 workers pinned to A (and B)."""

    def __init__(self, workers, cores):
        self.cores = cores
        self.cluster = Cluster(workers=workers)
        pids = self.cluster.client.run(os.getpid)
        self.core_of = {}
        for (address, pid), core in zip(sorted(pids.items()), cores[:workers]):
            pin(pid, {core})
            self.core_of[address] = core
        # The first task imports the experiments' modules on each worker.
        through_dask(self.cluster, "linear", 4 * workers)

    def place(self, mode):
        """This process (client, scheduler, nannies) apart on C or shared on A and B."""
        pin(os.getpid(), {self.cores[2]} if mode == "apart" else set(self.cores[:2]))


# ---- turns ----

def turns(count, cores, modes, n):
    """Per turn: plain runs on A and B, then 1 and 2 workers in each mode."""
    allowed = os.sched_getaffinity(0)
    done = []
    try:
        for _ in range(n):
            turn = {kind: {"plain": {core: plain(core, kind, count) for core in cores[:2]}}
                    for kind in KINDS}
            for workers in (1, 2):
                placed = Placed(workers, cores)
                try:
                    for mode in modes:
                        placed.place(mode)
                        for kind in KINDS:
                            run = through_dask(placed.cluster, kind, count)
                            run["core_of"] = placed.core_of
                            turn[kind][(mode, workers)] = run
                finally:
                    pin(os.getpid(), allowed)
                    placed.cluster.close()
            done.append(turn)
    finally:
        pin(os.getpid(), allowed)
    for turn in done:
        for kind, runs in turn.items():
            reference = runs["plain"][cores[0]]["digest"]
            assert all(r["digest"] == reference for r in
                       [*runs["plain"].values(), *(runs[k] for k in runs if k != "plain")]), \
                f"{kind}: Dask gave other results than the plain process"
    return done


def spread(values, percent=False, sign=False):
    """The median, with the lowest and highest."""
    scale, unit = (100, " %") if percent else (1, "")
    fmt = "{:+.1f}" if sign else ("{:.1f}" if percent else "{:.3f}")
    low, mid, high = (fmt.format(scale * v) for v in (min(values), statistics.median(values),
                                                       max(values)))
    return f"{mid}{unit} ({low} to {high})"


def report(kind, count, done, cores, modes):
    a, b = cores[:2]
    print(f"{KINDS[kind]}, {count} episodes:")
    runs = [turn[kind] for turn in done]
    rate = {core: [count / r["plain"][core]["seconds"] for r in runs] for core in (a, b)}
    cpu = {core: [r["plain"][core]["cpu"] / count for r in runs] for core in (a, b)}
    for core in (a, b):
        print(f"  plain process on {core:<3} {max(rate[core]):8.1f} episodes/s at best, "
              f"{1000 * statistics.median(cpu[core]):.3f} ms processor time per episode")
    ceilings = [ra + rb for ra, rb in zip(rate[a], rate[b])]
    best_ceiling = max(rate[a]) + max(rate[b])
    print(f"  ceiling of 2 workers   {best_ceiling:8.1f} episodes/s (the sum of the two; "
          f"an even split: {2 * min(max(rate[a]), max(rate[b])):.1f})")
    for mode in modes:
        where = f"on {cores[2]}" if mode == "apart" else f"on {a} and {b}"
        one = [r[(mode, 1)] for r in runs]
        two = [r[(mode, 2)] for r in runs]
        r1 = [count / r["seconds"] for r in one]
        r2 = [count / r["seconds"] for r in two]
        print(f"  client and scheduler {mode} ({where}):")
        print(f"    1 worker   {max(r1):8.1f} episodes/s at best; against plain on {a} in its "
              f"turn: overhead {spread([ra / x - 1 for ra, x in zip(rate[a], r1)], True, True)}")
        print(f"    2 workers  {max(r2):8.1f} episodes/s at best, {100 * max(r2) / best_ceiling:.1f} % "
              f"of the best ceiling; in each turn: speed-up over 1 worker "
              f"{spread([y / x for x, y in zip(r1, r2)])} x, share of the ceiling "
              f"{spread([y / c for y, c in zip(r2, ceilings)], True)} (goal >= {100 * GOAL:.0f} %)")
        for core in (a, b):
            extra, idle = [], []
            for run, turn in zip(two, runs):
                worker = next(w for address, w in run["workers"].items()
                              if run["core_of"][address] == core)
                plain_cpu = turn["plain"][core]["cpu"] / count
                extra.append(worker["cpu"] / worker["episodes"] / plain_cpu - 1)
                idle.append(1 - worker["cpu"] / run["seconds"])
            print(f"      worker on {core:<3} processor time per episode over plain "
                  f"{spread(extra, True, True)}, idle {spread(idle, True)} of the run")
        print(f"      client, scheduler and nannies: "
              f"{spread([1000 * r['cpu'] / count for r in two])} ms processor time per episode")


def overhead_by_task_size(count, cores, n):
    """Per turn a plain run on A, then 1 worker on A at each task size."""
    a, sizes = cores[0], sorted({1, 4, 8, 16, 32, 64, DEFAULT_BATCH})
    placed = Placed(1, cores)
    allowed = os.sched_getaffinity(0)
    overheads = {size: [] for size in sizes}
    try:
        placed.place("apart" if len(cores) > 2 else "shared")
        for _ in range(n):
            base = plain(a, "linear", count)["seconds"]
            for size in sizes:
                t = through_dask(placed.cluster, "linear", count, size)["seconds"]
                overheads[size].append(t / base - 1)
    finally:
        pin(os.getpid(), allowed)
        placed.cluster.close()
    print(f"1 worker on {a}, overhead against a plain process on {a} in the same turn, by "
          "task size (linear):")
    for size in sizes:
        print(f"  {size:4d} per task   {spread(overheads[size], True, True)}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("episodes", type=int, nargs="?", default=1024)
    parser.add_argument("--cores", help="A,B[,C]: the workers' processors, the client's")
    parser.add_argument("--turns", type=int, default=5)
    parser.add_argument("--plain", nargs=2, metavar=("KIND", "COUNT"), help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.plain:
        print(json.dumps(plain_here(args.plain[0], int(args.plain[1]))))
        return
    count = args.episodes
    cores, busy = choose_cores(args.cores)
    modes = ["apart", "shared"] if len(cores) > 2 else ["shared"]
    print(f"orbilon {orbilon.__version__}: {count} episodes of {STEPS} steps, task {TASK}, "
          f"{args.turns} turns; {os.cpu_count()} processors, load average "
          f"{os.getloadavg()[0]:.1f}")
    print(f"workers on processors {cores[0]} and {cores[1]}"
          + (f", client and scheduler apart on {cores[2]}" if len(cores) > 2 else "")
          + "; busy over the second before: "
          + ", ".join(f"{c}: {100 * busy.get(c, 0):.0f} %" for c in cores))
    done = turns(count, cores, modes, args.turns)
    for kind in KINDS:
        report(kind, count, done, cores, modes)
    overhead_by_task_size(count, cores, args.turns)
    after = business()
    print(f"load average at the end {os.getloadavg()[0]:.1f}; busy over the last second: "
          + ", ".join(f"{c}: {100 * after.get(c, 0):.0f} %" for c in cores))


if __name__ == "__main__":
    main()
