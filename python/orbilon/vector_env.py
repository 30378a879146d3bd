"""orbilon.VectorEnv: n copies of orbilon.Env stepped together in C++ threads,
with the API of Gymnasium 1.x's vector environments."""

import os
from enum import Enum

import numpy as np

from . import _orbilon
from .env import _OBSERVATION_HIGH, GymnasiumRandom, _generator
from .spaces import Box


class AutoresetMode(Enum):
    """When a vector environment resets a sub-environment whose episode
    ended; the values are Gymnasium's."""

    NEXT_STEP = "NextStep"
    SAME_STEP = "SameStep"
    DISABLED = "Disabled"


class VectorEnv(GymnasiumRandom, _orbilon._VectorEnvCore):
    """n independent copies of orbilon.Env(task, max_episode_steps,
    randomize_start, scene=scene), each a sub-environment, stepped together
    in C++ on `threads` threads (None: one per core) with the interpreter
    lock released. Sub-environment i gives the same observations, rewards and
    flags as an Env seeded as it is, whatever the number of threads. task is
    a built-in task, "forward", "explore" or "discriminate" (a task object or
    a reward function would call Python for every sub-environment; use Env
    for one); scene a scene file's path or None for the program's scene.

    reset(seed=None, options=None) -> (observations, infos) starts every
    sub-environment afresh. seed: an integer of 0 or more (sub-environment i
    is seeded with seed + i, as Gymnasium's vector environments do), a list
    of one such integer or None per sub-environment, or None. A seed s gives
    the episodes of Env.reset(seed=s): the episode generator takes its low 64
    bits. A sub-environment without a seed goes on with its own generator,
    which, never seeded, starts from fresh entropy. options is accepted and
    not read.

    step(actions) -> (observations, rewards, terminated, truncated, infos):
    actions (n, 5) with values in [0, 1]; observations float32 (n, 35),
    rewards float64 (n,), terminated and truncated bool (n,), and infos: {}
    unless a sub-environment's episode ended with something to report, then
    Gymnasium's layout, an array of n per key with a mask "_key" of the
    sub-environments that have it: "success" (bool) and "object" (str) for
    "discriminate".

    Automatic reset, Gymnasium's "next step" mode (metadata
    ["autoreset_mode"]): a sub-environment whose episode ended in one step
    (terminated by its task, or truncated after max_episode_steps) is reset
    by the next step, which ignores its row of actions (the whole array must
    still be valid) and returns its first observation of the new episode
    with reward 0 and both flags False. The reset draws the new start from
    the sub-environment's own generator, as Env.reset() without a seed.

    render() with render_mode "rgb_array": a tuple of n RGB uint8 pictures
    (400, 600, 3), each what Env.render() gives; None without a render mode.
    state(i) is Env.state() of sub-environment i; elapsed_steps the steps of
    each current episode. threads can be changed between calls. A call from
    another Python thread while one runs raises ValueError. close() stops the
    helper threads; the environment takes no more calls.

    np_random and np_random_seed are Gymnasium's, as Env's: reset(seed=s)
    with an integer s makes np_random numpy.random.default_rng(s) and
    np_random_seed s; they are for the caller's own draws, the
    sub-environments draw from their own generators.
    """

    metadata = {"render_modes": ["rgb_array"], "render_fps": 50,
                "autoreset_mode": AutoresetMode.NEXT_STEP}
    spec = None

    def __init__(self, n, task="forward", max_episode_steps=1000, randomize_start=True,
                 threads=None, render_mode=None, scene=None):
        if render_mode is not None and render_mode not in self.metadata["render_modes"]:
            raise ValueError(f'render_mode must be None or "rgb_array", got {render_mode!r}')
        if isinstance(scene, os.PathLike):
            scene = os.fspath(scene)
        super().__init__(n, task, max_episode_steps, bool(randomize_start), threads, scene)
        n = self.num_envs
        self.task = task
        self.scene = scene
        self.max_episode_steps = int(max_episode_steps)
        self.randomize_start = bool(randomize_start)
        self.render_mode = render_mode
        self.single_observation_space = Box(0.0, _OBSERVATION_HIGH, (_orbilon.INPUT_COUNT,),
                                            np.float32)
        self.single_action_space = Box(0.0, 1.0, (_orbilon.OUTPUT_COUNT,), np.float32)
        self.observation_space = Box(0.0, np.tile(_OBSERVATION_HIGH, (n, 1)),
                                     (n, _orbilon.INPUT_COUNT), np.float32)
        self.action_space = Box(0.0, 1.0, (n, _orbilon.OUTPUT_COUNT), np.float32)

    def reset(self, seed=None, options=None):
        if options is not None and not isinstance(options, dict):
            raise ValueError(f"options must be None or a dict, got {type(options).__name__}")
        result = super().reset(seed)
        if isinstance(seed, (int, np.integer)):
            self._np_random, self._np_random_seed = _generator(int(seed))
        return result

    def step(self, actions):
        observations, rewards, terminated, truncated, infos = super().step(actions)
        ended = np.flatnonzero(terminated | truncated)
        outcomes = [(i, self._outcome(int(i))) for i in ended]
        judged = [(i, o) for i, o in outcomes if o[0]]
        if judged:
            n = self.num_envs
            infos["success"] = np.zeros(n, dtype=bool)
            infos["_success"] = np.zeros(n, dtype=bool)
            infos["object"] = np.full(n, "", dtype=object)
            infos["_object"] = np.zeros(n, dtype=bool)
            for i, (_, success, kind) in judged:
                infos["success"][i], infos["_success"][i] = success, True
                if kind:
                    infos["object"][i], infos["_object"][i] = kind, True
        return observations, rewards, terminated, truncated, infos

    def render(self):
        if self.render_mode is None:
            return None
        return self._pictures()

    @property
    def unwrapped(self):
        return self

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def __repr__(self):
        return (f"VectorEnv({self.num_envs}, task={self.task!r}, "
                f"max_episode_steps={self.max_episode_steps}, threads={self.threads})")
