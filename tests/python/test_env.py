import numpy as np
import pytest

import orbilon
from conftest import FORWARD, assert_states_equal


def test_spaces_follow_gymnasium():
    env = orbilon.Env()
    obs_space, act_space = env.observation_space, env.action_space
    assert obs_space.shape == (35,) and act_space.shape == (5,)
    assert obs_space.dtype == np.float32 and act_space.dtype == np.float32
    np.testing.assert_array_equal(act_space.low, np.zeros(5))
    np.testing.assert_array_equal(act_space.high, np.ones(5))
    act_space.seed(0)
    for _ in range(20):
        a = act_space.sample()
        assert a.dtype == np.float32 and act_space.contains(a)
        assert obs_space.contains(obs_space.sample())
    assert not act_space.contains(np.full(5, 1.5, np.float32))
    assert not act_space.contains(np.zeros(4, np.float32))
    obs, info = env.reset(seed=1)
    assert isinstance(info, dict) and obs_space.contains(obs)
    obs, reward, terminated, truncated, info = env.step(act_space.sample())
    assert obs.dtype == np.float32 and obs.shape == (35,) and obs_space.contains(obs)
    assert isinstance(reward, float) and terminated is False and truncated is False
    assert isinstance(info, dict)


def test_seed_reproduces_and_no_seed_continues():
    env = orbilon.Env()
    first = env.reset(seed=42)[0]
    first_state = env.state()
    again = env.reset(seed=42)[0]
    np.testing.assert_array_equal(first, again)
    assert_states_equal(first_state, env.state())
    env.reset()
    assert not np.array_equal(first_state["agent_position"], env.state()["agent_position"])
    other = orbilon.Env()
    other.reset(seed=42)
    other.reset()
    assert_states_equal(env.state(), other.state())


def test_randomized_start_keeps_bodies_apart_and_near_their_places():
    scene = orbilon.Scene(seed=1).state()
    env = orbilon.Env()
    for seed in range(30):
        env.reset(seed=seed)
        state = env.state()
        shift = np.linalg.norm(state["position"][2:] - scene["position"][2:], axis=1)
        assert np.all(shift <= 0.2 + 1e-12)
        heading = state["agent_angle"][0]
        assert 0.0 <= heading < 2 * np.pi
        left, right = state["position"][0], state["position"][1]
        for disc in (left, right):
            assert 0.1 <= disc[0] <= 5.9 and 0.1 <= disc[1] <= 3.9
        # The first step finds the bodies apart: nothing has moved the free ones.
        env.step(np.zeros(5, np.float32))
        np.testing.assert_array_equal(env.state()["position"][2:], state["position"][2:])


def test_fixed_start_is_the_scene_at_every_reset():
    env = orbilon.Env(randomize_start=False)
    scene = orbilon.Scene(seed=1).state()
    for seed in (None, 3, 4):
        env.reset(seed=seed)
        state = env.state()
        np.testing.assert_array_equal(state["position"], scene["position"])
        np.testing.assert_array_equal(state["angle"], scene["angle"])


def test_truncation_at_max_episode_steps():
    env = orbilon.Env(max_episode_steps=3)
    env.reset(seed=0)
    flags = [env.step(np.full(5, 0.5, np.float32))[2:4] for _ in range(3)]
    assert flags == [(False, False), (False, False), (False, True)]


def test_forward_reward_is_the_advance_along_the_heading():
    env = orbilon.Env(randomize_start=False)
    env.reset()
    before = env.state()
    _, reward, *_ = env.step(FORWARD)
    after = env.state()
    heading = np.array([-np.sin(before["agent_angle"][0]), np.cos(before["agent_angle"][0])])
    advance = after["agent_position"][0] - before["agent_position"][0]
    assert reward == pytest.approx(advance @ heading, abs=1e-15)
    assert reward > 0.01
    total = sum(env.step(FORWARD)[1] for _ in range(10))
    assert total > 0.1


def test_explore_rewards_each_new_cell_once():
    env = orbilon.Env(task="explore", randomize_start=False, max_episode_steps=400)
    env.reset()
    cells = {tuple((env.state()["agent_position"][0] // 0.25).astype(int))}
    total = 0.0
    for _ in range(400):
        _, reward, *_ = env.step([1, 0, 0.6, 0, 1])
        cell = tuple((env.state()["agent_position"][0] // 0.25).astype(int))
        assert reward == (0.0 if cell in cells else 1.0)
        cells.add(cell)
        total += reward
    assert total == len(cells) - 1 > 3


def test_custom_reward_function():
    calls = []

    def reward(env, obs, action):
        calls.append((obs.shape, list(action)))
        return float(env.state()["agent_position"][0, 1])

    env = orbilon.Env(task=reward, randomize_start=False)
    env.reset()
    _, r, *_ = env.step([0.5] * 5)
    assert calls == [((35,), [0.5] * 5)]
    assert r == env.state()["agent_position"][0, 1]


@pytest.mark.parametrize("task", ["forward", "explore"])
def test_rollout_equals_a_step_loop(task):
    def controller(obs):
        return np.clip(obs[[0, 7, 14, 22, 30]] * 0.5 + 0.3, 0, 1).astype(np.float32)

    env = orbilon.Env(task=task, max_episode_steps=300)
    expected = env.rollout(controller, seed=11)
    obs, _ = env.reset(seed=11)
    total, truncated = 0.0, False
    while not truncated:
        obs, reward, _, truncated, _ = env.step(controller(obs))
        total += reward
    assert total == expected
    assert env.elapsed_steps == 300
