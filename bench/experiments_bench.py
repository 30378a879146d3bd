"""Episodes per second through orbilon.experiments on local Dask clusters.

    PYTHONPATH=build/release/python /usr/bin/python3 bench/experiments_bench.py [EPISODES]

Runs the same episodes (random LinearControllers, "explore", 1000 steps)
  - one after another in this process (the plain baseline),
  - on a local cluster of 1 worker process, at several task sizes,
  - on a local cluster of 2 worker processes at the default task size,
and prints episodes per second, Dask's overhead against the baseline with one
worker (time through Dask / plain time - 1) and the speed-up of 2 workers over
1. Then the same for a quarter as many episodes of 10-neuron CTRNNs
(controllers/ctrnn-10.txt's architecture, 16 parameter vectors around it) at
the default task size. Times cover submitting, running and writing every result to the CSV table;
starting a cluster is a one-off and is reported apart. Each figure is the best
of REPEATS runs: the machine is shared.
"""

import os
import sys
import tempfile
import time

import numpy as np
import pandas as pd

import orbilon
from orbilon.experiments import Architecture, Cluster, DEFAULT_BATCH, ResultsTable, run_episodes
from orbilon.experiments.__main__ import random_controllers
from orbilon.experiments.episodes import batch_size_for

NETWORK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "controllers",
                       "ctrnn-10.txt")

REPEATS = 3
STEPS = 1000
TASK = "explore"


def plan(count):
    return pd.DataFrame({"episode": np.arange(count), "generation": 0, "task": TASK,
                         "controller": np.arange(count) % 16, "seed": np.arange(count)})


def plain(vectors, episodes, architecture=Architecture()):
    env = orbilon.Env(task=TASK, max_episode_steps=STEPS)
    started = time.perf_counter()
    out = [env.rollout(architecture.build(vectors[c]), seed=int(s))
           for c, s in zip(episodes["controller"], episodes["seed"])]
    return time.perf_counter() - started, out


def through_dask(cluster, vectors, episodes, batch_size, architecture=None):
    with tempfile.TemporaryDirectory() as folder:
        table = ResultsTable(os.path.join(folder, "bench.csv"), {"bench": batch_size})
        started = time.perf_counter()
        done = run_episodes(cluster, table, episodes, vectors, STEPS, batch_size,
                            architecture=architecture)
        return time.perf_counter() - started, done["fitness"].tolist()


def networks(count, seed):
    """Parameter vectors around the 10-neuron file's, within its bounds."""
    network = orbilon.load_controller(NETWORK)
    lower, upper = network.parameter_bounds
    rng = np.random.default_rng(seed)
    vectors = network.parameters + rng.normal(0.0, 0.1, size=(count, network.parameter_count))
    return Architecture.of_controller(network), np.clip(vectors, lower, upper)


def best(run):
    times, results = zip(*(run() for _ in range(REPEATS)))
    return min(times), results[0]


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 1024
    vectors = random_controllers(16, seed=1)
    episodes = plan(count)
    print(f"orbilon {orbilon.__version__}: {count} episodes of {STEPS} steps, task {TASK}, "
          f"best of {REPEATS}; {os.cpu_count()} cores")

    t_plain, reference = best(lambda: plain(vectors, episodes))
    print(f"plain process          {count / t_plain:9.1f} episodes/s   "
          f"({1000 * t_plain / count:.2f} ms per episode)")

    started = time.perf_counter()
    with Cluster(workers=1) as one:
        print(f"start a 1-worker cluster: {time.perf_counter() - started:.1f} s")
        for size in sorted({1, 4, 8, 16, DEFAULT_BATCH, 64, 128}):
            t, results = best(lambda: through_dask(one, vectors, episodes, size))
            assert results == reference, "Dask gave other results than the plain process"
            print(f"1 worker,  {size:4d} per task {count / t:9.1f} episodes/s   "
                  f"overhead {100 * (t / t_plain - 1):+6.1f} %")
        default = batch_size_for(count, 1)
        t_one, _ = best(lambda: through_dask(one, vectors, episodes, None))
    started = time.perf_counter()
    with Cluster(workers=2) as two:
        print(f"start a 2-worker cluster: {time.perf_counter() - started:.1f} s")
        t_two, results = best(lambda: through_dask(two, vectors, episodes, None))
        assert results == reference
    print(f"default task size ({default} episodes per task):")
    print(f"  1 worker  {count / t_one:9.1f} episodes/s   overhead against plain "
          f"{100 * (t_one / t_plain - 1):+.1f} % (goal < 10 %)")
    print(f"  2 workers {count / t_two:9.1f} episodes/s   speed-up {t_one / t_two:.2f} x "
          f"(goal >= 1.7 x)")

    architecture, vectors = networks(16, seed=1)
    episodes = plan(max(1, count // 4))
    n = len(episodes)
    t_plain, reference = best(lambda: plain(vectors, episodes, architecture))
    print(f"{architecture.neurons}-neuron CTRNNs, {n} episodes:")
    print(f"  plain     {n / t_plain:9.1f} episodes/s   ({1000 * t_plain / n:.2f} ms per episode)")
    times = {}
    for workers in (1, 2):
        with Cluster(workers=workers) as cluster:
            times[workers], results = best(
                lambda: through_dask(cluster, vectors, episodes, None, architecture))
            assert results == reference, "Dask gave other results than the plain process"
    print(f"  1 worker  {n / times[1]:9.1f} episodes/s   overhead against plain "
          f"{100 * (times[1] / t_plain - 1):+.1f} %")
    print(f"  2 workers {n / times[2]:9.1f} episodes/s   speed-up {times[1] / times[2]:.2f} x")


if __name__ == "__main__":
    main()
