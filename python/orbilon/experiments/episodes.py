"""Episodes as Dask tasks: what a worker runs, and how a run hands them out."""

import math

import numpy as np
import pandas as pd
from distributed import as_completed
from tqdm import tqdm

import orbilon

from .results import COLUMNS

INPUTS, OUTPUTS = 35, 5
# A controller as one vector: the weights row by row, then the bias.
PARAMETERS = OUTPUTS * INPUTS + OUTPUTS
TASKS = ("explore", "forward")
# Episodes per Dask task. A 1000-step episode takes about 1 ms here, a task's
# round trip through Dask a few milliseconds, and on a machine whose every
# core runs a worker the scheduler's and the client's share of each task is
# taken from the workers. In bench/experiments_bench.py (1,024 episodes) the
# overhead against a plain process fell from about +330 % at 1 episode per task
# to +16 % at 32 and +10 % at 128, and the client's CPU time per run with two
# workers from 0.27 s at 32 to 0.17 s at 128. batch_size_for() makes tasks
# smaller when a run would give a worker fewer than four.
DEFAULT_BATCH = 128


def check_task(task):
    if task not in TASKS:
        raise ValueError(f"unknown task {task!r}: expected one of {', '.join(TASKS)}")


def controller_from_vector(vector):
    vector = np.asarray(vector, dtype=np.float64)
    return orbilon.LinearController(vector[:OUTPUTS * INPUTS].reshape(OUTPUTS, INPUTS),
                                    vector[OUTPUTS * INPUTS:])


def vector_from_controller(controller):
    return np.concatenate([np.asarray(controller.weights, dtype=np.float64).ravel(),
                           np.asarray(controller.bias, dtype=np.float64).ravel()])


_environments = {}


def run_batch(version, task, steps, seeds, vectors):
    """On a worker: the return of one episode per (seed, controller vector)."""
    if orbilon.__version__ != version:
        raise RuntimeError(f"this worker imports Orbilon {orbilon.__version__}, "
                           f"the run needs {version}")
    # An environment is reused across tasks: reset(seed) decides everything.
    env = _environments.get((task, steps))
    if env is None:
        env = _environments[(task, steps)] = orbilon.Env(task=task, max_episode_steps=steps)
    return [float(env.rollout(controller_from_vector(v), seed=int(s)))
            for s, v in zip(seeds, vectors)]


def batch_size_for(count, workers, batch_size=None):
    """The default task size, made smaller when a run would leave workers idle."""
    if batch_size is not None:
        return batch_size
    return max(1, min(DEFAULT_BATCH, math.ceil(count / (4 * workers))))


def run_episodes(cluster, table, episodes, vectors, steps, batch_size=None, progress=None):
    """Runs the rows of `episodes` that `table` lacks and appends each finished batch.

    `episodes` has the columns episode, generation, task, controller, seed;
    `vectors[controller]` is that row's controller. Returns the rows of
    `table` for `episodes`, in their order, with their fitness.
    """
    todo = episodes[~episodes["episode"].isin(table.done_episodes())]
    size = batch_size_for(len(todo), cluster.worker_count(), batch_size)
    batches = [(task, rows.iloc[start:start + size])
               for task, rows in todo.groupby("task", sort=False)
               for start in range(0, len(rows), size)]
    futures = {}
    if batches:
        # One map, not a submit per batch: each submit costs the client a
        # look at the caller's source and the scheduler a graph update.
        submitted = cluster.client.map(
            run_batch, [orbilon.__version__] * len(batches), [task for task, _ in batches],
            [steps] * len(batches), [rows["seed"].to_numpy() for _, rows in batches],
            [vectors[rows["controller"].to_numpy()] for _, rows in batches], pure=False)
        # Each batch's rows as plain tuples: the loop below runs while the
        # workers do, on the same cores, and must cost next to nothing.
        futures = {future: list(zip(*(rows[c].tolist() for c in COLUMNS[:-1])))
                   for future, (_, rows) in zip(submitted, batches)}
    try:
        # Batches that finished together go to disk in one synced write.
        for finished in as_completed(futures, loop=cluster.client.loop).batches():
            records = []
            for future in finished:
                rows = futures.pop(future)
                records.extend(row + (fitness,) for row, fitness in zip(rows, future.result()))
            table.append_records(records)
            if progress is not None:
                progress.update(len(records))
    finally:
        for future in futures:
            future.cancel()
    found = table.done.set_index("episode")["fitness"]
    result = episodes.copy()
    result["fitness"] = found.reindex(episodes["episode"]).to_numpy()
    return result


def progress_bar(total, done, enabled=True, description=None):
    return tqdm(total=total, initial=done, unit="episode", desc=description,
                disable=not enabled, dynamic_ncols=True, smoothing=0.1)


def grid(cluster, table, vectors, seeds, tasks, steps, batch_size=None, progress=True):
    """Every controller on every seed for every task; returns the results table."""
    rows = [(t, c, s) for t in tasks for c in range(len(vectors)) for s in seeds]
    episodes = pd.DataFrame(rows, columns=["task", "controller", "seed"])
    episodes.insert(0, "generation", 0)
    episodes.insert(0, "episode", np.arange(len(rows), dtype=np.int64))
    with progress_bar(len(episodes), len(table.done), progress) as bar:
        return run_episodes(cluster, table, episodes, np.asarray(vectors), steps,
                            batch_size, bar)
