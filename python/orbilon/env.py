"""orbilon.Env: the scene as a learning environment with Gymnasium's API."""

import os
from dataclasses import dataclass, field

import numpy as np

from . import _orbilon
from .spaces import Box

# Every input lies in [0, 1] except the axis length (input 30), which is the
# axis over its longest rest length and grows when the spring is stretched.
_OBSERVATION_HIGH = np.ones(_orbilon.INPUT_COUNT, dtype=np.float32)
_OBSERVATION_HIGH[30] = np.inf

# The episode's generator takes 64 bits.
SEED_MODULUS = 2**64


def seed_value(seed, what="seed"):
    """An environment's seed as a Python int: any int or NumPy integer of 0
    or more; a bool, a float, anything else or a negative number raises
    ValueError."""
    if isinstance(seed, (bool, np.bool_)) or not isinstance(seed, (int, np.integer)):
        raise ValueError(f"{what} must be None or an integer of 0 or more (an int or a NumPy "
                         f"integer, not a bool), got {seed!r} ({type(seed).__name__})")
    value = int(seed)
    if value < 0:
        raise ValueError(f"{what} must be None or an integer of 0 or more, got {value}")
    return value


def episode_seed(seed):
    """The seed the episode's generator gets for an environment's seed: the
    seed itself below 2**64, otherwise its low 64 bits (seed % 2**64)."""
    return seed_value(seed) % SEED_MODULUS


def _generator(seed):
    """Gymnasium's seeding: a PCG64 Generator from SeedSequence(seed), and the
    seed that rebuilds it (fresh entropy when seed is None)."""
    sequence = np.random.SeedSequence(seed)
    return np.random.Generator(np.random.PCG64(sequence)), int(sequence.entropy)


@dataclass
class EnvSpec:
    """What Gymnasium's EnvSpec tells of an environment, for code that reads
    env.spec; orbilon.Env(**spec.kwargs) builds the same environment."""

    id: str
    entry_point: str = "orbilon:Env"
    reward_threshold: float | None = None
    nondeterministic: bool = False
    max_episode_steps: int | None = None
    order_enforce: bool = True
    disable_env_checker: bool = False
    kwargs: dict = field(default_factory=dict)
    namespace: str = "orbilon"
    name: str = ""
    version: int = 0
    additional_wrappers: tuple = ()
    vector_entry_point: str | None = None


class GymnasiumRandom:
    """Gymnasium's np_random and np_random_seed, for an environment and a
    vector of them: default_rng(seed) after reset(seed=seed), built from the
    system on first use otherwise; the episodes do not draw from it."""

    _np_random = None
    _np_random_seed = None

    @property
    def np_random(self):
        if self._np_random is None:
            self._np_random, self._np_random_seed = _generator(None)
        return self._np_random

    @np_random.setter
    def np_random(self, generator):
        if not isinstance(generator, np.random.Generator):
            raise ValueError(f"np_random must be a numpy.random.Generator, got "
                             f"{type(generator).__name__}")
        self._np_random = generator
        self._np_random_seed = -1

    @property
    def np_random_seed(self):
        """The seed np_random was built from; -1 once it was assigned."""
        if self._np_random_seed is None:
            self._np_random, self._np_random_seed = _generator(None)
        return self._np_random_seed


class Env(GymnasiumRandom, _orbilon._EnvCore):
    """The agent in a scene doing a task; the action replaces its controller.

    Env(task="forward", max_episode_steps=1000, randomize_start=True,
    render_mode=None, scene=None).

    task: a built-in task, computed in C++ with no Python call per step:
      "forward"       reward: the agent's midpoint advance along its heading
                      in the step;
      "explore"       reward: 1 for each cell of a 0.25-unit grid over the
                      box that the midpoint enters for the first time in the
                      episode;
      "discriminate"  catch discs, avoid capsules (below);
    or a task object (see TASK OBJECTS below), or a function
    reward(env, observation, action) -> float called after each step (the
    start is then the "forward" task's).

    scene: None (the program's scene: the box, the agent, six discs and a
    capsule) or the path of a scene file (docs/scene-format.md) holding
    exactly one agent; a task that brings its own scene ("discriminate")
    refuses one.

    reset(seed=None, options=None) -> (observation, info); step(action) ->
    (observation, reward, terminated, truncated, info). Observations are
    float32 (35,) (OBSERVATION below), actions 5 values in [0, 1] (ACTION
    below). An action acts at once: it sets the drives and the rest length
    for the step it is given to. With randomize_start, reset() draws the
    agent's midpoint and heading and shifts every free disc and capsule by up
    to 0.2 units, from the episode's generator; otherwise every episode
    starts from the scene itself. terminated becomes True when the task ends
    the episode by its own rule (only "discriminate" and task objects do);
    truncated becomes True after max_episode_steps steps. Either way the
    episode has ended: step() raises ValueError until reset(). The info of
    an episode's last step holds what the task reports ("discriminate":
    "success" True or False and "object" "disc" or "capsule"); last_info is
    the info of the last step taken, also after rollout(). options is
    accepted and not read. contacts() gives the last step's contact pairs as
    rows of state() (int64 (k, 2), -1 for a wall).

    THE "discriminate" TASK. The program's 6 x 4 box holds the agent (discs
    0.6 apart, midpoint (1, 2), facing +x turned by delta) and one object: a
    disc of radius 0.2 or a capsule of half-length 0.2 and radius 0.1. The
    start takes five uniform numbers u1..u5 from the episode's generator, in
    this order whatever the object: delta = (2 u1 - 1) * 15 degrees (the
    agent's angle, from its left disc to its right, is delta - pi/2); the
    object's centre (3 + 2 u2, 1 + 2 u3); a disc when u4 < 0.5, else a
    capsule with axis angle pi * u5. The first step whose contact list pairs
    an agent disc with the object (within the contact tolerance, whatever
    the force) decides the trial: a disc is caught (success), a capsule
    touched (failure). After 500 steps (10 s) without it, a disc is missed
    (failure) and a capsule avoided (success). Either way the episode
    terminates. Reward: 0 at every step but the last, which gives 1 for a
    success and, for a disc not caught, (1 - g / g0) / 2, g being the least
    gap reached between the object's surface and the nearer agent disc's and
    g0 that gap at the start; a capsule touched gives 0. The figure to report
    is the fraction of successes (info["success"]), by object too.

    TASK OBJECTS. Any object with a method reward(env, observation, action)
    -> float is a task; these methods and attribute are optional:
      start(rng, scene) -> str or None   the episode's scene file text,
          drawn from rng (orbilon.EpisodeRandom: rng.uniform() in [0, 1),
          rng.next() 64 bits, the episode's own generator, seeded by
          reset(seed)); scene is the environment's scene as text. None (or
          no start method): the built-in start (shifts when randomize_start).
      brings_scene = True    the task places every body: scene= is refused.
      reset(env)             the episode has begun (env.state() is its start).
      terminated(env) -> bool  after each step: whether the episode ends.
      info(env) -> dict      the last step's info (e.g. {"success": True}).
    A task object is called from Python at every step, also in rollout();
    the experiments name one on their command line as module:Class.

    OBSERVATION (35 float32, the agent's inputs; docs/controller-format.md):
      0-6    right eye, cells 0-6     Each eye sits at its disc's centre and
      7-13   left eye, cells 0-6      looks forward (a quarter turn
          counter-clockwise from the axis), with a field of 105 degrees cut
          into 7 cells of 15: cell i covers [-52.5 + 15 i, -37.5 + 15 i)
          degrees from forward, counter-clockwise, so cell 0 is the rightmost,
          cell 3 straight ahead, cell 6 the leftmost. A cell holds the part
          of its angle covered by the discs and capsules seen (walls are not
          seen), summed over objects and capped at 1.
      14-21  right disc's touch cells 0-7   Cell k of a ring covers 45
      22-29  left disc's touch cells 0-7    degrees counter-clockwise from
          the axis direction (left disc to right disc): the right disc's from
          22.5 + 45 k, the left disc's from 157.5 + 45 k; forward is 90, so
          right cell 1 and left cell 6 face straight ahead, right cell 7 and
          left cell 4 outwards and backwards. A cell holds the contact force
          there over 0.1, capped at 1.
      30     the axis length over 0.8 (the spring's longest rest length);
             above 1 when stretched.
      31-32  right disc's forward push: its momentum along forward over the
             full drive force (0.5), split into (p, 0) forward or (0, -p)
             backward, each capped at 1.
      33-34  left disc's forward push, the same.
    ACTION (5 values in [0, 1]): 0-1 the right drive's forward and backward
    command (the drive pushes with 0.5 x (forward - backward)), 2-3 the left
    drive's, 4 the spring's rest length over 0.8.

    render_mode: None or "rgb_array"; render() then gives the picture the
    window shows of the current episode, an RGB uint8 array (400, 600, 3)
    (100 pixels per world unit), or None without a render mode.
    metadata["render_fps"] is 50, one frame per 0.02 s step. spec tells the
    environment's id ("orbilon/Forward-v0", "orbilon/Explore-v0",
    "orbilon/Discriminate-v0" or "orbilon/Custom-v0" for a task object or a
    reward function), its max_episode_steps and the arguments that rebuild
    it. close() releases nothing and may be called any number of times; the
    environment is its own context manager.

    Seeds. A Scene's seed (and World's, for its random walks) is None (from
    the clock) or an int or NumPy integer from 1 to 2**32 - 1; it seeds the
    agent's random walk as the programs' seed does: Scene(seed=1) is
    `orbilon_headless 10000 1` and `orbilon --seed 1`. An environment's seed,
    as Gymnasium's, is None or any int or NumPy integer of 0 or more; a bool,
    a float or a negative number raises ValueError. The agent of an
    environment has no random walk: the seed is the episode generator's, a
    std::mt19937_64 seeded with s itself when s < 2**64 and with s % 2**64
    (its low 64 bits) otherwise, so s and s + 2**64 give the same episodes.
    A randomized start takes uniform numbers u = (draw >> 11) / 2**53 from
    it: for each free disc in turn, then each capsule, shifts
    ((2 u2 - 1) 0.2, (2 u1 - 1) 0.2) until one is at most 0.2 long and keeps
    the body inside the box and apart from the others (64 tries at most,
    else it stays), then the agent's midpoint (W u2, H u1) in the box of
    W x H and heading 2 pi u3 until both discs fit (10000 tries at most,
    else the scene's pose), u1, u2, u3 being the numbers in the order drawn
    (each y before its x); a fixed start draws nothing. reset() without a seed goes on with the generator, so the
    episodes that follow a seeded reset repeat as a whole. The first episode
    of an environment never seeded takes np_random_seed as its seed (fresh
    entropy, as Gymnasium draws it), so reset(seed=env.np_random_seed) on a
    new environment repeats it, or, when np_random was assigned, a 64-bit
    draw from that generator. rollout(controller, seed) seeds as reset does.

    np_random is Gymnasium's: after reset(seed=s) a numpy Generator equal to
    numpy.random.default_rng(s) (PCG64 from SeedSequence(s)), left as it is
    by reset() without a seed; np_random_seed is s, and -1 once np_random is
    assigned. It is for the code that uses the environment, and its reward
    function, to draw from: the episode's own draws come from the C++
    generator above, which np_random neither feeds nor follows.

    rollout(controller, seed=None, lesion=None, clamp=None) runs one episode
    (reset, then steps until it ends) and returns the sum of its rewards;
    last_info then holds its last step's info.
    A LinearController or CtrnnController runs in C++ with the interpreter
    lock released, as a copy from its initial state; a callable
    f(observation) -> action is called each step. lesion and clamp, when
    given, replace the controller's own (see the package documentation).
    """

    metadata = {"render_modes": ["rgb_array"], "render_fps": 50}
    reward_range = (-np.inf, np.inf)

    def __init__(self, task="forward", max_episode_steps=1000, randomize_start=True,
                 render_mode=None, scene=None):
        if render_mode is not None and render_mode not in self.metadata["render_modes"]:
            raise ValueError(f'render_mode must be None or "rgb_array", got {render_mode!r}')
        if scene is not None:
            scene = os.fspath(scene) if isinstance(scene, os.PathLike) else scene
        super().__init__(task, max_episode_steps, bool(randomize_start), scene)
        self.task = task
        self.scene = scene
        self.last_info = {}
        self.randomize_start = bool(randomize_start)
        self.render_mode = render_mode
        self.observation_space = Box(0.0, _OBSERVATION_HIGH, (_orbilon.INPUT_COUNT,), np.float32)
        self.action_space = Box(0.0, 1.0, (_orbilon.OUTPUT_COUNT,), np.float32)
        name = task.capitalize() if isinstance(task, str) else "Custom"
        kwargs = {"task": task, "max_episode_steps": self.max_episode_steps,
                  "randomize_start": self.randomize_start, "render_mode": render_mode}
        if scene is not None:
            kwargs["scene"] = scene
        self.spec = EnvSpec(id=f"orbilon/{name}-v0", name=name,
                            max_episode_steps=self.max_episode_steps,
                            kwargs=kwargs)
        self._episodes_seeded = False

    def reset(self, seed=None, options=None):
        result = super().reset(self._episode_seed(seed))
        self.last_info = result[1]
        return result

    def step(self, action):
        result = super().step(action)
        self.last_info = result[4]
        return result

    def rollout(self, controller, seed=None, lesion=None, clamp=None):
        before = (self._np_random, self._np_random_seed, self._episodes_seeded)
        seedings = self._seedings
        value = self._episode_seed(seed)
        try:
            total = super().rollout(controller, value, lesion, clamp)
            self.last_info = self._last_info()
            return total
        except BaseException:
            if self._seedings == seedings:  # refused before it began
                self._np_random, self._np_random_seed, self._episodes_seeded = before
            raise

    def render(self):
        if self.render_mode is None:
            return None
        return self._render()

    def _episode_seed(self, seed):
        """The seed for the episode's generator of a reset with `seed`, None
        to go on with it; re-seeds np_random with a given seed."""
        if seed is not None:
            value = seed_value(seed)
            self._np_random, self._np_random_seed = _generator(value)
        elif self._episodes_seeded:
            return None
        elif self.np_random_seed >= 0:
            value = self._np_random_seed
        else:
            value = int(self._np_random.integers(SEED_MODULUS, dtype=np.uint64))
        self._episodes_seeded = True
        return value % SEED_MODULUS

    def close(self):
        pass

    @property
    def unwrapped(self):
        return self

    def has_wrapper_attr(self, name):
        return hasattr(self, name)

    def get_wrapper_attr(self, name):
        return getattr(self, name)

    def set_wrapper_attr(self, name, value, *, force=True):
        setattr(self, name, value)
        return True

    def __str__(self):
        return f"<{type(self).__name__}<{self.spec.id}>>"

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False
