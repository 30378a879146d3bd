import numpy as np
import pytest

import orbilon
from conftest import FORWARD, NETWORK_FILE, assert_states_equal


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


GYMNASIUM_SEEDS = [0, np.int64(5), np.uint32(5), np.uint64(2**64 - 1), 2**64 + 5, 2**200]


@pytest.mark.parametrize("seed", GYMNASIUM_SEEDS, ids=repr)
def test_any_non_negative_integer_seeds_like_gymnasium(seed):
    env = orbilon.Env()
    env.reset(seed=seed)
    assert env.np_random_seed == int(seed) and type(env.np_random_seed) is int
    assert env.np_random.bit_generator.state == np.random.default_rng(int(seed)).bit_generator.state
    # The episode's generator takes the low 64 bits.
    low = orbilon.Env()
    low.reset(seed=int(seed) % 2**64)
    assert_states_equal(env.state(), low.state())
    env.reset(), low.reset()
    assert_states_equal(env.state(), low.state())


def test_seeds_past_64_bits_differ_in_their_low_bits():
    states = []
    for seed in (5, 2**64 + 5, 2**64 + 6, 7 * 2**64 + 5):
        env = orbilon.Env()
        env.reset(seed=seed)
        states.append(env.state()["position"])
    assert np.array_equal(states[0], states[1]) and np.array_equal(states[0], states[3])
    assert not np.array_equal(states[1], states[2])


@pytest.mark.parametrize("seed, words", [
    (-1, "got -1"), (np.int64(-3), "got -3"), (True, "not a bool), got True (bool)"),
    (np.True_, "got True (bool_)"), (1.0, "got 1.0 (float)"), (np.float64(2), "(float64)"),
    ("1", "got '1' (str)"), (np.array([1]), "(ndarray)"),
], ids=repr)
def test_refused_seeds_change_nothing(seed, words):
    env = orbilon.Env()
    env.reset(seed=3)
    state, generator = env.state(), env.np_random
    for call in (lambda: env.reset(seed=seed), lambda: env.rollout(FORWARD_POLICY, seed=seed)):
        with pytest.raises(ValueError, match="^seed must be None or an integer of 0 or more") as e:
            call()
        assert words in str(e.value)
    assert_states_equal(env.state(), state)
    assert env.np_random is generator and env.np_random_seed == 3


def FORWARD_POLICY(obs):
    return FORWARD


def test_counts_take_numpy_integers():
    env = orbilon.Env(max_episode_steps=np.int64(2))
    assert env.max_episode_steps == 2 == env.spec.max_episode_steps
    for bad in (True, np.int32(0), 2.0):
        with pytest.raises(ValueError, match="max_episode_steps must be an int of 1 or more"):
            orbilon.Env(max_episode_steps=bad)


def test_np_random_is_gymnasiums_and_apart_from_the_episodes():
    env = orbilon.Env()
    env.reset(seed=7)
    generator = env.np_random
    assert generator.bit_generator.state == np.random.default_rng(7).bit_generator.state
    generator.random(100)  # the episodes do not draw from it
    env.reset()
    assert env.np_random is generator and env.np_random_seed == 7
    plain = orbilon.Env()
    plain.reset(seed=7), plain.reset()
    assert_states_equal(env.state(), plain.state())

    assigned = np.random.default_rng(1)
    env.np_random = assigned
    assert env.np_random is assigned and env.np_random_seed == -1
    with pytest.raises(ValueError, match="np_random must be a numpy.random.Generator, got int"):
        env.np_random = 3
    assert env.np_random is assigned


def test_a_never_seeded_environment_tells_the_seed_that_repeats_it():
    def first_two(env, seed=None):
        env.reset(seed=seed)
        first = env.state()
        env.reset()
        return first, env.state()

    env = orbilon.Env()
    unseeded = first_two(env)
    assert env.np_random_seed >= 2**64  # Gymnasium's entropy, 128 bits
    for a, b in zip(unseeded, first_two(orbilon.Env(), env.np_random_seed)):
        assert_states_equal(a, b)

    asked_first = orbilon.Env()
    seed = asked_first.np_random_seed
    for a, b in zip(first_two(asked_first), first_two(orbilon.Env(), seed)):
        assert_states_equal(a, b)

    # An assigned generator seeds the first episode with a draw of its own.
    runs = []
    for generator_seed in (3, 3, 4):
        env = orbilon.Env()
        env.np_random = np.random.default_rng(generator_seed)
        runs.append(first_two(env))
    assert_states_equal(runs[0][1], runs[1][1])
    assert not np.array_equal(runs[0][0]["position"], runs[2][0]["position"])


def test_rollout_seeds_np_random_as_reset_does():
    env = orbilon.Env(task=lambda env, obs, action: float(env.np_random.random()), max_episode_steps=20)
    total = env.rollout(FORWARD_POLICY, seed=5)
    assert env.np_random_seed == 5
    assert total == env.rollout(FORWARD_POLICY, seed=5)
    assert total == sum(np.random.default_rng(5).random(20).tolist())  # added in step order
    generator = env.np_random
    with pytest.raises(ValueError, match="neuron 10 is out of range"):
        env.rollout(orbilon.load_controller(NETWORK_FILE), seed=9, clamp=[10])
    assert env.np_random is generator and env.np_random_seed == 5
    # A refused rollout did not seed the episodes either.
    other = orbilon.Env(max_episode_steps=20)
    other.rollout(FORWARD_POLICY, seed=5)
    env.reset(), other.reset()
    assert_states_equal(env.state(), other.state())


def test_step_after_the_end_raises_until_reset():
    env = orbilon.Env(max_episode_steps=3)
    env.reset(seed=0)
    for _ in range(3):
        truncated = env.step(FORWARD)[3]
    assert truncated
    state = env.state()
    with pytest.raises(ValueError, match=r"the episode has ended \(truncated after 3 steps\): "
                                         r"call reset\(\) before step\(\)"):
        env.step(FORWARD)
    assert_states_equal(env.state(), state)
    env.reset()
    assert env.step(FORWARD)[3] is False and env.elapsed_steps == 1


@pytest.mark.parametrize("mode", ["human", "rgb", "", 3])
def test_unknown_render_modes_are_refused(mode):
    with pytest.raises(ValueError, match='render_mode must be None or "rgb_array", got '):
        orbilon.Env(render_mode=mode)


def test_render_gives_the_scenes_picture_per_mode():
    assert orbilon.Env.metadata == {"render_modes": ["rgb_array"], "render_fps": 50}
    assert orbilon.Env.metadata["render_fps"] * 0.02 == 1
    env = orbilon.Env(randomize_start=False, render_mode="rgb_array")
    with pytest.raises(ValueError, match=r"call reset\(\) before render\(\)"):
        env.render()
    env.reset()
    picture = env.render()
    assert picture.dtype == np.uint8 and picture.shape == (400, 600, 3)
    np.testing.assert_array_equal(picture, orbilon.Scene(seed=1).render())
    env.step(FORWARD)
    assert (env.render() != picture).any(axis=2).sum() > 100
    quiet = orbilon.Env(randomize_start=False)
    quiet.reset()
    assert quiet.render_mode is None and quiet.render() is None


@pytest.mark.parametrize("task, id", [("forward", "orbilon/Forward-v0"),
                                      ("explore", "orbilon/Explore-v0"),
                                      (lambda env, obs, action: 1.0, "orbilon/Custom-v0")])
def test_spec_tells_what_gymnasium_code_reads(task, id):
    env = orbilon.Env(task=task, max_episode_steps=30, render_mode="rgb_array")
    spec = env.spec
    assert (spec.id, spec.max_episode_steps, spec.reward_threshold, spec.nondeterministic) == \
        (id, 30, None, False)
    assert str(env) == f"<Env<{id}>>" and env.unwrapped is env
    assert env.get_wrapper_attr("render_mode") == "rgb_array" and env.has_wrapper_attr("spec")
    again = orbilon.Env(**spec.kwargs)
    assert again.spec == spec
    a, b = env.reset(seed=2)[0], again.reset(seed=2)[0]
    np.testing.assert_array_equal(a, b)
    np.testing.assert_array_equal(env.step(FORWARD)[0], again.step(FORWARD)[0])
    with env as same:
        assert same is env
    env.close(), env.close()
