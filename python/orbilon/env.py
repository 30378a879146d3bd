"""orbilon.Env: the scene as a learning environment with Gymnasium's API."""

import numpy as np

from . import _orbilon
from .spaces import Box

# Every input lies in [0, 1] except the axis length (input 30), which is the
# axis over its longest rest length and grows when the spring is stretched.
_OBSERVATION_HIGH = np.ones(_orbilon.INPUT_COUNT, dtype=np.float32)
_OBSERVATION_HIGH[30] = np.inf


class Env(_orbilon._EnvCore):
    """The agent in the program's scene; the action replaces its random walk.

    task: "forward" (reward: the agent's midpoint advance along its heading in
    the step), "explore" (1 for each cell of a 0.25-unit grid the midpoint
    enters for the first time in the episode) or a function
    reward(env, observation, action) -> float called after each step.

    reset(seed=None) -> (observation, info); step(action) -> (observation,
    reward, terminated, truncated, info). Observations are float32 (35,),
    actions 5 values in [0, 1]. An action acts at once: it sets the drives
    and the rest length for the step it is given to. With randomize_start,
    reset() draws the agent's midpoint and heading and shifts every free disc
    and the capsule by up to 0.2 units, from the environment's own generator
    (a seed re-seeds it; no seed continues it); otherwise every episode starts
    from the program's scene. terminated is always False; truncated becomes
    True after max_episode_steps steps.

    rollout(controller, seed=None, lesion=None, clamp=None) runs one episode
    (reset, then steps until truncation) and returns the sum of its rewards.
    A LinearController or CtrnnController runs in C++ with the interpreter
    lock released, as a copy from its initial state; a callable
    f(observation) -> action is called each step. lesion and clamp, when
    given, replace the controller's own (see the package documentation).
    """

    metadata = {"render_modes": []}
    render_mode = None
    reward_range = (-np.inf, np.inf)

    def __init__(self, task="forward", max_episode_steps=1000, randomize_start=True):
        super().__init__(task, max_episode_steps, bool(randomize_start))
        self.task = task
        self.randomize_start = bool(randomize_start)
        self.observation_space = Box(0.0, _OBSERVATION_HIGH, (_orbilon.INPUT_COUNT,), np.float32)
        self.action_space = Box(0.0, 1.0, (_orbilon.OUTPUT_COUNT,), np.float32)

    def reset(self, seed=None, options=None):
        return super().reset(seed)

    def close(self):
        pass

    @property
    def unwrapped(self):
        return self

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False
