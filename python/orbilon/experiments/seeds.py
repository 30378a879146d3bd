"""The held-out sets of episode seeds (see defaults for all three sets)."""

from functools import lru_cache

import numpy as np

import orbilon

from .defaults import DEFAULT_REPORT_EPISODES, DISCRIMINATE, REPORT_START, SELECTION_START


def _objects(first, count):
    """The object each seed of first .. first + count - 1 gives in
    "discriminate": the start alone, one step of a still agent."""
    env = orbilon.Env(task=DISCRIMINATE, max_episode_steps=1)
    still = orbilon.LinearController(np.zeros((orbilon.OUTPUT_COUNT, orbilon.INPUT_COUNT)),
                                     np.zeros(orbilon.OUTPUT_COUNT))
    kinds = []
    for seed in range(first, first + count):
        env.rollout(still, seed=seed)
        kinds.append(env.last_info["object"])
    return kinds


@lru_cache(maxsize=None)
def _held_out(task, start, count):
    if count < 1:
        raise ValueError(f"a held-out set needs at least 1 episode, got {count}")
    if task != DISCRIMINATE:
        return np.arange(start, start + count, dtype=np.int64)
    wanted = {"disc": (count + 1) // 2, "capsule": count // 2}
    chosen, seed = [], start
    while any(wanted.values()):
        block = max(64, 2 * sum(wanted.values()))
        for kind in _objects(seed, block):
            if wanted[kind]:
                wanted[kind] -= 1
                chosen.append(seed)
            seed += 1
    return np.array(chosen, dtype=np.int64)


def held_out(task, start, count):
    """`count` seeds from `start` on, ascending: for "discriminate" the first
    ceil(count / 2) that give a disc and the first floor(count / 2) that
    give a capsule, else `count` consecutive seeds."""
    return _held_out(task, int(start), int(count)).copy()


def selection_seeds(task, count):
    return held_out(task, SELECTION_START, count)


def report_seeds(task, count=DEFAULT_REPORT_EPISODES):
    return held_out(task, REPORT_START, count)

