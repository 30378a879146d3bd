import numpy as np
import pytest

import orbilon
from conftest import assert_states_equal


def random_linear(seed):
    rng = np.random.default_rng(seed)
    return rng.normal(0, 0.6, (5, 35)), rng.uniform(0, 1, 5)


def python_linear(weights, bias):
    """The same outputs as LinearController, computed in Python: each output
    summed in double, input by input, then the bias, clamped to [0, 1]."""
    def f(inputs):
        out = np.empty(5, np.float32)
        for i in range(5):
            s = 0.0
            for j in range(35):
                s += float(weights[i, j]) * float(inputs[j])
            s += float(bias[i])
            out[i] = 0.0 if not s > 0.0 else min(s, 1.0)
        return out
    return f


def test_linear_controller_holds_its_numbers_and_clamps():
    weights, bias = random_linear(1)
    c = orbilon.LinearController(weights, bias)
    np.testing.assert_array_equal(c.weights, weights)
    np.testing.assert_array_equal(c.bias, bias)
    assert c.weights.shape == (5, 35) and c.bias.shape == (5,)
    inputs = np.linspace(0, 1, 35, dtype=np.float32)
    out = c(inputs)
    assert out.dtype == np.float32 and out.shape == (5,)
    np.testing.assert_array_equal(out, python_linear(weights, bias)(inputs))
    big = orbilon.LinearController(np.zeros((5, 35)), [-3, 0.25, 7, 0, 1])
    np.testing.assert_array_equal(big(np.ones(35)), np.float32([0, 0.25, 1, 0, 1]))


def test_linear_controller_equals_a_python_function_in_the_scene():
    weights, bias = random_linear(2)
    native = orbilon.Scene(controller=orbilon.LinearController(weights, bias))
    python = orbilon.Scene(controller=python_linear(weights, bias))
    for _ in range(4):
        native.step(100)
        python.step(100)
        assert_states_equal(native.state(), python.state())
    assert native.state()["agent_position"][0, 1] != 1.5  # it moved


def test_save_and_load_reproduce_the_controller(tmp_path):
    weights, bias = random_linear(3)
    c = orbilon.LinearController(weights, bias)
    path = tmp_path / "controller.txt"
    c.save(str(path))
    back = orbilon.LinearController.load(str(path))
    np.testing.assert_array_equal(back.weights, weights)
    np.testing.assert_array_equal(back.bias, bias)


def test_linear_controller_pickles():
    import pickle
    weights, bias = random_linear(4)
    c = pickle.loads(pickle.dumps(orbilon.LinearController(weights, bias)))
    np.testing.assert_array_equal(c.weights, weights)


@pytest.mark.parametrize("task", ["forward", "explore"])
def test_rollout_of_a_linear_controller_equals_its_step_loop(task):
    weights, bias = random_linear(5)
    controller = orbilon.LinearController(weights, bias)
    env = orbilon.Env(task=task, max_episode_steps=400)
    native = env.rollout(controller, seed=8)
    obs, _ = env.reset(seed=8)
    total, truncated = 0.0, False
    as_python = python_linear(weights, bias)
    while not truncated:
        action = as_python(obs)
        np.testing.assert_array_equal(action, controller(obs))
        obs, reward, _, truncated, _ = env.step(action)
        total += reward
    assert total == native
    assert env.rollout(controller, seed=8) == native
