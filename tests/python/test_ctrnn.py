import math
import pickle

import numpy as np
import pytest
from scipy.integrate import solve_ivp

import orbilon
from conftest import NETWORK_FILE, assert_states_equal, latch_world

WORLD_STEP = 0.02


def logistic(z):
    try:
        return 1.0 / (1.0 + math.exp(-z))
    except OverflowError:  # where C++'s exp gives inf
        return 0.0


class Reference:
    """The network's documented step in plain Python: every sum starts at 0.0
    and adds its terms in ascending index order; inputs are float32 widened to
    double, outputs narrowed to float32."""

    def __init__(self, numbers, selected, substeps, initial, clamp, held):
        (self.tau, self.bias, self.gain, self.sensor, self.weights,
         self.output_weights, self.output_bias) = [np.asarray(a).tolist() for a in numbers]
        self.selected, self.substeps = selected, substeps
        self.y = [0.0] * len(self.tau) if initial is None else [float(v) for v in initial]
        self.clamp, self.held = clamp, held

    def firing(self):
        return [self.clamp[j] if j in self.clamp else
                logistic(self.gain[j] * (self.y[j] + self.bias[j])) for j in range(len(self.y))]

    def __call__(self, inputs):
        n = len(self.y)
        x = [0.0 if j in self.held else float(inputs[j]) for j in self.selected]
        current = []
        for i in range(n):
            s = 0.0
            for m in range(len(x)):
                s += self.sensor[i][m] * x[m]
            current.append(s)
        h = WORLD_STEP / self.substeps
        for _ in range(self.substeps):
            f = self.firing()
            for i in range(n):
                s = 0.0
                for j in range(n):
                    s += self.weights[i][j] * f[j]
                if i not in self.clamp:
                    self.y[i] = self.y[i] + (h / self.tau[i]) * ((s + current[i]) - self.y[i])
        f = self.firing()
        out = []
        for o in range(5):
            s = 0.0
            for j in range(n):
                s += self.output_weights[o][j] * f[j]
            out.append(logistic(s + self.output_bias[o]))
        return np.array(out, dtype=np.float32)


def random_numbers(rng, n, m, substeps):
    tau = rng.uniform(WORLD_STEP / substeps, 1.0, n)
    tau[0] = WORLD_STEP / substeps  # the shortest allowed: each update reaches its target
    return (tau, rng.normal(0, 1.5, n), rng.uniform(-3, 3, n), rng.normal(0, 2, (n, m)),
            rng.normal(0, 3, (n, n)), rng.normal(0, 2, (5, n)), rng.normal(0, 1, 5))


EYES = list(range(14))
# (neurons, inputs argument, the inputs it selects, substeps, clamp, lesion)
NETWORKS = [
    (1, None, list(range(35)), 1, {}, ()),
    (1, [30], [30], 3, {}, ()),
    (2, "eyes", EYES, 1, {}, ()),
    (3, "axis,eyes", EYES + [30], 3, {1: 0.25}, ()),
    (5, [33, 2, "left-touch"], [2] + list(range(22, 30)) + [33], 1, {0: 0.0, 4: 1.0}, ()),
    (7, None, list(range(35)), 3, {}, (3, 12, 30)),
    (10, "push,touch", list(range(14, 30)) + [31, 32, 33, 34], 1, {6: 0.7}, (14, 31)),
]


@pytest.mark.parametrize("case", range(len(NETWORKS)))
def test_the_network_computes_the_documented_equations_to_the_bit(case):
    n, inputs, selected, substeps, clamp, held = NETWORKS[case]
    rng = np.random.default_rng(100 + case)
    numbers = random_numbers(rng, n, len(selected), substeps)
    initial = None if case % 2 == 0 else rng.normal(0, 1, n)
    c = orbilon.CtrnnController(*numbers, inputs=inputs, substeps=substeps, initial_state=initial,
                                lesion=list(held) or None, clamp=clamp or None)
    assert c.inputs == tuple(selected) and c.neurons == n and c.substeps == substeps
    for got, given in zip((c.tau, c.bias, c.gain, c.sensor_weights, c.weights, c.output_weights,
                           c.output_bias), numbers):
        np.testing.assert_array_equal(got, given, strict=True)
    reference = Reference(numbers, selected, substeps, initial, clamp, set(held))
    assert c.state.tolist() == reference.y and c.firing.tolist() == reference.firing()
    for step in range(300):
        inputs = rng.random(35, dtype=np.float32)
        inputs[30] *= np.float32(1.4)  # the axis input exceeds 1 when the spring stretches
        expected = reference(inputs)
        np.testing.assert_array_equal(c(inputs), expected, err_msg=f"step {step}", strict=True)
        assert c.state.tolist() == reference.y, f"step {step}"
        assert c.firing.tolist() == reference.firing(), f"step {step}"
    for j, value in clamp.items():
        assert c.firing[j] == value
    c.reset()
    np.testing.assert_array_equal(c.state, c.initial_state)
    assert not np.all(c.initial_state == reference.y)  # the network did move


def upward_crossings(times, values, level):
    i = np.nonzero((values[:-1] < level) & (values[1:] >= level))[0]
    return times[i] + (level - values[i]) / (values[i + 1] - values[i]) * (times[i + 1] - times[i])


# Beer's two-neuron oscillator, its weights written to neuron i from neuron j.
OSCILLATOR_WEIGHTS = np.array([[4.5, 1.0], [-1.0, 4.5]])
OSCILLATOR_BIAS = np.array([-2.75, -1.75])


def oscillator(initial_state):
    return orbilon.CtrnnController([1.0, 1.0], OSCILLATOR_BIAS, [1.0, 1.0], np.zeros((2, 1)),
                                   OSCILLATOR_WEIGHTS, np.zeros((5, 2)), np.zeros(5), inputs="axis",
                                   initial_state=initial_state)


def euler_cycle(initial_state, seconds=400.0, transient=150.0):
    """Period, lowest and highest y_0 of the network's cycle after the transient."""
    c = oscillator(initial_state)
    steps = int(seconds / WORLD_STEP)
    y = np.empty(steps)
    for k in range(steps):
        c(np.zeros(35, np.float32))
        y[k] = c.state[0]
    times = np.arange(1, steps + 1) * WORLD_STEP
    late = times > transient
    low, high = y[late].min(), y[late].max()
    periods = np.diff(upward_crossings(times[late], y[late], (low + high) / 2))
    return periods, low, high


def test_two_neurons_oscillate_on_a_stable_limit_cycle_with_the_period_of_the_equations():
    def rhs(t, y):
        f = 1.0 / (1.0 + np.exp(-(y + OSCILLATOR_BIAS)))
        return OSCILLATOR_WEIGHTS @ f - y  # tau 1 s

    solution = solve_ivp(rhs, (0.0, 400.0), [0.0, 0.0], method="DOP853", rtol=1e-11, atol=1e-12,
                         dense_output=True)
    times = np.arange(150.0, 400.0, 0.001)
    y = solution.sol(times)[0]
    exact = np.diff(upward_crossings(times, y, (y.min() + y.max()) / 2))
    assert y.max() - y.min() > 2.0 and exact.std() < 1e-6 * exact.mean()

    periods, low, high = euler_cycle([0.0, 0.0])
    assert len(periods) >= 6
    assert periods.std() < 1e-4 * periods.mean()  # settled: every cycle alike
    assert abs(periods.mean() - exact.mean()) < 0.02 * exact.mean()
    assert abs(low - y.min()) < 0.02 * (y.max() - y.min())
    assert abs(high - y.max()) < 0.02 * (y.max() - y.min())
    # Started elsewhere, inside and outside the cycle, it lands on the same one.
    for start in ([2.5, 2.0], [8.0, -4.0]):
        other, other_low, other_high = euler_cycle(start)
        assert abs(other.mean() - periods.mean()) < 1e-4 * periods.mean()
        assert abs(other_low - low) < 1e-3 and abs(other_high - high) < 1e-3


def test_a_network_without_weights_holds_its_bias_state():
    rng = np.random.default_rng(3)
    n = 4
    bias, gain = rng.normal(0, 2, n), rng.uniform(0.5, 3, n)
    c = orbilon.CtrnnController(np.full(n, 0.3), bias, gain, np.zeros((n, 35)), np.zeros((n, n)),
                                rng.normal(0, 2, (5, n)), rng.normal(0, 1, 5))
    held = [logistic(g * (0.0 + b)) for g, b in zip(gain, bias)]
    first = c(rng.random(35, dtype=np.float32))
    for _ in range(500):
        np.testing.assert_array_equal(c(rng.random(35, dtype=np.float32)), first)
        assert c.state.tolist() == [0.0] * n and c.firing.tolist() == held


def test_a_latch_remembers_what_the_agent_saw():
    world, show, hide = latch_world()
    world.step(50)
    assert world.state()["agent_outputs"][0, 0] < 0.01  # nothing seen yet
    show()
    world.step(200)
    assert world.state()["agent_sensed"][0, :14].max() > 0.5
    hide()
    world.step(300)
    world.release()
    for _ in range(10):
        world.step(100)
        state = world.state()
        assert state["agent_sensed"][0, :14].max() == 0.0  # out of sight...
        assert state["agent_outputs"][0, 0] > 0.99  # ...and still remembered
        assert world.neurons()["firing"][0] > 0.99
    np.testing.assert_array_equal(state["agent_position"], [[3.0, 1.0]])  # the drives cancel out

    unseen, _, _ = latch_world()
    unseen.step(1050)
    assert unseen.state()["agent_outputs"][0, 0] < 0.01


# ---- genomes, files, copies ----

# (architecture, number of inputs it selects, parameter count as documented:
# tau, bias, gain, sensor rows, neuron rows, output rows, output biases; a
# symmetric network only the first half's, output rows 0, 1 and half of 4,
# and output biases 0, 1 and 4)
ARCHITECTURES = [
    (dict(neurons=1), 35, 3 + 35 + 1 + 5 + 5),
    (dict(neurons=3, inputs="eyes,axis", substeps=4, initial_state=[0.5, -1.0, 2.0]), 15,
     9 + 3 * 15 + 9 + 15 + 5),
    (dict(neurons=4, symmetric=True), 35, 6 + 2 * 35 + 2 * 4 + 2 * 4 + 2 + 3),
    (dict(neurons=6, inputs="touch,push", symmetric=True, initial_state=[1, 2, 3, 1, 2, 3]), 20,
     9 + 3 * 20 + 3 * 6 + 2 * 6 + 3 + 3),
]


def resting(n, m, **architecture):
    """A network of n neurons reading m inputs, tau 1 and every other number 0."""
    return orbilon.CtrnnController(np.ones(n), np.zeros(n), np.zeros(n), np.zeros((n, m)),
                                   np.zeros((n, n)), np.zeros((5, n)), np.zeros(5), **architecture)


def random_genome(rng, c):
    lower, _ = c.parameter_bounds
    v = rng.normal(0, 2, c.parameter_count)
    return np.where(np.isfinite(lower), lower + rng.uniform(0, 1, v.size), v)


@pytest.mark.parametrize("architecture, inputs, count", ARCHITECTURES,
                         ids=[f"{a[0]['neurons']}-neurons" for a in ARCHITECTURES])
def test_genome_round_trips_exactly(architecture, inputs, count):
    rng = np.random.default_rng(architecture["neurons"])
    blank = resting(architecture["neurons"], inputs, **{k: v for k, v in architecture.items()
                                                        if k != "neurons"})
    assert blank.kind == "ctrnn-controller" and blank.parameter_count == count
    names, (lower, upper) = blank.parameter_names, blank.parameter_bounds
    assert len(names) == count == len(lower) == len(upper) and len(set(names)) == count
    free = architecture["neurons"] // (2 if architecture.get("symmetric") else 1)
    assert names[:free] == [f"tau[{i}]" for i in range(free)]
    np.testing.assert_array_equal(lower[:free], blank.euler_step)
    assert np.all(lower[free:] == -np.inf) and np.all(upper == np.inf)

    v = random_genome(rng, blank)
    c = orbilon.CtrnnController.from_parameters(v, **architecture, lesion="axis")
    np.testing.assert_array_equal(c.parameters, v, strict=True)
    w = random_genome(rng, blank)
    d = c.with_parameters(w)
    np.testing.assert_array_equal(d.parameters, w, strict=True)
    assert d.lesion == c.lesion == {"inputs": (30,), "clamp": {}}
    assert (d.inputs, d.substeps, d.symmetric) == (c.inputs, c.substeps, c.symmetric) == \
        (blank.inputs, blank.substeps, blank.symmetric)
    np.testing.assert_array_equal(d.initial_state, blank.initial_state)
    # The full arrays give the same network back.
    again = orbilon.CtrnnController(c.tau, c.bias, c.gain, c.sensor_weights, c.weights,
                                    c.output_weights, c.output_bias, inputs=list(c.inputs),
                                    substeps=c.substeps, symmetric=c.symmetric,
                                    initial_state=c.initial_state)
    np.testing.assert_array_equal(again.parameters, v, strict=True)


def test_linear_genome_round_trips_exactly():
    v = np.random.default_rng(4).normal(0, 3, 180)
    c = orbilon.LinearController.from_parameters(v, lesion="eyes")
    assert c.kind == "linear-controller" and c.parameter_count == 180
    np.testing.assert_array_equal(c.parameters, v, strict=True)
    np.testing.assert_array_equal(c.weights, v[:175].reshape(5, 35))
    np.testing.assert_array_equal(c.bias, v[175:])
    assert c.parameter_names[36] == "weight[1][1]" and len(set(c.parameter_names)) == 180
    lower, upper = c.parameter_bounds
    assert np.all(lower == -np.inf) and np.all(upper == np.inf)
    d = c.with_parameters(v[::-1])
    np.testing.assert_array_equal(d.parameters, v[::-1], strict=True)
    assert d.lesion == c.lesion and d.lesion["inputs"] == tuple(range(14))


MIRRORED_INPUT = [13 - j for j in range(14)] + [43 - j for j in range(14, 30)] + [30, 33, 34, 31, 32]
MIRRORED_OUTPUT = [2, 3, 0, 1, 4]


def test_a_symmetric_network_answers_mirrored_inputs_with_mirrored_outputs():
    rng = np.random.default_rng(8)
    n = 6
    c = orbilon.CtrnnController.from_parameters(
        random_genome(rng, resting(n, 35, symmetric=True)), n, symmetric=True)
    twin = pickle.loads(pickle.dumps(c))
    for _ in range(100):
        inputs = rng.random(35, dtype=np.float32)
        out, mirrored = c(inputs), twin(inputs[MIRRORED_INPUT])
        np.testing.assert_allclose(mirrored[MIRRORED_OUTPUT], out, rtol=0, atol=1e-6)
        np.testing.assert_allclose(np.roll(twin.state, n // 2), c.state, rtol=0, atol=1e-9)
    assert np.ptp(c.state) > 0.1  # not a trivial network


def networks():
    rng = np.random.default_rng(21)
    ctrnn = orbilon.CtrnnController.from_parameters(
        random_genome(rng, resting(3, 15, inputs="eyes,axis", substeps=2)), 3, inputs="eyes,axis",
        substeps=2, initial_state=[0.1, 0.2, -0.3], lesion="axis", clamp={1: 0.4})
    linear = orbilon.LinearController(rng.normal(0, 0.5, (5, 35)), rng.uniform(0, 1, 5),
                                      lesion=[3, "left-push"])
    return [ctrnn, linear, orbilon.load_controller(NETWORK_FILE)]


def same_runs(a, b, steps=200):
    rng = np.random.default_rng(5)
    for _ in range(steps):
        inputs = rng.random(35, dtype=np.float32)
        np.testing.assert_array_equal(a(inputs), b(inputs), strict=True)
    if hasattr(a, "state"):
        np.testing.assert_array_equal(a.state, b.state, strict=True)


@pytest.mark.parametrize("index", range(3), ids=["ctrnn", "linear", "ctrnn-file"])
def test_save_load_and_pickle_give_the_same_controller(index, tmp_path):
    c = networks()[index]
    path = tmp_path / "c.txt"
    c.save(path)
    kind = type(c)
    for copy in (kind.load(path), orbilon.load_controller(str(path)), pickle.loads(pickle.dumps(c))):
        assert type(copy) is kind
        np.testing.assert_array_equal(copy.parameters, c.parameters, strict=True)
        if kind is orbilon.CtrnnController:
            assert (copy.inputs, copy.substeps, copy.symmetric) == (c.inputs, c.substeps, c.symmetric)
            np.testing.assert_array_equal(copy.initial_state, c.initial_state, strict=True)
    # A file holds no lesion; a pickle does.
    restored = pickle.loads(pickle.dumps(c))
    assert restored.lesion == c.lesion
    same_runs(restored, networks()[index])
    same_runs(kind.load(path).with_lesion(**lesion_arguments(c)), networks()[index])


def lesion_arguments(c):
    return {"lesion": list(c.lesion["inputs"]) or None, "clamp": c.lesion["clamp"] or None}


# ---- the network in the world ----

def test_a_network_runs_alike_in_python_the_headless_program_and_batches(headless_run):
    c = orbilon.load_controller(NETWORK_FILE)
    c(np.ones(35, np.float32))  # a scene starts from the initial state whatever c went through
    scene = orbilon.Scene(4, controller=c)
    scene.step(3000)
    state = scene.state()
    assert np.hypot(*(state["agent_position"][0] - [2.5, 1.5])) > 0.3  # it went somewhere
    # The network through Python, step by step, from the agent's inputs.
    python = orbilon.Scene(4, controller=pickle.loads(pickle.dumps(c)).__call__)
    python.step(3000)
    assert_states_equal(python.state(), state)
    result = headless_run(3000, 4, controller=NETWORK_FILE)
    assert result["pose"] == (state["agent_position"][0, 0], state["agent_position"][0, 1],
                              state["agent_angle"][0])
    assert result["neurons"] == scene.neurons()["state"].tolist()
    for threads in (1, 2):
        batch = orbilon.SceneBatch([4, 4, 4], controller=c, threads=threads)
        batch.step(3000)
        for i in range(3):
            assert_states_equal(batch.state(i), state)
    worlds = [orbilon.Scene(4, controller=c), orbilon.Scene(4, controller=c)]
    orbilon.SceneBatch(worlds, threads=2).step(3000)
    for w in worlds:
        assert_states_equal(w.state(), state)
        np.testing.assert_array_equal(w.neurons()["state"], scene.neurons()["state"])


def test_a_snapshot_holds_the_neurons_states():
    c = orbilon.load_controller(NETWORK_FILE)
    scene = orbilon.Scene(6, controller=c)
    scene.step(700)
    snap = scene.snapshot()
    neurons = scene.neurons()
    scene.step(1500)
    expected, expected_neurons = scene.state(), scene.neurons()
    assert not np.array_equal(expected_neurons["state"], neurons["state"])
    for target in (scene, orbilon.Scene(6, controller=c)):
        if target is not scene:
            target.step(100)
        target.restore(pickle.loads(pickle.dumps(snap)))
        for key in ("state", "firing"):
            np.testing.assert_array_equal(target.neurons()[key], neurons[key], strict=True)
        target.step(1500)
        assert_states_equal(target.state(), expected)
        np.testing.assert_array_equal(target.neurons()["state"], expected_neurons["state"])
    assert orbilon.Scene(6).neurons() is None  # the random walk has none


@pytest.mark.parametrize("task", ["forward", "explore", "callable"])
def test_a_rollout_runs_the_network_from_its_initial_state(task):
    c = networks()[0]
    reward = (lambda env, obs, action: float(obs[3] + action[0])) if task == "callable" else task
    env = orbilon.Env(task=reward, max_episode_steps=300)
    c(np.ones(35, np.float32))
    native = env.rollout(c, seed=3)
    assert native == env.rollout(c, seed=3)  # each episode from the initial state
    assert c.state.tolist() != c.initial_state.tolist()  # the caller's network was not used
    mine = pickle.loads(pickle.dumps(c))
    obs, _ = env.reset(seed=3)
    total, truncated = 0.0, False
    while not truncated:
        obs, r, _, truncated, _ = env.step(mine(obs))
        total += r
    assert total == native and total != 0.0
