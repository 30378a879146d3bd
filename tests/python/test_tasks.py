import math
import os

import numpy as np
import pytest

import orbilon
from conftest import FORWARD, FORWARD_FILE, REPOSITORY, assert_states_equal

PROGRAM_SCENE = os.path.join(REPOSITORY, "scenes", "orbilon.txt")
STILL = np.array([0.5, 0.5, 0.5, 0.5, 0.75], dtype=np.float32)


def length(x, y):
    return math.hypot(x, y)


def segment_distance(p, a, b):
    ab = (b[0] - a[0], b[1] - a[1])
    len2 = ab[0] * ab[0] + ab[1] * ab[1]
    t = ((p[0] - a[0]) * ab[0] + (p[1] - a[1]) * ab[1]) / len2 if len2 > 0 else 0.0
    t = min(max(t, 0.0), 1.0)
    return length(p[0] - (a[0] + ab[0] * t), p[1] - (a[1] + ab[1] * t))


class PythonDiscriminate:
    """The built-in "discriminate" task as its documentation states it,
    through the task-object interface: env.state() rows 0 and 1 are the
    agent's discs, row 2 the object."""

    brings_scene = True
    TURN = 15 * math.pi / 180

    def start(self, rng, scene):
        delta = (2.0 * rng.uniform() - 1.0) * self.TURN
        x = 3.0 + 2.0 * rng.uniform()
        y = 1.0 + 2.0 * rng.uniform()
        self.disc = rng.uniform() < 0.5
        axis = math.pi * rng.uniform()
        item = f"disc 0.2 {x!r} {y!r}" if self.disc else f"capsule 0.2 0.1 {x!r} {y!r} {axis!r}"
        return f"box 6 4\nagent 1 2 {delta - math.pi / 2!r}\n{item}\n"

    def gap(self, env):
        state = env.state()
        centre, angle = state["position"][2], state["angle"][2]
        gaps = []
        for disc in state["position"][:2]:
            if self.disc:
                gaps.append(length(*(disc - centre)) - 0.2 - 0.1)
            else:
                half = np.array([math.cos(angle) * 0.2, math.sin(angle) * 0.2])
                gaps.append(segment_distance(disc, centre + half, centre - half) - 0.1 - 0.1)
        return min(gaps)

    def reset(self, env):
        self.steps = 0
        self.decided = self.success = False
        self.first_gap = self.least_gap = self.gap(env)

    def reward(self, env, observation, action):
        self.steps += 1
        self.least_gap = min(self.least_gap, self.gap(env))
        if any(sorted(pair)[0] in (0, 1) and sorted(pair)[1] == 2 for pair in env.contacts().tolist()):
            self.decided, self.success = True, self.disc
        elif self.steps >= 500:
            self.decided, self.success = True, not self.disc
        if not self.decided:
            return 0.0
        if self.success:
            return 1.0
        if not self.disc:
            return 0.0
        return 0.5 * (1.0 - max(0.0, self.least_gap) / self.first_gap)

    def terminated(self, env):
        return self.decided

    def info(self, env):
        return {"success": self.success, "object": "disc" if self.disc else "capsule"}


class PythonForward:
    """The built-in "forward" task: the midpoint's advance along the heading
    it had before the step. No start method: the built-in start."""

    def pose(self, env):
        state = env.state()
        self.midpoint = state["agent_position"][0].copy()
        self.heading = (-math.sin(state["agent_angle"][0]), math.cos(state["agent_angle"][0]))

    def reset(self, env):
        self.pose(env)

    def reward(self, env, observation, action):
        before, (hx, hy) = self.midpoint, self.heading
        self.pose(env)
        return (self.midpoint[0] - before[0]) * hx + (self.midpoint[1] - before[1]) * hy


def steering():
    """Turns towards whatever it sees, disc or capsule alike."""
    weights = np.zeros((5, 35))
    weights[0, [4, 5, 6, 11, 12, 13]] = 0.5   # the right drive, by what is seen on the left
    weights[2, [0, 1, 2, 7, 8, 9]] = 0.5      # the left drive, by what is seen on the right
    return orbilon.LinearController(weights, [0.4, 0.0, 0.4, 0.0, 0.75])


def test_a_python_task_equals_the_built_in_discriminate():
    built_in, python = orbilon.Env(task="discriminate"), orbilon.Env(task=PythonDiscriminate())
    outcomes = set()
    for controller in (orbilon.load_controller(FORWARD_FILE), steering()):
        for seed in range(20):
            expected = built_in.rollout(controller, seed=seed)
            got = python.rollout(controller, seed=seed)
            assert got == pytest.approx(expected, rel=1e-12, abs=1e-15), seed
            assert python.last_info == built_in.last_info, seed
            assert python.elapsed_steps == built_in.elapsed_steps, seed
            assert_states_equal(python.state(), built_in.state())
            outcomes.add((built_in.last_info["object"], built_in.last_info["success"],
                          built_in.elapsed_steps < 500))
    # Discs caught and missed, capsules touched and avoided: every rule had its turn.
    assert {("disc", True, True), ("disc", False, False), ("capsule", False, True),
            ("capsule", True, False)} <= outcomes


@pytest.mark.parametrize("randomize_start", [True, False])
def test_a_python_task_equals_the_built_in_forward(randomize_start):
    options = dict(max_episode_steps=200, randomize_start=randomize_start)
    built_in, python = orbilon.Env(task="forward", **options), orbilon.Env(task=PythonForward(), **options)
    controller = orbilon.load_controller(os.path.join(REPOSITORY, "controllers", "ctrnn-10.txt"))
    for seed in (0, 3):
        assert python.rollout(controller, seed=seed) == built_in.rollout(controller, seed=seed)
        assert_states_equal(python.state(), built_in.state())
    actions = np.random.default_rng(1).uniform(0, 1, (50, 5)).astype(np.float32)
    for env in (built_in, python):
        env.reset(seed=8)
    for action in actions:
        got, expected = python.step(action), built_in.step(action)
        np.testing.assert_array_equal(got[0], expected[0])
        assert got[1:4] == expected[1:4]


def test_the_episode_generator_behind_a_start():
    """rng.uniform() is the top 53 bits of one rng.next(); a start of None
    (or none at all) is the built-in start, drawn from the same generator."""
    class Draws:
        def __init__(self, how):
            self.how, self.drawn = how, []

        def start(self, rng, scene):
            self.drawn.append(rng.next() if self.how == "next" else rng.uniform())

        def reward(self, env, observation, action):
            return 0.0

    nexts, uniforms = Draws("next"), Draws("uniform")
    for task in (nexts, uniforms):
        env = orbilon.Env(task=task)
        for _ in range(3):
            env.reset(seed=21) if not task.drawn else env.reset()
    assert [(n >> 11) * 2.0**-53 for n in nexts.drawn] == uniforms.drawn
    assert len(set(nexts.drawn)) == 3

    def start_of(task, seed):
        env = orbilon.Env(task=task)
        env.reset(seed=seed)
        return env.state()

    class NoneStart(Draws):
        def start(self, rng, scene):
            return None

    forward = orbilon.Env(task="forward")
    forward.reset(seed=4)
    assert_states_equal(start_of(NoneStart("none"), 4), forward.state())
    assert_states_equal(start_of(PythonForward(), 4), forward.state())


SCENE = """box 4 3
agent 1 1.5 0.3
disc 0.2 3 1.5
capsule 0.3 0.1 2 2.5 1
"""


def test_a_scene_file_of_ones_own(tmp_path):
    path = tmp_path / "small.txt"
    path.write_text(SCENE)
    env = orbilon.Env(task="explore", scene=path, randomize_start=False)
    assert env.spec.kwargs["scene"] == str(path)
    env.reset(seed=0)
    world = orbilon.World.load(str(path))
    np.testing.assert_array_equal(env.state()["position"], world.state()["position"], strict=True)
    # An episode's agent starts with its discs (and eyes) facing along its
    # angle; a world's agent turns them there in its first step.
    angles = world.state()["angle"]
    angles[:2] = world.state()["agent_angle"][0]
    np.testing.assert_array_equal(env.state()["angle"], angles, strict=True)
    # Drawn starts stay in the scene's box; the explore grid is the box's.
    env = orbilon.Env(task="explore", scene=str(path), max_episode_steps=1500)
    for seed in range(5):
        env.reset(seed=seed)
        state = env.state()
        angle = state["angle"][3]
        half = 0.3 * np.array([math.cos(angle), math.sin(angle)])
        capsule = state["position"][3]
        # Agent discs, the disc, the capsule's end circles.
        centres = np.vstack([state["position"][:3], capsule + half, capsule - half])
        radii = np.array([0.1, 0.1, 0.2, 0.1, 0.1])[:, None]
        assert np.all(centres >= radii) and np.all(centres <= np.array([4.0, 3.0]) - radii), seed
    circling = lambda obs: np.array([1, 0, 0.6, 0, 0.9], np.float32)
    assert 0 < env.rollout(circling, seed=1) < (4 / 0.25) * (3 / 0.25)


@pytest.mark.parametrize("task", ["forward", "explore"])
@pytest.mark.parametrize("randomize_start", [True, False])
def test_the_programs_scene_as_a_file_is_the_default(task, randomize_start):
    options = dict(task=task, max_episode_steps=300, randomize_start=randomize_start)
    default, from_file = orbilon.Env(**options), orbilon.Env(scene=PROGRAM_SCENE, **options)
    controller = orbilon.load_controller(FORWARD_FILE)
    for seed in (0, 9):
        assert from_file.rollout(controller, seed=seed) == default.rollout(controller, seed=seed)
        assert_states_equal(from_file.state(), default.state())


@pytest.mark.parametrize("text, message", [
    ("box 6 4\ndisc 0.1 3 2\n", "exactly one agent, this one holds 0"),
    ("box 6 4\nagent 1 1 0\nagent 4 3 0\n", "exactly one agent, this one holds 2"),
    ("box 6 4\nagent 1 1\n", r"scene.txt:2:"),
])
def test_a_scene_without_exactly_one_agent_is_refused(tmp_path, text, message):
    path = tmp_path / "scene.txt"
    path.write_text(text)
    with pytest.raises(ValueError, match=message) as refused:
        orbilon.Env(scene=path)
    assert str(path) in str(refused.value)


def test_a_task_that_brings_its_scene_takes_no_scene_file():
    with pytest.raises(ValueError, match=r"the task 'discriminate' brings its own scene: it takes no "
                                         r"scene file \(got .*orbilon.txt\)"):
        orbilon.Env(task="discriminate", scene=PROGRAM_SCENE)
    with pytest.raises(ValueError, match="brings its own scene"):
        orbilon.Env(task=PythonDiscriminate(), scene=PROGRAM_SCENE)
    with pytest.raises(ValueError, match="draws every start: a fixed start is not available"):
        orbilon.Env(task="discriminate", randomize_start=False)


class Quiet:
    def reward(self, env, observation, action):
        return 0.0


def returning(value):
    class Start(Quiet):
        def start(self, rng, scene):
            return value
    return Start()


@pytest.mark.parametrize("task, message", [
    (object(), "task must be \"forward\", \"explore\", \"discriminate\", a task object"),
    (type("Uncallable", (), {"reward": 3.0})(), r"needs a method reward\(env, observation, action\)"),
    (Quiet, r"not a class: got the class Quiet, pass Quiet\(\) instead"),
    ("Discriminate", "task must be"),
])
def test_what_is_not_a_task_is_refused(task, message):
    with pytest.raises(ValueError, match=message):
        orbilon.Env(task=task)


@pytest.mark.parametrize("value, message", [
    (42, r"Start.start\(rng, scene\) must return a scene file's text or None, got 42"),
    (b"box 6 4\n", "must return a scene file's text or None"),
    ("box 6 4\nagent 1 2 0\nwall 1 2\n", r"Start.start\(\):3: unknown item 'wall'"),
    ("box 6 4\n", r"Start.start\(\): an episode's scene must hold exactly one agent, this one holds 0"),
])
def test_a_start_that_is_no_scene_is_refused(value, message):
    env = orbilon.Env(task=returning(value))
    with pytest.raises(ValueError, match=message):
        env.reset(seed=0)
    with pytest.raises(ValueError, match=message):
        env.rollout(lambda obs: STILL, seed=0)


def test_a_tasks_errors_reach_the_caller():
    class Boom(Exception):
        pass

    class Raising(Quiet):
        def __init__(self, when):
            self.when, self.steps = when, 0

        def reset(self, env):
            self.steps = 0

        def reward(self, env, observation, action):
            self.steps += 1
            if self.steps == self.when:
                raise Boom(f"no reward at step {self.steps}")
            return 0.0

    env = orbilon.Env(task=Raising(3))
    env.reset(seed=0)
    env.step(STILL), env.step(STILL)
    with pytest.raises(Boom, match="no reward at step 3"):
        env.step(STILL)
    with pytest.raises(Boom, match="no reward at step 3"):
        env.rollout(orbilon.load_controller(FORWARD_FILE), seed=0)

    class NotANumber(Quiet):
        def reward(self, env, observation, action):
            return float("nan")

    class BadInfo(Quiet):
        def terminated(self, env):
            return True

        def info(self, env):
            return ["success"]

    with pytest.raises(ValueError, match="the task's reward"):
        orbilon.Env(task=NotANumber()).rollout(lambda obs: STILL, seed=0)
    with pytest.raises(ValueError, match=r"the task's info\(env\) must return a dict, got \['success'\]"):
        orbilon.Env(task=BadInfo()).rollout(lambda obs: STILL, seed=0)


class EndsAfter(Quiet):
    def __init__(self, steps):
        self.limit, self.steps = steps, 0

    def reset(self, env):
        self.steps = 0

    def reward(self, env, observation, action):
        self.steps += 1
        return 1.0

    def terminated(self, env):
        return self.steps >= self.limit

    def info(self, env):
        return {"steps": self.steps}


@pytest.mark.parametrize("task, steps", [("discriminate", 500), (EndsAfter(3), 3)])
def test_a_terminated_episode_takes_no_step_until_reset(task, steps):
    env = orbilon.Env(task=task)
    for episode in range(2):   # the second one starts afresh
        env.reset(seed=episode)
        assert env.last_info == {}
        for step in range(1, steps + 1):
            obs, reward, terminated, truncated, info = env.step(STILL)
            assert terminated == (step == steps) and not truncated
            assert (info != {}) == terminated
        assert env.last_info == info
        state = env.state()
        with pytest.raises(ValueError, match=rf"the episode has ended \(terminated after {steps} "
                                             r"steps\): call reset\(\) before step\(\)"):
            env.step(STILL)
        assert_states_equal(env.state(), state)
    if task == "discriminate":
        assert set(info) == {"success", "object"} and info["success"] == (info["object"] == "capsule")
    # rollout after a terminated episode runs a whole new one.
    for _ in range(2):
        env.rollout(lambda obs: STILL, seed=1)
        assert env.elapsed_steps == steps and env.last_info == info


def test_the_outcome_of_a_rollout_is_its_last_info():
    env = orbilon.Env(task="discriminate")
    controller = orbilon.load_controller(FORWARD_FILE)
    seen = set()
    for seed in range(8):
        total = env.rollout(controller, seed=seed)
        info = env.last_info
        assert set(info) == {"success", "object"} and isinstance(info["success"], bool)
        # A success earns 1, a capsule touched nothing, a disc missed less than half of that.
        if info["success"]:
            assert total == 1.0
        elif info["object"] == "capsule":
            assert total == 0.0
        else:
            assert 0.0 <= total < 0.5
        seen.add(info["object"])
        env.reset(seed=seed)
        assert env.last_info == {}
    assert seen == {"disc", "capsule"}


@pytest.mark.parametrize("task, scene, steps", [("discriminate", None, 1200), ("explore", SCENE, 300)])
def test_vector_env_runs_tasks_as_envs_do(tmp_path, task, scene, steps):
    n = 3
    options = dict(task=task, max_episode_steps=120 if task == "explore" else 1000)
    if scene is not None:
        options["scene"] = tmp_path / "scene.txt"
        options["scene"].write_text(scene)
    vec = orbilon.VectorEnv(n, threads=2, **options)
    envs = [orbilon.Env(**options) for _ in range(n)]
    actions = np.clip(FORWARD + np.random.default_rng(2).normal(0, 0.3, (steps, n, 5)), 0, 1)
    actions = actions.astype(np.float32)
    obs, _ = vec.reset(seed=40)
    np.testing.assert_array_equal(obs, np.stack([e.reset(seed=40 + i)[0] for i, e in enumerate(envs)]))
    ended = [False] * n
    ends = np.zeros(n, int)
    for t in range(steps):
        got = vec.step(actions[t])
        infos = {}
        for i, env in enumerate(envs):
            if ended[i]:
                expected = (env.reset()[0], 0.0, False, False, {})
            else:
                expected = env.step(actions[t, i])
            ended[i] = expected[2] or expected[3]
            ends[i] += ended[i]
            np.testing.assert_array_equal(got[0][i], expected[0], err_msg=f"step {t}, env {i}")
            assert (got[1][i], got[2][i], got[3][i]) == expected[1:4], (t, i)
            for key, value in expected[4].items():
                assert got[4][key][i] == value and got[4]["_" + key][i], (t, i, key)
                infos[key] = infos.get(key, 0) + 1
        # Gymnasium's layout: a key only when some sub-environment reports it.
        assert {k: int(got[4]["_" + k].sum()) for k in got[4] if not k.startswith("_")} == infos, t
    for i, env in enumerate(envs):
        assert_states_equal(vec.state(i), env.state())
    # Every sub-environment went through several episodes.
    assert np.all(ends >= 2)


def test_both_eyes_see_the_object_from_the_first_observation():
    env = orbilon.Env(task="discriminate")
    for seed in range(200):
        obs, _ = env.reset(seed=seed)
        assert obs[:7].sum() > 0 and obs[7:14].sum() > 0, seed
