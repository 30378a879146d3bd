import numpy as np
import pytest

import orbilon
from conftest import assert_states_equal


@pytest.mark.parametrize("threads", [1, 2, 3, 8])
def test_batch_equals_single_scenes_seed_by_seed(threads):
    seeds = [1, 2, 3, 77, 1000]
    batch = orbilon.SceneBatch(seeds, threads=threads)
    assert len(batch) == 5 and batch.threads == threads
    for n in (699, 0, 1, 300):
        batch.step(n)
    for i, seed in enumerate(seeds):
        scene = orbilon.Scene(seed=seed)
        scene.step(1000)
        assert_states_equal(batch.state(i), scene.state())
    np.testing.assert_array_equal(batch.observations()[3], batch.state(3)["agent_inputs"][0])


@pytest.mark.parametrize("threads", [1, 2])
def test_batch_of_actions_equals_env_steps(threads):
    rng = np.random.default_rng(4)
    batch = orbilon.SceneBatch(range(1, 5), controller="actions", threads=threads)
    envs = [orbilon.Env(randomize_start=False) for _ in range(4)]
    for env in envs:
        env.reset()
    for _ in range(50):
        actions = rng.uniform(0, 1, (4, 5)).astype(np.float32)
        obs = batch.act(actions)
        assert obs.shape == (4, 35) and obs.dtype == np.float32
        for i, env in enumerate(envs):
            np.testing.assert_array_equal(obs[i], env.step(actions[i])[0])
    for i, env in enumerate(envs):
        assert_states_equal(batch.state(i), env.state())


def test_batch_of_worlds_steps_them_in_place():
    worlds = []
    for x in (1.0, 2.0, 3.0):
        w = orbilon.World(5, 5)
        w.add_disc(0.2, 4.0, 4.0)
        w.add_agent(x, 1.0, 0.5, seed=int(x * 10))
        worlds.append(w)
    single = orbilon.World(5, 5)
    single.add_disc(0.2, 4.0, 4.0)
    single.add_agent(2.0, 1.0, 0.5, seed=20)
    batch = orbilon.SceneBatch(worlds, threads=2)
    del worlds
    batch.step(200)
    single.step(200)
    assert_states_equal(batch.state(1), single.state())
