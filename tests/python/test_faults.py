"""Faults a researcher runs into: Ctrl+C in long calls, a batch holding one scene
twice, and arguments the bindings cannot take."""

import copyreg
import os
import pickle
import queue
import signal
import subprocess
import sys
import textwrap
import threading
import time

import numpy as np
import pytest

import orbilon
from conftest import NETWORK_FILE

# ---- Ctrl+C ----

# Each case: code that builds `subject` and `fresh()` (a new object like it),
# the long call on `subject`, and code that, after the KeyboardInterrupt, sets
# `steps` (the whole steps made) and `same` (whether `subject` is what `fresh()`
# becomes after `steps` steps).
COMMON = """
import numpy as np
import orbilon
from conftest import NETWORK_FILE, assert_states_equal

def equal(a, b):
    try:
        assert_states_equal(a, b)
        return True
    except AssertionError:
        return False

def stepped(subject, steps):
    other = fresh()
    other.step(steps)
    return equal(subject.state(), other.state())

def replayed(env, decide):
    # The rollout's steps again, one by one from Python.
    other = fresh()
    obs, _ = other.reset(seed=3)
    for _ in range(env.elapsed_steps):
        obs = other.step(decide(obs))[0]
    return equal(env.state(), other.state())

def network():
    net = orbilon.load_controller(NETWORK_FILE)
    net.reset()
    return net

def python_walk(inputs):
    return np.float32([1, 0, 1, 0, 0.5 + 0.5 * inputs[0]])
"""

SCENE_CHECK = "steps = subject.step_count; same = steps > 0 and stepped(subject, steps)"
ROLLOUT_CHECK = "steps = subject.elapsed_steps; same = steps > 0 and replayed(subject, DECIDE)"
BATCH_CHECK = """
counts = {int(subject.state(i)["step"]) for i in range(len(subject))}
steps = counts.pop() if len(counts) == 1 else -1
same = steps > 0 and all(stepped_scene(i, subject.state(i), steps) for i in range(len(subject)))
"""
BATCH_SETUP = """
SEEDS = [1, 2, 3, 4, 5]
def stepped_scene(i, state, steps):
    other = orbilon.Scene(seed=SEEDS[i], controller=CONTROLLER)
    other.step(steps)
    return equal(state, other.state())
"""


def world_case():
    return """
def fresh():
    w = orbilon.World(5, 4)
    w.add_disc(0.3, 1.0, 1.0)
    w.add_capsule(0.4, 0.1, 3.5, 3.0, 0.5)
    w.add_agent(2.5, 2.0, 0.3, seed=7)
    return w
subject = fresh()
"""


INTERRUPTS = [
    ("Scene.step, random walk", "fresh = lambda: orbilon.Scene(seed=1)\nsubject = fresh()",
     "subject.step(10**9)", SCENE_CHECK),
    ("Scene.step, network", "fresh = lambda: orbilon.Scene(seed=1, controller=network())\nsubject = fresh()",
     "subject.step(10**9)", SCENE_CHECK),
    ("Scene.step, Python controller",
     "fresh = lambda: orbilon.Scene(seed=1, controller=python_walk)\nsubject = fresh()",
     "subject.step(10**9)", SCENE_CHECK),
    ("World.step", world_case(), "subject.step(10**9)", SCENE_CHECK),
    ("Env.rollout, network",
     "fresh = lambda: orbilon.Env(max_episode_steps=10**12)\nsubject = fresh()\nDECIDE = network()",
     "subject.rollout(network(), seed=3)", ROLLOUT_CHECK),
    ("Env.rollout, Python controller",
     "fresh = lambda: orbilon.Env(max_episode_steps=10**12)\nsubject = fresh()\nDECIDE = python_walk",
     "subject.rollout(python_walk, seed=3)", ROLLOUT_CHECK),
    ("SceneBatch.step, 1 thread",
     BATCH_SETUP + "CONTROLLER = None\nsubject = orbilon.SceneBatch(SEEDS, threads=1)",
     "subject.step(10**9)", BATCH_CHECK),
    ("SceneBatch.step, 2 threads",
     BATCH_SETUP + "CONTROLLER = None\nsubject = orbilon.SceneBatch(SEEDS, threads=2)",
     "subject.step(10**9)", BATCH_CHECK),
    ("SceneBatch.step, 2 threads, networks",
     BATCH_SETUP + "CONTROLLER = network()\nsubject = orbilon.SceneBatch(SEEDS, CONTROLLER, threads=2)",
     "subject.step(10**9)", BATCH_CHECK),
    ("SceneBatch.step of Scene objects, 3 threads",
     BATCH_SETUP + "CONTROLLER = network()\n"
     "subject = orbilon.SceneBatch([orbilon.Scene(s, CONTROLLER) for s in SEEDS], threads=3)",
     "subject.step(10**9)", BATCH_CHECK),
]

CHILD = """
import sys, time
sys.path.insert(0, {tests!r})
{common}
{setup}
print("ready", flush=True)
try:
    {call}
    print("finished", flush=True)
except KeyboardInterrupt:
    print("interrupted", flush=True)
{check}
print("consistent" if same else "inconsistent", steps, flush=True)
"""


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def wait_until(condition, timeout, what):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            pytest.fail(f"timed out waiting for {what}")
        time.sleep(0.01)


def lines_of(child):
    """A queue of the child's output lines, None at its end."""
    lines = queue.Queue()

    def read():
        for line in child.stdout:
            lines.put(line.strip())
        lines.put(None)

    threading.Thread(target=read, daemon=True).start()
    return lines


@pytest.mark.parametrize("setup, call, check", [c[1:] for c in INTERRUPTS],
                         ids=[c[0] for c in INTERRUPTS])
def test_ctrl_c_stops_a_long_call_at_a_whole_step(setup, call, check):
    tests = os.path.dirname(os.path.abspath(__file__))
    script = CHILD.format(tests=tests, common=COMMON, setup=setup, call=call,
                          check=textwrap.dedent(check))
    child = subprocess.Popen([sys.executable, "-c", script], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
    lines = lines_of(child)
    try:
        assert lines.get(timeout=120) == "ready"
        # Well inside the call: it has used CPU time since it said it was ready.
        start = cpu_seconds(child.pid)
        wait_until(lambda: cpu_seconds(child.pid) - start >= 0.3, 120, "the call to run")
        sent = time.monotonic()
        child.send_signal(signal.SIGINT)
        try:
            line = lines.get(timeout=5)
        except queue.Empty:
            pytest.fail("no KeyboardInterrupt within 5 s of SIGINT")
        assert line == "interrupted", f"{line!r} {time.monotonic() - sent:.2f} s after SIGINT"
        verdict = (lines.get(timeout=600) or "").split()
        assert verdict and verdict[0] == "consistent", verdict
        assert child.wait(timeout=60) == 0
    finally:
        if child.poll() is None:
            child.kill()
        child.wait()
        error = child.stderr.read()
        if error:
            print(error)


# ---- refusals: every one a clear error that names the argument ----

class Forged:
    """Pickles as an object of `cls` whose state is `state`."""

    def __init__(self, cls, state):
        self.cls, self.state = cls, state

    def __reduce__(self):
        return copyreg.__newobj__, (self.cls,), self.state


def unpickled(cls, state):
    # Protocol 1 pickles __newobj__ as a plain function, for any class.
    return pickle.loads(pickle.dumps(Forged(cls, state), protocol=1))


def network():
    return orbilon.load_controller(NETWORK_FILE).with_lesion("eyes", clamp={2: 0.5})


def linear():
    return orbilon.LinearController(np.zeros((5, 35)), np.full(5, 0.5), lesion="touch")


def snapshot_numbers():
    return orbilon.Scene(seed=1).snapshot().__getstate__()[0]


def ctrnn_state(**changed):
    state = list(network().__getstate__())
    for at, value in changed.items():
        state[int(at[1:])] = value
    return tuple(state)


SCENE = orbilon.Scene(seed=1)
OTHER = orbilon.Scene(seed=2)
WORLD = orbilon.World(4, 3)
WORLD.add_agent(2, 1.5)

# (what, call, error, words the message must contain)
REFUSALS = [
    ("step count beyond 64 bits", lambda: orbilon.Scene(seed=1).step(2**64), ValueError,
     "n must be an int of 0 or more and below 2**64, got 18446744073709551616"),
    ("batch step count beyond 64 bits", lambda: orbilon.SceneBatch([1]).step(2**64), ValueError,
     "n must be an int of 0 or more and below 2**64"),
    ("step count a NumPy bool", lambda: orbilon.Scene(seed=1).step(np.bool_(True)), ValueError,
     "n must be an int of 0 or more, got bool_"),
    ("step count a whole float", lambda: orbilon.Scene(seed=1).step(np.float64(2)), ValueError,
     "n must be an int of 0 or more, got float64"),
    ("negative agent", lambda: SCENE.observation(agent=-1), IndexError,
     "agent index -1 out of range: the world has 1 agent(s)"),
    ("agent beyond 64 bits", lambda: SCENE.observation(agent=2**64), IndexError,
     "agent index 18446744073709551616 out of range"),
    ("agent a bool", lambda: SCENE.observation(agent=True), ValueError, "agent must be an int index, got bool"),
    ("agent a float", lambda: SCENE.neurons(agent=0.0), ValueError, "agent must be an int index, got float"),
    ("negative agent's neurons", lambda: SCENE.neurons(agent=-1), IndexError, "agent index -1 out of range"),
    ("negative agent's lesion", lambda: SCENE.lesion(agent=-1), IndexError, "agent index -1 out of range"),
    ("lesion of a missing agent", lambda: SCENE.set_lesion("eyes", agent=3), IndexError,
     "agent index 3 out of range"),
    ("negative scene of a batch", lambda: orbilon.SceneBatch([1, 2]).state(-1), IndexError,
     "scene index -1 out of range: the batch has 2 scene(s)"),
    ("restore something else", lambda: SCENE.restore(None), ValueError,
     "snapshot must be a Snapshot from snapshot(), got NoneType"),
    ("Snapshot state of the wrong size", lambda: unpickled(orbilon.Snapshot, ()), ValueError,
     "a pickled Snapshot must be a tuple of 1 item, got 0 items"),
    ("Snapshot state not a tuple", lambda: unpickled(orbilon.Snapshot, [snapshot_numbers()]), ValueError,
     "a pickled Snapshot must be a tuple of 1 item, got list"),
    ("Snapshot numbers of text", lambda: unpickled(orbilon.Snapshot, (["x", "y"],)), ValueError,
     "a pickled Snapshot's numbers must be a one-dimensional array of numbers, got dtype <U1"),
    ("Snapshot numbers a string", lambda: unpickled(orbilon.Snapshot, ("1.0",)), ValueError,
     "a pickled Snapshot's numbers must be a one-dimensional array of numbers, got str"),
    ("Snapshot numbers of another world", lambda: SCENE.restore(unpickled(orbilon.Snapshot, ([1.0, 2.0],))),
     ValueError, "the snapshot does not fit this world"),
    ("CtrnnController state too short", lambda: unpickled(orbilon.CtrnnController, ctrnn_state()[:3]),
     ValueError, "a pickled CtrnnController must be a tuple of 7 items, got 3 items"),
    ("CtrnnController inputs of text", lambda: unpickled(orbilon.CtrnnController, ctrnn_state(t1="eyes")),
     ValueError, "a pickled CtrnnController holds an item of the wrong type"),
    ("CtrnnController lesion malformed", lambda: unpickled(orbilon.CtrnnController, ctrnn_state(t6=(1, 2, 3))),
     ValueError, "a pickled lesion must be a tuple of 2 items, got 3 items"),
    ("CtrnnController clamp malformed", lambda: unpickled(orbilon.CtrnnController, ctrnn_state(t6=((), (5,)))),
     ValueError, "a pickled clamp must be a tuple of 2 items, got int"),
    ("LinearController state not a tuple", lambda: unpickled(orbilon.LinearController, [1]), ValueError,
     "a pickled LinearController must be a tuple of 2 items, got list"),
    ("LinearController numbers of text", lambda: unpickled(orbilon.LinearController, ("ab", "cd")),
     ValueError, "a pickled LinearController holds an item of the wrong type"),
    ("batch of something else", lambda: orbilon.SceneBatch(3), ValueError,
     "scenes must be an iterable of seeds or of Scene/World objects, got int"),
    ("batch threads a NumPy bool", lambda: orbilon.SceneBatch([1], threads=np.bool_(True)), ValueError,
     "threads must be None (all cores) or an int from 1 to 1024, got bool_"),
    ("same scene twice", lambda: orbilon.SceneBatch([SCENE, OTHER, SCENE, SCENE], threads=2), ValueError,
     "scenes holds the same Scene object at positions 0, 2, 3"),
    ("same world twice", lambda: orbilon.SceneBatch([WORLD] * 2), ValueError,
     "the same World object at positions 0, 1"),
    ("act on the random walks", lambda: orbilon.SceneBatch([1, 2]).act(np.zeros((2, 5))), ValueError,
     'act() needs a batch made with controller="actions"; this one was made with controller=None'),
    ("act on networks", lambda: orbilon.SceneBatch([1], network()).act(np.zeros((1, 5))), ValueError,
     "this one was made with controller=CtrnnController"),
    ("act on scenes", lambda: orbilon.SceneBatch([SCENE]).act(np.zeros((1, 5))), ValueError,
     "this one holds Scene/World objects, which keep their own controllers"),
    ("picture scale a bool", lambda: SCENE.render(True), ValueError,
     "scale must be a number of pixels per world unit, got bool"),
    ("picture path a number", lambda: SCENE.save_png(3), ValueError,
     "path must be a str, bytes or os.PathLike, got int"),
    ("picture path with a null character", lambda: SCENE.save_svg("scene\0.svg"), ValueError,
     "path must not hold a null character"),
    ("scene file path None", lambda: orbilon.World.load(None), ValueError,
     "path must be a str, bytes or os.PathLike, got NoneType"),
    ("controller file path a number", lambda: orbilon.load_controller(7), ValueError,
     "path must be a str, bytes or os.PathLike, got int"),
]


@pytest.mark.parametrize("call, error, words", [c[1:] for c in REFUSALS], ids=[c[0] for c in REFUSALS])
def test_a_refused_argument_raises_a_clear_error(call, error, words):
    with pytest.raises(error) as raised:
        call()
    assert type(raised.value) is error and words in str(raised.value)


def test_a_refused_batch_act_leaves_the_scenes_alone():
    batch = orbilon.SceneBatch([1, 2], threads=2)
    batch.step(10)
    with pytest.raises(ValueError):
        batch.act(np.full((2, 5), 0.5))
    assert [int(batch.state(i)["step"]) for i in range(2)] == [10, 10]


@pytest.mark.parametrize("target, error, reason", [
    ("missing/scene.{}", FileNotFoundError, "No such file or directory"),
    ("a-file/scene.{}", NotADirectoryError, "Not a directory"),
    ("a-folder", IsADirectoryError, "Is a directory"),
], ids=["missing folder", "folder is a file", "path is a folder"])
@pytest.mark.parametrize("kind", ["png", "svg"])
def test_a_picture_that_cannot_be_written_is_an_os_error_with_its_reason(tmp_path, target, error, reason, kind):
    (tmp_path / "a-file").write_text("")
    (tmp_path / "a-folder").mkdir()
    path = tmp_path / target.format(kind)
    with pytest.raises(error) as raised:
        getattr(SCENE, "save_" + kind)(path)
    assert reason in str(raised.value) and str(path) in str(raised.value)


@pytest.mark.parametrize("name", [b"scene.png", "sc\udcffene.png"], ids=["bytes", "undecodable"])
def test_a_picture_goes_to_the_file_open_would_write(tmp_path, name):
    SCENE.save_png(os.path.join(os.fsencode(tmp_path) if isinstance(name, bytes) else tmp_path, name))
    assert os.listdir(os.fsencode(tmp_path)) == [os.fsencode(name)]


@pytest.mark.skipif(os.geteuid() == 0, reason="root may write anywhere")
def test_a_picture_in_a_read_only_folder_is_a_permission_error(tmp_path):
    folder = tmp_path / "read-only"
    folder.mkdir()
    folder.chmod(0o500)
    with pytest.raises(PermissionError, match="Permission denied"):
        SCENE.save_png(folder / "scene.png")


# ---- NumPy integers wherever a count, an index or a seed is taken ----

def stepped(n, seed=1):
    scene = orbilon.Scene(seed=seed)
    scene.step(n)
    return scene


# (what, with NumPy integers, with Python ints): both give the same.
NUMPY_INTEGERS = [
    ("step count", lambda: stepped(np.int64(5)).state(), lambda: stepped(5).state()),
    ("unsigned step count", lambda: stepped(np.uint16(7)).state(), lambda: stepped(7).state()),
    ("scene seed", lambda: stepped(20, np.int64(9)).state(), lambda: stepped(20, 9).state()),
    ("agent index", lambda: stepped(3).observation(agent=np.int64(0)),
     lambda: stepped(3).observation(agent=0)),
    ("lesion's agent", lambda: SCENE.lesion(agent=np.int8(0)), lambda: SCENE.lesion(agent=0)),
    ("neurons' agent", lambda: orbilon.Scene(1, network()).neurons(np.int32(0))["firing"],
     lambda: orbilon.Scene(1, network()).neurons(0)["firing"]),
    ("batch seeds, threads and steps", lambda: batch_state(np.arange(1, 4), np.int64(2), np.int32(30)),
     lambda: batch_state([1, 2, 3], 2, 30)),
    ("picture scale", lambda: SCENE.render(np.int64(20)), lambda: SCENE.render(20)),
    ("single-precision picture scale", lambda: SCENE.render(np.float32(20)), lambda: SCENE.render(20)),
    ("network's neurons and substeps",
     lambda: orbilon.CtrnnController.from_parameters(network().parameters, np.int64(10), substeps=np.int8(2)).state,
     lambda: orbilon.CtrnnController.from_parameters(network().parameters, 10, substeps=2).state),
]


def batch_state(seeds, threads, steps):
    batch = orbilon.SceneBatch(seeds, threads=threads)
    batch.step(steps)
    return batch.state(np.int64(2) if isinstance(threads, np.integer) else 2)


def same(a, b):
    if isinstance(a, dict):
        assert a.keys() == b.keys()
        for key in a:
            same(a[key], b[key])
    else:
        np.testing.assert_array_equal(a, b)


@pytest.mark.parametrize("numpy_call, int_call", [c[1:] for c in NUMPY_INTEGERS],
                         ids=[c[0] for c in NUMPY_INTEGERS])
def test_numpy_integers_count_as_ints(numpy_call, int_call):
    same(numpy_call(), int_call())


# ---- a batch stepping without the interpreter lock, and other threads ----

# Another thread tries each call while the main thread's batch steps its
# scenes, then ends the batch's call with SIGINT.
WHILE_STEPPING = """
import os, signal, sys, threading, time
sys.path.insert(0, {tests!r})
import numpy as np
import orbilon

scenes = [orbilon.Scene(seed=s) for s in (1, 2, 3)]
batch = orbilon.SceneBatch(scenes[:2], threads=2)
other = orbilon.SceneBatch(scenes[1:])
CALLS = {{
    "Scene.step": lambda: scenes[0].step(1),
    "Scene.state": lambda: scenes[1].state(),
    "Scene.restore": lambda: scenes[0].restore(scenes[2].snapshot()),
    "Scene.add_disc": lambda: scenes[0].add_disc(0.1, 0.5, 0.5),
    "Scene.grab": lambda: scenes[0].grab(1.0, 1.0),
    "Scene.render": lambda: scenes[1].render(),
    "Scene.step_count": lambda: scenes[0].step_count,
    "SceneBatch.step": lambda: batch.step(1),
    "SceneBatch.state": lambda: batch.state(0),
    "SceneBatch.threads": lambda: setattr(batch, "threads", 1),
    "another SceneBatch with one of its scenes": lambda: other.step(1),
}}
outcomes = {{}}

def meanwhile():
    try:
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            try:
                scenes[0].step_count
            except ValueError:
                break
            time.sleep(0.001)
        for name, call in CALLS.items():
            try:
                call()
                outcomes[name] = "went through"
            except ValueError as e:
                outcomes[name] = str(e)
        outcomes["the third scene"] = scenes[2].step(5) or scenes[2].step_count
    finally:
        os.kill(os.getpid(), signal.SIGINT)

threading.Thread(target=meanwhile).start()
try:
    batch.step(10**12)
except KeyboardInterrupt:
    pass
steps = int(batch.state(0)["step"])
fresh = orbilon.Scene(seed=1)
fresh.step(steps)
same = np.array_equal(fresh.state()["position"], scenes[0].state()["position"])
other.step(1)
for name, outcome in outcomes.items():
    print(name, "=", outcome)
print("afterwards", steps > 0 and same and scenes[2].step_count == 6)
"""


def test_other_threads_are_refused_the_scenes_a_batch_is_stepping():
    script = WHILE_STEPPING.format(tests=os.path.dirname(os.path.abspath(__file__)))
    run = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=300)
    assert run.returncode == 0, run.stderr
    outcomes = dict(line.split(" = ", 1) for line in run.stdout.splitlines() if " = " in line)
    for name in ("Scene.step", "Scene.state", "Scene.restore", "Scene.add_disc", "Scene.grab",
                 "Scene.render", "Scene.step_count"):
        assert outcomes[name].startswith("this world is being stepped by a SceneBatch on another thread"), name
    for name in ("SceneBatch.step", "SceneBatch.state", "SceneBatch.threads"):
        assert outcomes[name].startswith("this SceneBatch is being stepped by another thread"), name
    assert outcomes["another SceneBatch with one of its scenes"].startswith(
        "a scene of this batch is being stepped by another SceneBatch")
    assert outcomes["the third scene"] == "5"
    assert "afterwards True" in run.stdout
