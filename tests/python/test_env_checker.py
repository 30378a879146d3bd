import numpy as np
import pytest

import orbilon
from env_checker import EnvCheckError, check_env


def random_reward(env, obs, action):
    # Draws from np_random: deterministic only if reset(seed) seeds it.
    return float(env.np_random.random())


@pytest.mark.parametrize("render_mode", [None, "rgb_array"])
@pytest.mark.parametrize("task", ["forward", "explore", random_reward])
def test_every_task_passes(task, render_mode):
    check_env(orbilon.Env(task=task, max_episode_steps=40, render_mode=render_mode))


@pytest.mark.parametrize("env", [
    pytest.param(lambda: orbilon.Env(), id="defaults, 1000 steps"),
    pytest.param(lambda: orbilon.Env(randomize_start=False, max_episode_steps=1), id="fixed start, 1 step"),
])
def test_other_settings_pass(env):
    check_env(env(), seed=123)


# ---- environments that each break one rule ---------------------------------

class Short(orbilon.Env):
    def __init__(self, **options):
        super().__init__(max_episode_steps=20, **options)


class Float64Observations(Short):
    def reset(self, seed=None, options=None):
        obs, info = super().reset(seed, options)
        return obs.astype(np.float64), info


class ObservationOutside(Short):
    def step(self, action):
        obs, *rest = super().step(action)
        obs[3] = -0.5
        return (obs, *rest)


class ShortObservations(Short):
    def step(self, action):
        obs, *rest = super().step(action)
        return (obs[:34], *rest)


class IgnoresSeed(Short):
    # Its episodes go on from a generator seeded once, here: fresh entropy
    # could draw two starts whose first observations match (nothing in view).
    def __init__(self, **options):
        super().__init__(**options)
        orbilon.Env.reset(self, seed=7)

    def reset(self, seed=None, options=None):
        return super().reset(None, options)


class RemembersPastEpisodes(Short):
    steps_ever = 0

    def step(self, action):
        obs, reward, terminated, truncated, info = super().step(action)
        self.steps_ever += 1
        return obs, reward + 1e-3 * self.steps_ever, terminated, truncated, info


class GoesOnAfterEnd(Short):
    def step(self, action):
        try:
            return super().step(action)
        except ValueError:
            return self.observation_space.low.copy(), 0.0, False, True, {}


class OldStepApi(Short):
    def step(self, action):
        obs, reward, terminated, truncated, info = super().step(action)
        return obs, reward, terminated or truncated, info


class OldResetApi(Short):
    def reset(self, seed=None, options=None):
        return super().reset(seed, options)[0]


class ArrayReward(Short):
    def step(self, action):
        obs, reward, *rest = super().step(action)
        return (obs, np.array([reward]), *rest)


class IntTruncated(Short):
    def step(self, action):
        obs, reward, terminated, truncated, info = super().step(action)
        return obs, reward, terminated, int(truncated), info


class InfoNone(Short):
    def step(self, action):
        return (*super().step(action)[:4], None)


class FreshRandomEachTime(Short):
    @property
    def np_random(self):
        return np.random.default_rng()


class ReseedsWithoutSeed(Short):
    def reset(self, seed=None, options=None):
        if seed is None:
            self.np_random = np.random.default_rng()
        return super().reset(seed, options)


class ReadOnlyRandom(Short):
    @property
    def np_random(self):
        return super().np_random


class FloatPictures(Short):
    def __init__(self):
        super().__init__(render_mode="rgb_array")

    def render(self):
        return super().render() / 255.0


class PictureWithoutMode(Short):
    def render(self):
        return self._render()


class RenderSteps(Short):
    def __init__(self):
        super().__init__(render_mode="rgb_array")

    def render(self):
        self.step(np.zeros(5, np.float32))
        return super().render()


class NoisyPictures(Short):
    def __init__(self):
        super().__init__(render_mode="rgb_array")

    def render(self):
        picture = super().render()
        picture[0, 0] = np.random.default_rng().integers(256, size=3)
        return picture


class NoFrameRate(Short):
    metadata = {"render_modes": ["rgb_array"]}


class UpsideDownSpace(Short):
    def __init__(self):
        super().__init__()
        self.observation_space = orbilon.Box(1.0, 0.0, (35,), np.float32)


class SamplesOutside(Short):
    class Box(orbilon.Box):
        def sample(self):
            return super().sample() + np.float32(1.5)

    def __init__(self):
        super().__init__()
        self.action_space = self.Box(0.0, 1.0, (5,), np.float32)


BROKEN = [
    (Float64Observations, "the observation's dtype is float64"),
    (ObservationOutside, "step #1: the observation is outside the observation space"),
    (ShortObservations, "the observation's shape is (34,)"),
    (IgnoresSeed, "reset(seed=0) does not repeat its episode: the reset's observation differs"),
    (RemembersPastEpisodes, "does not repeat its episode: step #1's reward differs"),
    (GoesOnAfterEnd, "step() after the episode ended went on instead of raising"),
    (OldStepApi, "got a tuple of 4"),
    (OldResetApi, "must return (observation, info), got ndarray"),
    (ArrayReward, "the reward must be a number, got ndarray"),
    (IntTruncated, "truncated must be a bool, got int"),
    (InfoNone, "info must be a dict, got NoneType"),
    (FreshRandomEachTime, "reset(seed) twice gives different np_random states"),
    (ReseedsWithoutSeed, "reset() without a seed replaced np_random"),
    (ReadOnlyRandom, "np_random cannot be assigned"),
    (FloatPictures, "render() must be an RGB uint8 array (H, W, 3), got float64"),
    (PictureWithoutMode, "render() must return None with render_mode None"),
    (RenderSteps, "render() changed the episode: step #1's observation differs"),
    (NoisyPictures, "render() twice gives different pictures of one state"),
    (NoFrameRate, 'metadata["render_fps"] must be a positive number'),
    (UpsideDownSpace, "observation_space.low is above observation_space.high"),
    (SamplesOutside, "action_space.sample() gave a value outside action_space"),
]


@pytest.mark.parametrize("make, message", BROKEN, ids=[c.__name__ for c, _ in BROKEN])
def test_each_broken_rule_is_caught(make, message):
    with pytest.raises(EnvCheckError) as caught:
        check_env(make())
    assert message in str(caught.value)
