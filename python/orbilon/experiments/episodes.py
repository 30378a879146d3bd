"""Episodes as Dask tasks: what a worker runs, and how a run hands them out."""

import math

import numpy as np
import pandas as pd
from distributed import as_completed
from tqdm import tqdm

import orbilon

from .controllers import Architecture
from .defaults import DEFAULT_BATCH, TASKS
from .results import COLUMNS


def check_task(task):
    if task not in TASKS:
        raise ValueError(f"unknown task {task!r}: expected one of {', '.join(TASKS)}")


_environments = {}


def run_batch(version, task, steps, seeds, which, members, architecture=None):
    """On a worker: the return of one episode per seed, run by members[which].

    `members` are parameter vectors of `architecture`, built here, or
    controllers (pickled); a batch carries each member once, however many
    of its episodes that member runs.
    """
    if orbilon.__version__ != version:
        raise RuntimeError(f"this worker imports Orbilon {orbilon.__version__}, "
                           f"the run needs {version}")
    # An environment is reused across tasks: reset(seed) decides everything.
    env = _environments.get((task, steps))
    if env is None:
        env = _environments[(task, steps)] = orbilon.Env(task=task, max_episode_steps=steps)
    if architecture is not None:
        members = [architecture.build(v) for v in members]
    # rollout runs a fresh copy each time: a network starts every episode at rest.
    return [float(env.rollout(members[w], seed=int(s))) for s, w in zip(seeds, which)]


def batch_size_for(count, workers, batch_size=None):
    """The default task size, made smaller when a run would leave workers idle."""
    if batch_size is not None:
        return batch_size
    return max(1, min(DEFAULT_BATCH, math.ceil(count / (4 * workers))))


def _members(controllers, architecture):
    """(parameter vectors, their architecture) or (controllers, None)."""
    if architecture is None and not isinstance(controllers, np.ndarray) and len(controllers) and \
            all(isinstance(c, orbilon.Controller) for c in controllers):
        return list(controllers), None
    return np.asarray(controllers, dtype=np.float64), architecture or Architecture()


def run_episodes(cluster, table, episodes, controllers, steps, batch_size=None, progress=None,
                 architecture=None):
    """Runs the rows of `episodes` that `table` lacks and appends each finished batch.

    `episodes` has the columns episode, generation, task, controller, seed;
    `controllers[controller]` is that row's controller: a parameter vector of
    `architecture` (default: linear), or a controller of any kind. Returns
    the rows of `table` for `episodes`, in their order, with their fitness.
    """
    controllers, architecture = _members(controllers, architecture)
    todo = episodes[~episodes["episode"].isin(table.done_episodes())]
    size = batch_size_for(len(todo), cluster.worker_count(), batch_size)
    batches = [(task, rows.iloc[start:start + size])
               for task, rows in todo.groupby("task", sort=False)
               for start in range(0, len(rows), size)]
    futures = {}
    if batches:
        # Each batch names its members once: a member's episodes share one
        # copy on the way and one controller built on the worker.
        which, members = [], []
        for _, rows in batches:
            unique, index = np.unique(rows["controller"].to_numpy(), return_inverse=True)
            which.append(index)
            members.append([controllers[i] for i in unique] if architecture is None
                           else controllers[unique])
        # One map, not a submit per batch: each submit costs the client a
        # look at the caller's source and the scheduler a graph update.
        submitted = cluster.client.map(
            run_batch, [orbilon.__version__] * len(batches), [task for task, _ in batches],
            [steps] * len(batches), [rows["seed"].to_numpy() for _, rows in batches],
            which, members, [architecture] * len(batches), pure=False)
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


def grid(cluster, table, controllers, seeds, tasks, steps, batch_size=None, progress=True,
         architecture=None):
    """Every controller on every seed for every task; returns the results table.

    `controllers`: parameter vectors of `architecture` (default: linear), or
    controllers of any kinds, mixed."""
    rows = [(t, c, s) for t in tasks for c in range(len(controllers)) for s in seeds]
    episodes = pd.DataFrame(rows, columns=["task", "controller", "seed"])
    episodes.insert(0, "generation", 0)
    episodes.insert(0, "episode", np.arange(len(rows), dtype=np.int64))
    with progress_bar(len(episodes), len(table.done), progress) as bar:
        return run_episodes(cluster, table, episodes, controllers, steps, batch_size, bar,
                            architecture)
