import math

import numpy as np
import pytest

import orbilon
from conftest import FORWARD_FILE, NETWORK_FILE, assert_states_equal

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



def network(n=3, m=35, **changed):
    arrays = dict(tau=np.ones(n), bias=np.zeros(n), gain=np.ones(n), sensor_weights=np.zeros((n, m)),
                  weights=np.zeros((n, n)), output_weights=np.zeros((5, n)), output_bias=np.zeros(5))
    arrays.update(changed)
    return lambda: orbilon.CtrnnController(**arrays)


def ten():
    return orbilon.load_controller(NETWORK_FILE)


def linear():
    return orbilon.LinearController(np.zeros((5, 35)), np.full(5, 0.5))


def with_nan(values, at):
    values = np.array(values)
    values[at] = NAN
    return values


CASES += [
    ("network bias size", network(bias=np.zeros(2)), "bias must be an array of numbers of shape (3,)"),
    ("network sensor columns", network(m=35, inputs="right-eye"),
     "sensor_weights must be an array of numbers of shape (3, 7), got shape (3, 35)"),
    ("network weights not square", network(weights=np.zeros((3, 2))), "shape (3, 3)"),
    ("network output rows", network(output_weights=np.zeros((4, 3))), "shape (5, 3)"),
    ("network without neurons", network(tau=[]), "tau must hold one number per neuron"),
    ("network too large", network(n=65), "1 to 64"),
    ("network tau 2-d", network(tau=np.ones((3, 1))), "tau must be a one-dimensional array"),
    ("network NaN weight", network(weights=with_nan(np.zeros((3, 3)), (1, 2))), "weight 5 is not finite"),
    ("network infinite tau", network(tau=[1, math.inf, 1]), "tau 1 is not finite"),
    ("network tau 0", network(tau=[1, 0, 1]), "tau 1 is 0, below the Euler step 0.02"),
    ("network tau negative", network(tau=[1, 1, -1]), "tau 2 is -1, below the Euler step"),
    ("network tau below the Euler step", network(tau=[1, 0.015, 1]), "below the Euler step 0.02"),
    ("network tau below a substep", network(tau=[1, 0.009, 1], substeps=2), "below the Euler step 0.01"),
    ("network NaN initial state", network(initial_state=[0, NAN, 1]), "initial state 1 is not finite"),
    ("network initial state size", network(initial_state=[0, 1]), "initial_state must be an array"),
    ("no substeps", network(substeps=0), "substeps must be an int from 1 to 1000"),
    ("too many substeps", network(substeps=1001), "substeps must be an int from 1 to 1000"),
    ("fractional substeps", network(substeps=1.5), "substeps must be an int"),
    ("unknown network input", network(inputs="eyes,nose"), "unknown input 'nose'"),
    ("network input out of range", network(m=1, inputs=[35]), "input 35 is out of range"),
    ("network input negative", network(m=1, inputs=[-1]), "input -1 is out of range"),
    ("network input twice", network(m=14, inputs=["eyes", 3]), "input 3 is named twice"),
    ("network inputs of another type", network(inputs=3.5), "inputs must be None, a string"),
    ("symmetric and odd", network(symmetric=True), "needs an even number of neurons"),
    ("symmetric numbers that are not", network(n=2, bias=[0, 1], symmetric=True), "not mirror-symmetric"),
    ("symmetric on one side", network(n=2, m=7, inputs="right-eye", symmetric=True), "must read both sides"),
    ("genome too short", lambda: orbilon.CtrnnController.from_parameters(np.zeros(10), 2),
     "expected 95 parameters, got 10"),
    ("genome without neurons", lambda: orbilon.CtrnnController.from_parameters(np.zeros(10), 0),
     "neurons must be an int from 1 to 64"),
    ("genome of the wrong size", lambda: ten().with_parameters(np.zeros(3)), "shape (535,)"),
    ("genome below a bound", lambda: ten().with_parameters(np.zeros(535)),
     "parameter 0 (tau[0]) is 0, below its lower bound 0.02"),
    ("genome NaN", lambda: ten().with_parameters(with_nan(ten().parameters, 20)),
     "parameter 20 (gain[0]) is not finite"),
    ("linear genome size", lambda: orbilon.LinearController.from_parameters(np.zeros(179)), "shape (180,)"),
    ("network inputs shape", lambda: ten()(np.zeros(34)), "inputs must be an array of numbers of shape (35,)"),
    ("network inputs NaN", lambda: ten()(np.full(35, NAN)), "inputs must be finite"),
    ("linear inputs infinite", lambda: linear()(np.full(35, math.inf)), "inputs must be finite"),
    ("unknown lesion", lambda: orbilon.Scene(1, ten(), lesion="eyes,nose"), "unknown input 'nose'"),
    ("lesion index out of range", lambda: orbilon.Scene(1, ten(), lesion=[35]), "input 35 is out of range"),
    ("lesion index negative", lambda: orbilon.Scene(1, ten(), lesion=[-2]), "input -2 is out of range"),
    ("lesion repeated", lambda: orbilon.Scene(1, ten(), lesion="eyes,3"), "input 3 is named twice"),
    ("lesion of another type", lambda: orbilon.Scene(1, ten(), lesion=3.5), "lesion must be None"),
    ("clamp out of range", lambda: orbilon.Scene(1, ten(), clamp=[10]),
     "neuron 10 is out of range: the network has 10 neurons"),
    ("clamp negative", lambda: orbilon.Scene(1, ten(), clamp=[-1]), "neuron -1 is out of range"),
    ("clamp repeated", lambda: orbilon.Scene(1, ten(), clamp="3,3"), "neuron 3 is clamped twice"),
    ("clamp repeated in a list", lambda: orbilon.Scene(1, ten(), clamp=[3, 3]), "neuron 3 is clamped twice"),
    ("clamp above 1", lambda: orbilon.Scene(1, ten(), clamp={3: 1.5}), "must be in [0, 1], got 1.5"),
    ("clamp firing text", lambda: orbilon.Scene(1, ten(), clamp="3=x"), "must be a number in [0, 1]"),
    ("clamp of another type", lambda: orbilon.Scene(1, ten(), clamp=3), "clamp must be None"),
    ("clamp on a linear controller", lambda: orbilon.Scene(1, linear(), clamp=[0]), "no neurons to clamp"),
    ("clamp on the random walk", lambda: orbilon.Scene(1, clamp="0"), "no neurons to clamp"),
    ("clamp on a Python controller", lambda: orbilon.Scene(1, lambda x: x[:5], clamp=[0]),
     "no neurons to clamp"),
    ("clamp on a linear controller mid-run", lambda: orbilon.Scene(1, linear()).set_lesion(clamp="1"),
     "no neurons to clamp"),
    ("clamp in a copy", lambda: ten().with_lesion("eyes", clamp={11: 0}), "neuron 11 is out of range"),
    ("clamp in a rollout", lambda: orbilon.Env().rollout(ten(), seed=1, clamp=[10]),
     "neuron 10 is out of range"),
    ("clamp in a Python rollout", lambda: orbilon.Env().rollout(lambda o: o[:5], seed=1, clamp=[1]),
     "no neurons to clamp"),
    ("lesion in a batch of worlds", lambda: orbilon.SceneBatch([orbilon.Scene(1, ten())], lesion="eyes"),
     "keeps their own lesions"),
    ("ctrnn file as linear", lambda: orbilon.LinearController.load(NETWORK_FILE),
     "ctrnn-10.txt:3: is a ctrnn-controller file; only a linear controller is accepted here"),
    ("linear file as ctrnn", lambda: orbilon.CtrnnController.load(FORWARD_FILE),
     "forward.txt:2: the first line must be 'ctrnn-controller'"),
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


NETWORK_LINES = ["ctrnn-controller", "neurons 2", "inputs axis", "tau 1 1", "bias 0 0", "gain 1 1",
                 "sensor-row 0", "sensor-row 0", "neuron-row 0 0", "neuron-row 0 0"] + \
    ["output-row 0 0"] * 5 + ["output-bias 0 0 0 0 0"]


def network_file(changes):
    lines = list(NETWORK_LINES)
    for line, text in changes.items():
        lines[line - 1] = text
    return "\n".join(lines) + "\n"


@pytest.mark.parametrize("changes, line, words", [
    ({4: "tau 1 x"}, 4, "tau number 1 must be a finite number, not 'x'"),
    ({4: "tau 1 0.01"}, 4, "below the Euler step"),
    ({3: "inputs nose"}, 3, "unknown input 'nose'"),
    ({9: "neuron-row 0"}, 9, "'neuron-row' takes 2 numbers"),
    ({7: "sensor-weights 0"}, 7, "unknown item 'sensor-weights'"),
    ({8: "# no second sensor row"}, None, "'sensor-row' lines, needs 2"),
], ids=["bad number", "tau below the step", "unknown input", "short row", "unknown item", "missing row"])
@pytest.mark.parametrize("loader", [orbilon.CtrnnController.load, orbilon.load_controller],
                         ids=["CtrnnController.load", "load_controller"])
def test_unreadable_network_file_names_file_and_line(tmp_path, loader, changes, line, words):
    path = tmp_path / "network.txt"
    path.write_text(network_file(changes))
    with pytest.raises(ValueError) as error:
        loader(str(path))
    message = str(error.value)
    assert message.startswith(f"{path}:{line}:" if line else f"{path}: ") and words in message


def test_the_network_file_of_these_tests_reads(tmp_path):
    path = tmp_path / "network.txt"
    path.write_text(network_file({}))
    assert orbilon.load_controller(path).neurons == 2


def test_a_refused_lesion_leaves_everything_as_it_was():
    c = orbilon.load_controller(NETWORK_FILE).with_lesion("eyes", clamp={2: 0.5})
    world = orbilon.World(6, 4)
    world.add_agent(2, 2, controller=c)
    before = world.state()
    for bad in (dict(clamp=[10]), dict(lesion="nose"), dict(lesion="touch", clamp=[3, 3])):
        with pytest.raises(ValueError):
            world.add_agent(4, 2, controller=c, **bad)
        with pytest.raises(ValueError):
            world.set_lesion(agent=0, **bad)
        with pytest.raises(ValueError):
            c.with_lesion(**bad)
    assert world.agent_count == 1 and world.body_names == ["agent 0 left disc", "agent 0 right disc"]
    assert world.lesion() == c.lesion == {"inputs": tuple(range(14)), "clamp": {2: 0.5}}
    assert world.neurons()["firing"][2] == 0.5
    assert_states_equal(world.state(), before)

    env = orbilon.Env(max_episode_steps=50)
    expected = env.rollout(c, seed=5)
    env.reset(seed=9)
    state = env.state()
    with pytest.raises(ValueError):
        env.rollout(c, seed=5, clamp=[10])
    assert_states_equal(env.state(), state)  # not even reset
    assert env.rollout(c, seed=5) == expected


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
