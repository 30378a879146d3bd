"""orbilon.Env: the scene as a learning environment with Gymnasium's API."""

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
    """The agent in the program's scene; the action replaces its random walk.

    task: "forward" (reward: the agent's midpoint advance along its heading in
    the step), "explore" (1 for each cell of a 0.25-unit grid the midpoint
    enters for the first time in the episode) or a function
    reward(env, observation, action) -> float called after each step.

    reset(seed=None, options=None) -> (observation, info); step(action) ->
    (observation, reward, terminated, truncated, info). Observations are
    float32 (35,), actions 5 values in [0, 1]. An action acts at once: it
    sets the drives and the rest length for the step it is given to. With
    randomize_start, reset() draws the agent's midpoint and heading and
    shifts every free disc and the capsule by up to 0.2 units, from the
    episode's generator; otherwise every episode starts from the program's
    scene. terminated is always False; truncated becomes True after
    max_episode_steps steps, and the episode has then ended: step() raises
    ValueError until reset(). options is accepted and not read.

    render_mode: None or "rgb_array"; render() then gives the picture the
    window shows of the current episode, an RGB uint8 array (400, 600, 3)
    (100 pixels per world unit), or None without a render mode.
    metadata["render_fps"] is 50, one frame per 0.02 s step. spec tells the
    environment's id ("orbilon/Forward-v0", "orbilon/Explore-v0" or
    "orbilon/Custom-v0" for a reward function), its max_episode_steps and the
    arguments that rebuild it. close() releases nothing and may be called
    any number of times; the environment is its own context manager.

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
    it: for each free disc in turn, then the capsule, shifts (0.4 u - 0.2,
    0.4 u - 0.2) until one is at most 0.2 long and keeps the body inside the
    box and apart from the others (64 tries at most, else it stays), then
    the agent's midpoint (6 u, 4 u) and heading 2 pi u until both discs fit
    (10000 tries at most, else the scene's pose); a fixed start draws
    nothing. reset() without a seed goes on with the generator, so the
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
    (reset, then steps until truncation) and returns the sum of its rewards.
    A LinearController or CtrnnController runs in C++ with the interpreter
    lock released, as a copy from its initial state; a callable
    f(observation) -> action is called each step. lesion and clamp, when
    given, replace the controller's own (see the package documentation).
    """

    metadata = {"render_modes": ["rgb_array"], "render_fps": 50}
    reward_range = (-np.inf, np.inf)

    def __init__(self, task="forward", max_episode_steps=1000, randomize_start=True,
                 render_mode=None):
        if render_mode is not None and render_mode not in self.metadata["render_modes"]:
            raise ValueError(f'render_mode must be None or "rgb_array", got {render_mode!r}')
        super().__init__(task, max_episode_steps, bool(randomize_start))
        self.task = task
        self.randomize_start = bool(randomize_start)
        self.render_mode = render_mode
        self.observation_space = Box(0.0, _OBSERVATION_HIGH, (_orbilon.INPUT_COUNT,), np.float32)
        self.action_space = Box(0.0, 1.0, (_orbilon.OUTPUT_COUNT,), np.float32)
        name = task.capitalize() if isinstance(task, str) else "Custom"
        self.spec = EnvSpec(id=f"orbilon/{name}-v0", name=name,
                            max_episode_steps=self.max_episode_steps,
                            kwargs={"task": task, "max_episode_steps": self.max_episode_steps,
                                    "randomize_start": self.randomize_start,
                                    "render_mode": render_mode})
        self._episodes_seeded = False

    def reset(self, seed=None, options=None):
        return super().reset(self._episode_seed(seed))

    def rollout(self, controller, seed=None, lesion=None, clamp=None):
        before = (self._np_random, self._np_random_seed, self._episodes_seeded)
        seedings = self._seedings
        value = self._episode_seed(seed)
        try:
            return super().rollout(controller, value, lesion, clamp)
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
