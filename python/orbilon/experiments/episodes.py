"""Episodes as Dask tasks: what a worker runs, and how a run hands them out."""

import math
from collections import defaultdict
from dataclasses import dataclass

import numpy as np
import pandas as pd
from distributed import as_completed
from tqdm import tqdm

import orbilon

from .cluster import ClusterError
from .controllers import Architecture
from .defaults import DEFAULT_BATCH
from .results import INTACT, KEY_COLUMNS, ResultsTable, outcome_of, rollout_lesion
from .tasks import TaskError, describe_failure, environment, is_python_task, probe

@dataclass(frozen=True)
class Job:
    """What the episodes of one batch share: the task (a built-in's name or
    module:Class), steps per episode, the scene file's text (None: the
    task's own or the program's scene) and the lesion (INTACT: none; see
    rollout_lesion)."""

    task: str
    steps: int
    scene: str = None
    lesion: str = INTACT


_environments = {}


def run_batch(version, job, seeds, which, members, architecture=None):
    """On a worker: one episode per seed, run by members[which], with the
    job's lesion. Returns ([(return, success, object)...], None), or, when a
    Python task raised, the episodes finished before and what it raised.

    `members` are parameter vectors of `architecture`, built here, or
    controllers (pickled); a batch carries each member once, however many
    of its episodes that member runs.
    """
    if orbilon.__version__ != version:
        raise RuntimeError(f"this worker imports Orbilon {orbilon.__version__}, "
                           f"the run needs {version}")
    # An environment is reused across tasks: reset(seed) decides everything.
    key = (job.task, job.steps, job.scene)
    env = _environments.get(key)
    if env is None:
        try:
            env = _environments[key] = environment(job.task, job.steps, job.scene)
        except Exception as e:  # e.g. a worker that joined later without the task's module
            if not is_python_task(job.task):
                raise
            return [], describe_failure(job.task, int(seeds[0]), e)
    if architecture is not None:
        members = [architecture.build(v) for v in members]
    lesion, clamp = rollout_lesion(job.lesion)
    done = []
    for s, w in zip(seeds, which):
        # rollout runs a fresh copy each time: a network starts every episode at rest.
        try:
            total = env.rollout(members[w], seed=int(s), lesion=lesion, clamp=clamp)
        except Exception as e:
            if not is_python_task(job.task):
                raise
            del _environments[key]  # the task object may be left half-way
            return done, describe_failure(job.task, int(s), e)
        done.append((float(total),) + outcome_of(env.last_info))
    return done, None


def check_workers_can_run(cluster, tasks):
    """Refuses, before any work, a cluster with a worker that cannot import
    one of the Python task classes, naming the worker and the error."""
    for name in dict.fromkeys(tasks):
        if not is_python_task(name):
            continue
        found = cluster.client.run(probe, name, on_error="return")
        failing = {w: r for w, r in found.items() if r is not None}
        if failing:
            listed = "; ".join(f"{w}: {r if isinstance(r, str) else repr(r)}"
                               for w, r in sorted(failing.items()))
            raise ClusterError(f"workers that cannot use the task {name}: {listed}")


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


@dataclass
class Work:
    """Episodes for one results table: `episodes` has the columns episode,
    generation, task, controller, seed and, when not all intact, lesion;
    `controllers[controller]` is a row's controller: a parameter vector of
    `architecture` (default: linear), or a controller of any kind."""

    table: ResultsTable
    episodes: pd.DataFrame
    controllers: object
    steps: int
    architecture: Architecture = None
    scene: str = None


def _normalised(work):
    controllers, architecture = _members(work.controllers, work.architecture)
    episodes = work.episodes if "lesion" in work.episodes else work.episodes.assign(lesion=INTACT)
    return Work(work.table, episodes, controllers, work.steps, architecture, work.scene)


def _batches(works, size):
    """(work's index, job, its rows) per batch of the episodes not yet done."""
    batches = []
    for index, work in enumerate(works):
        todo = work.episodes[~work.episodes["episode"].isin(work.table.done_episodes())]
        for (task, lesion), rows in todo.groupby(["task", "lesion"], sort=False):
            job = Job(task, work.steps, work.scene, lesion)
            batches.extend((index, job, rows.iloc[start:start + size])
                           for start in range(0, len(rows), size))
    return batches


def run_round(cluster, works, batch_size=None, progress=None):
    """Runs every Work's episodes that its table lacks, all submitted
    together so that the workers stay busy, and appends each finished batch
    to its table. Returns, per Work, its episodes in their order with their
    fitness, success and object. A Python task that raises ends the round
    with TaskError once what finished is saved."""
    works = [_normalised(w) for w in works]
    count = sum(len(w.episodes) - w.episodes["episode"].isin(w.table.done_episodes()).sum()
                for w in works)
    batches = _batches(works, batch_size_for(count, cluster.worker_count(), batch_size))
    futures = {}
    if batches:
        # Each batch names its members once: a member's episodes share one
        # copy on the way and one controller built on the worker.
        which, members, architectures = [], [], []
        for index, _, rows in batches:
            work = works[index]
            unique, where = np.unique(rows["controller"].to_numpy(), return_inverse=True)
            which.append(where)
            members.append(work.controllers[unique] if work.architecture is not None
                           else [work.controllers[i] for i in unique])
            architectures.append(work.architecture)
        # One map, not a submit per batch: each submit costs the client a
        # look at the caller's source and the scheduler a graph update.
        submitted = cluster.client.map(
            run_batch, [orbilon.__version__] * len(batches), [job for _, job, _ in batches],
            [rows["seed"].to_numpy() for _, _, rows in batches], which, members, architectures,
            pure=False)
        # Each batch's rows as plain tuples: the loop below runs while the
        # workers do, on the same cores, and must cost next to nothing.
        futures = {future: (index, list(zip(*(rows[c].tolist() for c in KEY_COLUMNS))))
                   for future, (index, _, rows) in zip(submitted, batches)}
    found = [{} for _ in works]
    try:
        # Batches that finished together go to disk in one synced write per table.
        for finished in as_completed(futures, loop=cluster.client.loop).batches():
            written, failure = defaultdict(list), None
            for future in finished:
                index, rows = futures.pop(future)
                outcomes, failed = future.result()
                written[index].extend(row + outcome for row, outcome in zip(rows, outcomes))
                failure = failure or failed
            for index, records in written.items():
                works[index].table.append_records(records)
                found[index].update((r[0], r[-3:]) for r in records)
                if progress is not None:
                    progress.update(len(records))
            if failure:
                raise TaskError(failure)
    finally:
        for future in futures:
            future.cancel()
    return [_outcomes(work, new) for work, new in zip(works, found)]


def _outcomes(work, new):
    """The work's episodes with their fitness, success and object: those run
    now from `new`, the others from the table."""
    result = work.episodes.copy()
    numbers = result["episode"].to_numpy()
    old = [e for e in numbers if e not in new]
    known = dict(zip(old, zip(*work.table.outcomes(old)))) if old else {}
    rows = [new[e] if e in new else known[e] for e in numbers]
    result["fitness"] = np.array([r[0] for r in rows], dtype=np.float64)
    result["success"] = np.array([np.nan if r[1] is None else float(r[1]) for r in rows])
    result["object"] = np.array([r[2] for r in rows], dtype=object)
    return result


def run_episodes(cluster, table, episodes, controllers, steps, batch_size=None, progress=None,
                 architecture=None, scene=None):
    """Runs the rows of `episodes` that `table` lacks and appends each
    finished batch (see Work and run_round); returns the rows of `table`
    for `episodes`, in their order."""
    return run_round(cluster, [Work(table, episodes, controllers, steps, architecture, scene)],
                     batch_size, progress)[0]


def progress_bar(total, done, enabled=True, description=None):
    return tqdm(total=total, initial=done, unit="episode", desc=description,
                disable=not enabled, dynamic_ncols=True, smoothing=0.1)


def grid_episodes(controllers, seeds, tasks, lesions=(INTACT,)):
    """Every task, lesion, controller and seed, numbered in that order."""
    rows = [(t, lesion, c, s) for t in tasks for lesion in lesions
            for c in range(len(controllers)) for s in seeds]
    episodes = pd.DataFrame(rows, columns=["task", "lesion", "controller", "seed"])
    episodes.insert(0, "generation", 0)
    episodes.insert(0, "episode", np.arange(len(rows), dtype=np.int64))
    return episodes


def grid(cluster, table, controllers, seeds, tasks, steps, batch_size=None, progress=True,
         architecture=None, lesions=(INTACT,), scene=None):
    """Every controller on every seed for every task and lesion ("none":
    intact); returns the episodes with their outcomes.

    `controllers`: parameter vectors of `architecture` (default: linear), or
    controllers of any kinds, mixed. `scene`: a scene file's text."""
    check_workers_can_run(cluster, tasks)
    episodes = grid_episodes(controllers, seeds, tasks, lesions)
    with progress_bar(len(episodes), len(table.done_episodes()), progress) as bar:
        return run_episodes(cluster, table, episodes, controllers, steps, batch_size, bar,
                            architecture, scene)
