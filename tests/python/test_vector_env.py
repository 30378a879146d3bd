import threading
import time

import numpy as np
import pytest

import orbilon
from conftest import assert_states_equal
from env_checker import check_env


def single_env_run(n, seed, actions, reset_at=None, **options):
    """What n separate Envs seeded seed + i give for the same actions, reset
    one step after their episodes end as the vector's "next step" mode does;
    reset_at: the step before which every Env is reset without a seed."""
    envs = [orbilon.Env(**options) for _ in range(n)]
    first = np.stack([env.reset(seed=seed + i)[0] for i, env in enumerate(envs)])
    ended = [False] * n
    steps = []
    for t, rows in enumerate(actions):
        if t == reset_at:
            steps.append(np.stack([env.reset()[0] for env in envs]))
            ended = [False] * n
        results = []
        for i, env in enumerate(envs):
            if ended[i]:
                results.append((env.reset()[0], 0.0, False, False))
            else:
                results.append(env.step(rows[i])[:4])
            ended[i] = results[-1][2] or results[-1][3]
        obs, rewards, terminated, truncated = zip(*results)
        steps.append((np.stack(obs), np.array(rewards), np.array(terminated), np.array(truncated)))
    return first, steps, [env.state() for env in envs]


def vector_run(vec, seed, actions, reset_at=None, switch_threads=None):
    first, infos = vec.reset(seed=seed)
    assert infos == {}
    steps = []
    for t, rows in enumerate(actions):
        if t == reset_at:
            steps.append(vec.reset()[0])
        if switch_threads and t == len(actions) // 2:
            vec.threads = switch_threads
        obs, rewards, terminated, truncated, infos = vec.step(rows)
        assert infos == {}
        steps.append((obs, rewards, terminated, truncated))
    return first, steps, [vec.state(i) for i in range(vec.num_envs)]


def assert_runs_equal(vector, single):
    np.testing.assert_array_equal(vector[0], single[0], strict=True)
    assert len(vector[1]) == len(single[1])
    for t, (got, expected) in enumerate(zip(vector[1], single[1])):
        if isinstance(expected, np.ndarray):
            np.testing.assert_array_equal(got, expected, strict=True, err_msg=f"reset before {t}")
            continue
        for name, g, e in zip(("observations", "rewards", "terminated", "truncated"), got, expected):
            np.testing.assert_array_equal(g, e, strict=True, err_msg=f"{name} of step {t}")
    for got, expected in zip(vector[2], single[2]):
        assert_states_equal(got, expected)


@pytest.mark.parametrize("task, threads, switch, dtype", [
    ("forward", 1, None, np.float32),
    ("forward", 2, None, np.float32),
    ("explore", 2, None, np.float32),
    ("forward", 3, 1, np.float64),      # blocks of uneven size; threads changed mid-run
    ("explore", 8, None, np.float64),   # more threads than sub-environments
])
def test_sub_environments_are_single_envs_seed_by_seed(task, threads, switch, dtype):
    n, limit, seed = 5, 4, 11
    actions = np.random.default_rng(3).uniform(0, 1, (23, n, 5)).astype(dtype)
    options = dict(task=task, max_episode_steps=limit)
    vec = orbilon.VectorEnv(n, threads=threads, **options)
    vector = vector_run(vec, seed, actions, reset_at=13, switch_threads=switch)
    single = single_env_run(n, seed, actions, reset_at=13, **options)
    assert_runs_equal(vector, single)
    truncated = np.array([s[3] for s in vector[1] if isinstance(s, tuple)])
    # Ends at steps 4, 9, then after the reset before step 13 at 17 and 22;
    # the step after each is a reset with reward 0.
    assert truncated.any(axis=1).tolist() == [t in (3, 8, 16, 21) for t in range(23)]
    rewards = np.array([s[1] for s in vector[1] if isinstance(s, tuple)])
    assert np.all(rewards[[4, 9, 17, 22]] == 0.0)
    if task == "forward":
        assert np.all(rewards[[3, 8, 16]] != 0.0)
    assert vec.elapsed_steps.tolist() == [0] * n


def test_automatic_reset_ignores_the_action_and_starts_from_the_generator():
    vec = orbilon.VectorEnv(2, max_episode_steps=2)
    vec.reset(seed=4)
    for _ in range(2):
        vec.step(np.full((2, 5), 0.5))
    after = [vec.step(rows) for rows in (np.zeros((2, 5)), np.ones((2, 5)))]
    starts = [orbilon.Env() for _ in range(2)]
    for i, env in enumerate(starts):
        env.reset(seed=4 + i)
    obs, rewards, terminated, truncated, _ = after[0]
    np.testing.assert_array_equal(obs, np.stack([env.reset()[0] for env in starts]))
    assert rewards.tolist() == [0.0, 0.0]
    assert not terminated.any() and not truncated.any()
    # A second vector whose reset step got other actions goes on identically.
    twin = orbilon.VectorEnv(2, max_episode_steps=2)
    twin.reset(seed=4)
    for rows in (np.full((2, 5), 0.5), np.full((2, 5), 0.5), np.ones((2, 5)), np.ones((2, 5))):
        result = twin.step(rows)
    for a, b in zip(result[:4], after[1][:4]):
        np.testing.assert_array_equal(a, b)


def test_seed_forms():
    n = 3
    vec = orbilon.VectorEnv(n)
    by_int = vec.reset(seed=20)[0]
    np.testing.assert_array_equal(vec.reset(seed=np.int64(20))[0], by_int)
    np.testing.assert_array_equal(vec.reset(seed=[20, 21, 22])[0], by_int)
    np.testing.assert_array_equal(vec.reset(seed=np.array([20, 21, 22]))[0], by_int)
    # A sub-environment given None goes on with its own generator.
    mixed = vec.reset(seed=[5, None, 7])[0]
    env = orbilon.Env()
    env.reset(seed=21)
    np.testing.assert_array_equal(mixed[1], env.reset()[0])
    np.testing.assert_array_equal(mixed[0], orbilon.Env().reset(seed=5)[0])
    # Unseeded sub-environments do not share a start. (Their first
    # observations may agree: an agent that sees nothing senses the same.)
    fresh = orbilon.VectorEnv(n)
    fresh.reset()
    assert len({np.asarray(fresh.state(i)["position"]).tobytes() for i in range(n)}) == n
    # Seeds past 2**64 reach sub-environments as they reach Env.
    for seed in (2**64 - 1, 2**70 + 5):
        top = orbilon.VectorEnv(2).reset(seed=seed)[0]
        for i in range(2):
            np.testing.assert_array_equal(top[i], orbilon.Env().reset(seed=seed + i)[0])
    listed = orbilon.VectorEnv(2).reset(seed=[2**64 + 3, np.uint64(2**64 - 1)])[0]
    np.testing.assert_array_equal(listed[0], orbilon.Env().reset(seed=3)[0])


def test_spaces_and_metadata_follow_gymnasium():
    n = 4
    vec = orbilon.VectorEnv(np.int64(n), max_episode_steps=np.uint16(7), threads=np.int32(2))
    env = orbilon.Env()
    assert vec.num_envs == n and vec.max_episode_steps == 7 and vec.threads == 2
    assert vec.single_observation_space == env.observation_space
    assert vec.single_action_space == env.action_space
    assert vec.observation_space.shape == (n, 35) and vec.action_space.shape == (n, 5)
    assert vec.observation_space.dtype == np.float32 and vec.action_space.dtype == np.float32
    np.testing.assert_array_equal(vec.observation_space.high[2], env.observation_space.high)
    assert vec.metadata["autoreset_mode"] == orbilon.vector_env.AutoresetMode.NEXT_STEP
    assert vec.metadata["autoreset_mode"].value == "NextStep"
    assert vec.unwrapped is vec and vec.render_mode is None and vec.render() is None
    vec.action_space.seed(0)
    obs, _ = vec.reset(seed=0)
    assert obs.dtype == np.float32 and obs in vec.observation_space
    for _ in range(3):
        obs, rewards, terminated, truncated, _ = vec.step(vec.action_space.sample())
        assert obs in vec.observation_space
        assert rewards.dtype == np.float64 and rewards.shape == (n,)
        assert terminated.dtype == np.bool_ and truncated.shape == (n,)
    vec.reset(seed=9)
    assert vec.np_random_seed == 9
    assert vec.np_random.integers(1 << 30) == np.random.default_rng(9).integers(1 << 30)


def test_render_gives_each_sub_environments_picture():
    vec = orbilon.VectorEnv(3, render_mode="rgb_array", max_episode_steps=2)
    vec.reset(seed=5)
    envs = [orbilon.Env(render_mode="rgb_array", max_episode_steps=2) for _ in range(3)]
    for i, env in enumerate(envs):
        env.reset(seed=5 + i)
    for t in range(4):  # the last after the automatic reset
        pictures = vec.render()
        assert isinstance(pictures, tuple) and len(pictures) == 3
        for picture, env in zip(pictures, envs):
            assert picture.dtype == np.uint8 and picture.shape == (400, 600, 3)
            np.testing.assert_array_equal(picture, env.render())
        vec.step(np.full((3, 5), 0.8))
        for env in envs:
            if env.elapsed_steps == 2:
                env.reset()
            else:
                env.step(np.full(5, 0.8))
    assert not np.array_equal(pictures[0], pictures[1])


def test_close_ends_the_environment():
    with orbilon.VectorEnv(2, threads=2) as vec:
        vec.reset(seed=0)
        assert not vec.closed
    assert vec.closed
    vec.close()  # again: nothing to do
    for call in (lambda: vec.step(np.zeros((2, 5))), lambda: vec.reset(seed=0)):
        with pytest.raises(ValueError, match="closed"):
            call()


def _fresh(n=2, **options):
    vec = orbilon.VectorEnv(n, **options)
    vec.reset(seed=0)
    return vec


BAD_CONSTRUCTION = [
    (dict(n=0), "n must be"),
    (dict(n=-1), "n must be"),
    (dict(n=2.0), "n must be"),
    (dict(n=True), "n must be"),
    (dict(n=np.array([2, 3])), "n must be"),
    (dict(n=2, task="jump"), "task must be"),
    (dict(n=2, task=lambda env, obs, action: 0.0), "task must be"),
    (dict(n=2, max_episode_steps=0), "max_episode_steps must be"),
    (dict(n=2, max_episode_steps=1.5), "max_episode_steps must be"),
    (dict(n=2, max_episode_steps=np.array([5, 6])), "max_episode_steps must be"),
    (dict(n=2, threads=0), "threads must be"),
    (dict(n=2, threads=np.bool_(True)), "threads must be"),
    (dict(n=2, render_mode="human"), "render_mode must be"),
]


@pytest.mark.parametrize("options, message", BAD_CONSTRUCTION)
def test_bad_construction_is_refused(options, message):
    with pytest.raises(ValueError, match=message):
        orbilon.VectorEnv(**options)


BAD_CALLS = [
    (lambda v: v.reset(seed=-1), "seed must be"),
    (lambda v: v.reset(seed=1.5), "seed must be"),
    (lambda v: v.reset(seed="1"), "seed must be"),
    (lambda v: v.reset(seed=[1]), "seed must hold one"),
    (lambda v: v.reset(seed=[1, -2]), "seed must be"),
    (lambda v: v.reset(seed=[1, True]), "seed must be"),
    (lambda v: v.reset(options=[1]), "options must be"),
    (lambda v: v.step(np.zeros((2, 4))), r"actions must be .*shape \(2, 5\), got shape \(2, 4\)"),
    (lambda v: v.step(np.zeros(5)), r"actions must be .*got shape \(5,\)"),
    (lambda v: v.step(np.zeros((3, 5), np.float32)), r"actions must be .*got shape \(3, 5\)"),
    (lambda v: v.step([[0.5] * 5, [0.5] * 4]), "actions must be"),
    (lambda v: v.step("actions"), "actions must be"),
    (lambda v: v.step(None), "actions must be"),
    (lambda v: v.step(np.full((2, 5), np.nan, np.float32)), "row 0 column 0 holds nan"),
    (lambda v: v.step(np.array([[0.5] * 5, [0.5, 0.5, np.inf, 0.5, 0.5]])),
     "row 1 column 2 holds inf"),
    (lambda v: v.step(np.full((2, 5), 1.5, np.float32)), "actions must be finite values in"),
    (lambda v: v.step(np.full((2, 5), -0.1)), "actions must be finite values in"),
    (lambda v: v.step(np.full((2, 5), 1 + 1e-12)), "actions must be finite values in"),
    (lambda v: v.state(2), "index must be"),
    (lambda v: setattr(v, "threads", 0), "threads must be"),
]


@pytest.mark.parametrize("call, message", BAD_CALLS)
def test_bad_calls_are_refused_and_change_nothing(call, message):
    vec, twin = _fresh(), _fresh()
    vec.step(np.full((2, 5), 0.3))
    twin.step(np.full((2, 5), 0.3))
    with pytest.raises((ValueError, IndexError), match=message):
        call(vec)
    for a, b in zip(vec.step(np.full((2, 5), 0.7))[:4], twin.step(np.full((2, 5), 0.7))[:4]):
        np.testing.assert_array_equal(a, b)


def test_calls_before_reset_are_refused():
    vec = orbilon.VectorEnv(2, render_mode="rgb_array")
    for call, name in ((lambda: vec.step(np.zeros((2, 5))), "step"), (vec.render, "render"),
                       (lambda: vec.state(0), "state")):
        with pytest.raises(ValueError, match=rf"call reset\(\) before {name}"):
            call()


@pytest.mark.parametrize("render_mode", [None, "rgb_array"])
@pytest.mark.parametrize("task, threads", [("forward", 1), ("explore", 2)])
def test_passes_the_environment_checker(task, threads, render_mode):
    check_env(orbilon.VectorEnv(3, task=task, max_episode_steps=12, threads=threads,
                                render_mode=render_mode))


def test_a_call_from_another_thread_meanwhile_is_refused():
    vec = orbilon.VectorEnv(400, threads=1)
    vec.reset(seed=0)
    actions = np.full((400, 5), 0.5)
    refusals, failures = [], []
    stop = threading.Event()

    def stepping():
        try:
            while not stop.is_set():
                vec.step(actions)
        except Exception as e:  # noqa: BLE001 - reported below
            failures.append(e)

    worker = threading.Thread(target=stepping)
    worker.start()
    deadline = time.monotonic() + 60
    try:
        while not refusals and time.monotonic() < deadline:
            for call in (lambda: vec.step(actions), lambda: vec.reset(), lambda: vec.state(0),
                         lambda: vec.elapsed_steps):
                try:
                    call()
                except ValueError as e:
                    assert "in use by another thread" in str(e)
                    refusals.append(e)
    finally:
        stop.set()
        worker.join()
    assert refusals and not failures and not vec.closed
