"""An environment checker: walks Gymnasium's contract the way Gymnasium's own
checker does, for environments that cannot import Gymnasium.

    from env_checker import EnvCheckError, check_env

    check_env(env)                   # returns None, or raises EnvCheckError

check_env(env, seed=0, steps=30, max_steps=100_000) runs every check below in
turn on an environment with Gymnasium's API and raises EnvCheckError (an
AssertionError) naming the first rule broken. seed is the seed the checks
reset with (they also use seed + 1), steps how many steps each trajectory
takes at most, max_steps how long an episode may run before the check that
needs its end gives up. The environment is left reset, not closed.

A vector environment (one with num_envs) is checked as Gymnasium's vector
environments behave: single_observation_space and single_action_space as
well as the batched spaces, observations of shape (num_envs, ...), rewards,
terminated and truncated as arrays of num_envs, render() a sequence of
num_envs pictures; step after an episode's end is not checked, since such an
environment resets its sub-environments itself.

Each check is a function of its own, for a test that wants only some:
check_spaces(env), check_reset(env, seed), check_step(env, seed, steps),
check_determinism(env, seed, steps), check_np_random(env, seed),
check_render(env, seed), check_spec(env) and
check_step_after_end(env, seed, max_steps).
"""

import inspect
import math
import numbers

import numpy as np


class EnvCheckError(AssertionError):
    """An environment breaks a rule of the contract."""


def _require(condition, message):
    if not condition:
        raise EnvCheckError(message)


def _is_vector(env):
    return hasattr(env, "num_envs")


# ---- spaces ---------------------------------------------------------------

def _check_box(space, name):
    for attribute in ("shape", "dtype", "low", "high", "sample", "contains", "seed"):
        _require(hasattr(space, attribute), f"{name} has no {attribute}")
    shape, dtype = space.shape, space.dtype
    _require(isinstance(shape, tuple) and all(isinstance(n, int) and n >= 0 for n in shape),
             f"{name}.shape must be a tuple of ints, got {shape!r}")
    _require(isinstance(dtype, np.dtype), f"{name}.dtype must be a numpy dtype, got {dtype!r}")
    for bound in ("low", "high"):
        value = getattr(space, bound)
        _require(isinstance(value, np.ndarray) and value.shape == shape and value.dtype == dtype,
                 f"{name}.{bound} must be an array of shape {shape} and dtype {dtype}")
        _require(not np.isnan(value).any(), f"{name}.{bound} holds NaN")
    _require(np.all(space.low <= space.high), f"{name}.low is above {name}.high somewhere")
    space.seed(0)
    for _ in range(10):
        x = space.sample()
        _require(isinstance(x, np.ndarray) and x.shape == shape and x.dtype == dtype,
                 f"{name}.sample() must give an array of shape {shape} and dtype {dtype}")
        _require(space.contains(x), f"{name}.sample() gave a value outside {name}")
    x = space.sample()
    finite = np.isfinite(space.low)
    if finite.any():
        below = x.copy()
        below[np.unravel_index(np.argmax(finite), shape)] = space.low[finite].flat[0] - 1
        _require(not space.contains(below), f"{name}.contains() accepts a value below low")
    _require(not space.contains(np.zeros(shape + (2,), dtype)),
             f"{name}.contains() accepts a value of the wrong shape")


def check_spaces(env):
    """observation_space and action_space are boxes whose shape, dtype,
    bounds, sample() and contains() agree (for a vector environment, the
    single spaces too, and the batched ones hold num_envs of them)."""
    for name in ("observation_space", "action_space"):
        _require(hasattr(env, name), f"the environment has no {name}")
        _check_box(getattr(env, name), name)
        if _is_vector(env):
            single = "single_" + name
            _require(hasattr(env, single), f"the vector environment has no {single}")
            _check_box(getattr(env, single), single)
            _require(getattr(env, name).shape == (env.num_envs,) + getattr(env, single).shape,
                     f"{name} must hold num_envs of {single}")


# ---- reset and step -------------------------------------------------------

def _check_observation(env, obs, where):
    space = env.observation_space
    _require(isinstance(obs, np.ndarray), f"{where}: the observation must be a numpy array, "
             f"got {type(obs).__name__}")
    _require(obs.dtype == space.dtype,
             f"{where}: the observation's dtype is {obs.dtype}, the space's {space.dtype}")
    _require(obs.shape == space.shape,
             f"{where}: the observation's shape is {obs.shape}, the space's {space.shape}")
    _require(space.contains(obs), f"{where}: the observation is outside the observation space")


def _reset(env, seed, where="reset()"):
    result = env.reset(seed=seed)
    _require(isinstance(result, tuple) and len(result) == 2,
             f"{where} must return (observation, info), got {type(result).__name__}"
             + (f" of {len(result)}" if isinstance(result, tuple) else ""))
    obs, info = result
    _check_observation(env, obs, where)
    _require(isinstance(info, dict), f"{where}: info must be a dict, got {type(info).__name__}")
    return obs


def _is_number(x):
    return (isinstance(x, (numbers.Real, np.integer, np.floating))
            and not isinstance(x, (bool, np.bool_)))


def _check_flags_and_reward(env, reward, terminated, truncated, where):
    if _is_vector(env):
        n = env.num_envs
        _require(isinstance(reward, np.ndarray) and reward.shape == (n,)
                 and reward.dtype.kind in "fiu",
                 f"{where}: rewards must be a numeric array of shape ({n},)")
        _require(np.isfinite(reward).all(), f"{where}: a reward is not finite")
        for name, flag in (("terminated", terminated), ("truncated", truncated)):
            _require(isinstance(flag, np.ndarray) and flag.shape == (n,) and flag.dtype == bool,
                     f"{name} must be a bool array of shape ({n},)")
        return
    _require(_is_number(reward), f"{where}: the reward must be a number, got "
             f"{type(reward).__name__}")
    _require(math.isfinite(reward), f"{where}: the reward is not finite: {reward}")
    for name, flag in (("terminated", terminated), ("truncated", truncated)):
        _require(isinstance(flag, (bool, np.bool_)),
                 f"{where}: {name} must be a bool, got {type(flag).__name__}")


def _step(env, action, where):
    result = env.step(action)
    _require(isinstance(result, tuple) and len(result) == 5,
             f"{where} must return (observation, reward, terminated, truncated, info), got "
             + (f"a tuple of {len(result)}" if isinstance(result, tuple)
                else type(result).__name__))
    obs, reward, terminated, truncated, info = result
    _check_observation(env, obs, where)
    _check_flags_and_reward(env, reward, terminated, truncated, where)
    _require(isinstance(info, dict), f"{where}: info must be a dict, got {type(info).__name__}")
    return obs, reward, terminated, truncated


def _ended(terminated, truncated):
    return bool(np.any(terminated) or np.any(truncated))


def check_reset(env, seed=0):
    """reset takes seed and options and returns (observation, info), the
    observation in the observation space and of its dtype."""
    parameters = inspect.signature(env.reset).parameters
    for name in ("seed", "options"):
        _require(name in parameters, f"reset() must take {name}=")
    _reset(env, seed, f"reset(seed={seed})")
    _reset(env, None, "reset()")
    result = env.reset(seed=seed, options={})
    _require(isinstance(result, tuple) and len(result) == 2,
             "reset(options={}) must return (observation, info)")


def check_step(env, seed=0, steps=30):
    """step returns (observation, reward, terminated, truncated, info) of the
    right types, the observation in the space, for sampled actions."""
    _reset(env, seed)
    env.action_space.seed(seed)
    for i in range(steps):
        _, _, terminated, truncated = _step(env, env.action_space.sample(), f"step #{i + 1}")
        if _ended(terminated, truncated) and not _is_vector(env):
            _reset(env, None)


# ---- determinism ----------------------------------------------------------

_PARTS = ("observation", "reward", "terminated", "truncated")


def _steps(env, actions, after=None):
    """Steps with the actions up to the episode's end: (observation, reward,
    terminated, truncated) each; after(i) runs after step i."""
    out = []
    for i, action in enumerate(actions):
        result = _step(env, action, f"step #{i + 1}")
        out.append(tuple(np.copy(x) for x in result))
        if after is not None:
            after(i)
        if _ended(*result[2:]):
            break
    return out


def _trajectory(env, seed, actions):
    """The reset's observation, then _steps(), from reset(seed=seed)."""
    return [(_reset(env, seed).copy(),)] + _steps(env, actions)


def _same(a, b, first=0):
    """None, or what differs first between two trajectories."""
    if len(a) != len(b):
        return f"one lasts {len(a) - 1 + first} steps, the other {len(b) - 1 + first}"
    for i, (x, y) in enumerate(zip(a, b), start=first):
        for name, u, v in zip(_PARTS, x, y):
            if not np.array_equal(u, v):
                return f"{'the reset' if i == 0 else f'step #{i}'}'s {name} differs"
    return None


def check_determinism(env, seed=0, steps=30):
    """reset(seed=s) gives equal observations and, for the same actions,
    equal trajectories, also after other episodes in between; the episodes
    after reset(seed=s) without a seed repeat as well."""
    env.action_space.seed(seed)
    actions = [env.action_space.sample() for _ in range(steps)]
    other = [env.action_space.sample() for _ in range(steps)]
    first = _trajectory(env, seed, actions)
    follow = _trajectory(env, None, actions)
    _trajectory(env, seed + 1, other)
    _trajectory(env, None, other)
    again = _trajectory(env, seed, actions)
    difference = _same(first, again)
    _require(difference is None, f"reset(seed={seed}) does not repeat its episode: {difference}")
    difference = _same(follow, _trajectory(env, None, actions))
    _require(difference is None,
             f"reset() after reset(seed={seed}) does not repeat its episode: {difference}")


# ---- np_random ------------------------------------------------------------

def _state(generator):
    return generator.bit_generator.state


def check_np_random(env, seed=0):
    """np_random is a numpy Generator that reset(seed=s) seeds (equal states
    for equal seeds, different for different ones), that reset() without a
    seed keeps (the same generator, going on), and that can be assigned;
    np_random_seed, where the environment has it, is s after reset(seed=s)
    and -1 after assignment."""
    _reset(env, seed)
    _require(isinstance(env.np_random, np.random.Generator),
             f"np_random must be a numpy Generator, got {type(env.np_random).__name__}")
    seeded = _state(env.np_random)
    has_seed = hasattr(env, "np_random_seed")
    if has_seed:
        _require(env.np_random_seed == seed,
                 f"np_random_seed is {env.np_random_seed} after reset(seed={seed})")
    _reset(env, seed)
    _require(_state(env.np_random) == seeded, "reset(seed) twice gives different np_random states")
    generator = env.np_random
    _reset(env, None)
    _require(env.np_random is generator, "reset() without a seed replaced np_random")
    _reset(env, seed + 1)
    _require(_state(env.np_random) != seeded,
             f"reset(seed={seed}) and reset(seed={seed + 1}) give the same np_random state")
    generator = np.random.default_rng(seed)
    try:
        env.np_random = generator
    except AttributeError as e:
        raise EnvCheckError(f"np_random cannot be assigned: {e}") from None
    _require(env.np_random is generator, "np_random is not the generator assigned to it")
    if has_seed:
        _require(env.np_random_seed == -1,
                 f"np_random_seed is {env.np_random_seed} after assigning np_random, not -1")
    _reset(env, seed)


# ---- rendering ------------------------------------------------------------

def _check_picture(picture, where):
    _require(isinstance(picture, np.ndarray) and picture.dtype == np.uint8
             and picture.ndim == 3 and picture.shape[2] == 3 and picture.size > 0,
             f"{where} must be an RGB uint8 array (H, W, 3), got "
             + (f"{picture.dtype} {picture.shape}" if isinstance(picture, np.ndarray)
                else type(picture).__name__))


def _check_frame(env, frame, where):
    mode = env.render_mode
    if mode is None or mode == "human":
        _require(frame is None, f"{where} must return None with render_mode {mode!r}")
    elif mode == "ansi":
        _require(isinstance(frame, str), f"{where} must return a str with render_mode 'ansi'")
    elif mode == "rgb_array":
        if _is_vector(env):
            _require(len(frame) == env.num_envs, f"{where} must give num_envs pictures")
            for i, picture in enumerate(frame):
                _check_picture(picture, f"{where}[{i}]")
        else:
            _check_picture(frame, where)


def check_render(env, seed=0):
    """metadata names the render modes and a frame rate; render_mode is None
    or one of them; render() gives what its mode promises (None without a
    mode, an RGB uint8 array for "rgb_array"), the same picture of the same
    state, and leaves the episode as it was."""
    metadata = getattr(env, "metadata", None)
    _require(isinstance(metadata, dict), "metadata must be a dict")
    modes = metadata.get("render_modes")
    _require(isinstance(modes, (list, tuple)), 'metadata["render_modes"] must be a list')
    if modes:
        fps = metadata.get("render_fps")
        _require(_is_number(fps) and fps > 0,
                 f'metadata["render_fps"] must be a positive number, got {fps!r}')
    mode = getattr(env, "render_mode", "missing")
    _require(mode is None or mode in modes,
             f"render_mode must be None or one of {list(modes)}, got {mode!r}")
    env.action_space.seed(seed)
    actions = [env.action_space.sample() for _ in range(3)]
    _reset(env, seed)
    plain = _steps(env, actions)
    _reset(env, seed)
    _check_frame(env, env.render(), "render()")
    rendered = _steps(env, actions, lambda i: _check_frame(env, env.render(),
                                                           f"render() after step #{i + 1}"))
    difference = _same(plain, rendered, first=1)
    _require(difference is None, f"render() changed the episode: {difference}")
    _reset(env, seed)
    _require(_same_frame(env.render(), env.render()),
             "render() twice gives different pictures of one state")


def _same_frame(a, b):
    if a is None or isinstance(a, str):
        return a == b
    if isinstance(a, np.ndarray):
        return isinstance(b, np.ndarray) and np.array_equal(a, b)
    return len(a) == len(b) and all(_same_frame(x, y) for x, y in zip(a, b))


# ---- the rest -------------------------------------------------------------

def check_spec(env):
    """unwrapped is there; spec, when not None, tells an id and
    max_episode_steps (None or a positive int)."""
    _require(hasattr(env, "unwrapped"), "the environment has no unwrapped")
    spec = getattr(env, "spec", None)
    if spec is None:
        return
    _require(isinstance(getattr(spec, "id", None), str), "spec.id must be a str")
    limit = getattr(spec, "max_episode_steps", "missing")
    _require(limit is None or (isinstance(limit, int) and limit > 0),
             f"spec.max_episode_steps must be None or a positive int, got {limit!r}")


def check_step_after_end(env, seed=0, max_steps=100_000):
    """Once an episode has ended (terminated or truncated), step() raises a
    RuntimeError or ValueError that says to call reset(), and reset() starts
    the next episode."""
    _reset(env, seed)
    env.action_space.seed(seed)
    for i in range(max_steps):
        _, _, terminated, truncated = _step(env, env.action_space.sample(), f"step #{i + 1}")
        if _ended(terminated, truncated):
            break
    else:
        raise EnvCheckError(f"the episode did not end within {max_steps} steps")
    try:
        env.step(env.action_space.sample())
    except (RuntimeError, ValueError) as e:
        _require("reset" in str(e), f"step() after the end raised without naming reset(): {e}")
    else:
        raise EnvCheckError("step() after the episode ended went on instead of raising")
    _reset(env, seed)
    _step(env, env.action_space.sample(), "step after reset")


def check_env(env, seed=0, steps=30, max_steps=100_000):
    """Every check of this module in turn; raises EnvCheckError at the first
    rule broken."""
    check_spaces(env)
    check_spec(env)
    check_reset(env, seed)
    check_step(env, seed, steps)
    check_determinism(env, seed, steps)
    check_np_random(env, seed)
    check_render(env, seed)
    if not _is_vector(env):
        check_step_after_end(env, seed, max_steps)
    _reset(env, seed)
