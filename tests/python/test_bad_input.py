import math

import numpy as np
import pytest

import orbilon

NAN = float("nan")


def scene_with(outputs):
    scene = orbilon.Scene(seed=1, controller=lambda inputs: outputs)
    return lambda: scene.step(3)


def fresh_env():
    env = orbilon.Env()
    env.reset(seed=1)
    return env


def world():
    return orbilon.World(4, 3)


def load(tmp_path, text):
    path = tmp_path / "controller.txt"
    path.write_text(text)
    return lambda: orbilon.LinearController.load(str(path))


# (what goes wrong, how, words the message must contain)
CASES = [
    ("seed not an int", lambda: orbilon.Scene(seed="1"), "seed must be"),
    ("seed 0", lambda: orbilon.Scene(seed=0), "[1, 4294967295]"),
    ("seed too large", lambda: orbilon.Scene(seed=2**32), "[1, 4294967295]"),
    ("controller neither", lambda: orbilon.Scene(controller=42), "controller must be"),
    ("negative step count", lambda: orbilon.Scene(seed=1).step(-1), "n must be an int of 0 or more"),
    ("fractional step count", lambda: orbilon.Scene(seed=1).step(1.5), "n must be an int"),
    ("zero width", lambda: orbilon.World(0, 3), "width must be greater than 0"),
    ("NaN height", lambda: orbilon.World(4, NAN), "height must be a finite number"),
    ("text width", lambda: orbilon.World("4", 3), "width must be a number"),
    ("negative radius", lambda: world().add_disc(-0.1, 1, 1), "radius must be greater than 0"),
    ("disc outside", lambda: world().add_disc(0.2, 3.9, 1), "must lie inside the box"),
    ("NaN position", lambda: world().add_disc(0.2, NAN, 1), "x must be a finite number"),
    ("negative capsule radius", lambda: world().add_capsule(0.3, -0.1, 2, 2),
     "radius must be greater than 0"),
    ("negative half length", lambda: world().add_capsule(-0.3, 0.1, 2, 2),
     "half_length must be 0 or more"),
    ("capsule outside", lambda: world().add_capsule(0.5, 0.1, 0.3, 1, 0.0),
     "must lie inside the box"),
    ("agent outside", lambda: world().add_agent(0.2, 1.0, 0.0), "must lie inside the box"),
    ("controller outputs too few", scene_with([1, 0, 1, 0]), "shape (5,)"),
    ("controller output above 1", scene_with([1, 0, 1.5, 0, 1]), "values in [0, 1]"),
    ("controller output NaN", scene_with([1, 0, NAN, 0, 1]), "values in [0, 1]"),
    ("controller output text", scene_with("abcde"), "controller outputs must be an array"),
    ("controller output None", scene_with(None), "controller outputs must be an array"),
    ("unknown task", lambda: orbilon.Env(task="fly"), "task must be"),
    ("no steps", lambda: orbilon.Env(max_episode_steps=0), "max_episode_steps"),
    ("step before reset", lambda: orbilon.Env().step(np.zeros(5)), "reset()"),
    ("negative env seed", lambda: orbilon.Env().reset(seed=-1), "seed must be"),
    ("action shape", lambda: fresh_env().step(np.zeros(4)), "action must be an array of numbers of shape (5,)"),
    ("action 2-d", lambda: fresh_env().step(np.zeros((5, 1))), "got shape (5, 1)"),
    ("action text", lambda: fresh_env().step("abcde"), "action must be an array"),
    ("action mixed", lambda: fresh_env().step([0, 0, "x", 0, 0]), "action must be an array"),
    ("action NaN", lambda: fresh_env().step(np.float32([0, 0, NAN, 0, 0])), "values in [0, 1]"),
    ("action above 1", lambda: fresh_env().step([0, 0, 1.01, 0, 0]), "values in [0, 1]"),
    ("action below 0", lambda: fresh_env().step(np.float32([0, -0.1, 0, 0, 0])), "values in [0, 1]"),
    ("weights shape", lambda: orbilon.LinearController(np.zeros((5, 34)), np.zeros(5)),
     "weights must be an array of numbers of shape (5, 35)"),
    ("bias shape", lambda: orbilon.LinearController(np.zeros((5, 35)), np.zeros(4)),
     "bias must be an array of numbers of shape (5,)"),
    ("NaN weight", lambda: orbilon.LinearController(np.full((5, 35), NAN), np.zeros(5)),
     "not finite"),
    ("grab at NaN", lambda: orbilon.Scene(seed=1).grab(NAN, 1), "x must be a finite number"),
    ("grab target infinite", lambda: orbilon.Scene(seed=1).move_grab(1, math.inf), "y must be a finite number"),
    ("grab beyond single precision", lambda: orbilon.Scene(seed=1).grab(1e300, 1),
     "finite single-precision number"),
    ("batch actions shape", lambda: orbilon.SceneBatch([1, 2], controller="actions").act(
        np.zeros((3, 5))), "shape (2, 5)"),
    ("batch actions NaN", lambda: orbilon.SceneBatch([1], controller="actions").act(
        [[0, NAN, 0, 0, 0]]), "values in [0, 1]"),
    ("batch of Python controllers", lambda: orbilon.SceneBatch(
        [orbilon.Scene(controller=lambda x: x[:5])]), "cannot call Python"),
    ("batch threads", lambda: orbilon.SceneBatch([1], threads=0), "threads must be"),
]


@pytest.mark.parametrize("case, action, words", CASES, ids=[c[0] for c in CASES])
def test_bad_input_raises_a_clear_value_error(case, action, words):
    with pytest.raises(ValueError) as error:
        action()
    assert words in str(error.value)


@pytest.mark.parametrize("text, line", [
    ("", None),
    ("linear-controller\nweights 1 2 3\n", 2),
])
def test_unreadable_controller_file_names_file_and_line(tmp_path, text, line):
    with pytest.raises(ValueError) as error:
        load(tmp_path, text)()
    message = str(error.value)
    assert "controller.txt" in message
    if line is not None:
        assert f":{line}:" in message


@pytest.mark.parametrize("text, line", [
    ("box 4 3\ndisc 0.2 1 1\ndisc -0.2 2 2\n", 3),
    ("box 4 3\nagent 1 1\n", 2),
    ("box 4 3\ndisc 0.2 3.95 1\n", 2),
])
def test_unreadable_scene_file_names_file_and_line(tmp_path, text, line):
    path = tmp_path / "scene.txt"
    path.write_text(text)
    with pytest.raises(ValueError, match=rf"scene\.txt:{line}:"):
        orbilon.World.load(str(path))


def test_missing_controller_file():
    with pytest.raises(ValueError, match="no-such-file"):
        orbilon.LinearController.load("/nonexistent/no-such-file.txt")


def test_a_failed_action_changes_nothing():
    env = fresh_env()
    before = env.state()
    with pytest.raises(ValueError):
        env.step([0, 0, math.inf, 0, 0])
    after = env.state()
    for key in before:
        np.testing.assert_array_equal(before[key], after[key])
