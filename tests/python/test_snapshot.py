import pickle

import numpy as np
import pytest

import orbilon
from conftest import assert_states_equal


def run(world, steps):
    world.step(steps)
    return world.state()


def test_restore_then_step_reproduces_the_run():
    scene = orbilon.Scene(seed=12)
    scene.step(300)
    snap = scene.snapshot()
    first = run(scene, 2000)
    scene.restore(snap)
    assert scene.step_count == 300
    assert_states_equal(run(scene, 2000), first)


def test_restore_into_a_fresh_scene_after_the_original_moved_on():
    scene = orbilon.Scene(seed=5)
    scene.step(777)
    snap = scene.snapshot()
    expected = run(scene, 1500)
    scene.step(100)
    fresh = orbilon.Scene(seed=99)
    fresh.restore(pickle.loads(pickle.dumps(snap)))
    assert_states_equal(run(fresh, 1500), expected)


def test_a_grab_in_progress_is_part_of_the_snapshot():
    scene = orbilon.Scene(seed=3)
    scene.step(10)
    assert scene.grab(2.8, 1.5)  # the agent's right disc
    scene.move_grab(4.0, 3.0)
    scene.step(20)
    snap = scene.snapshot()
    expected = run(scene, 200)
    other = orbilon.Scene(seed=3)
    other.restore(snap)
    assert_states_equal(run(other, 200), expected)
    scene.restore(snap)
    scene.release()
    released = run(scene, 200)
    assert not np.array_equal(released["position"], expected["position"])


def test_world_with_several_agents_snapshots():
    def build():
        w = orbilon.World(6, 4)
        w.add_capsule(0.4, 0.1, 3, 3, 0.3)
        w.add_agent(1.5, 1.0, 0.2, seed=4)
        w.add_agent(4.5, 1.0, 2.0, seed=5)
        return w

    w = build()
    w.step(150)
    snap = w.snapshot()
    expected = run(w, 500)
    other = build()
    other.restore(snap)
    assert_states_equal(run(other, 500), expected)


def test_snapshot_of_another_kind_of_world_is_refused():
    snap = orbilon.Scene(seed=1).snapshot()
    w = orbilon.World(6, 4)
    w.add_disc(0.1, 1, 1)
    before = w.state()
    with pytest.raises(ValueError, match="does not fit"):
        w.restore(snap)
    assert_states_equal(w.state(), before)


@pytest.mark.parametrize("fail_at", [1, 4, 37])
def test_failing_python_controller_leaves_the_scene_after_the_last_good_step(fail_at):
    weights = np.random.default_rng(0).normal(0, 0.4, (5, 35))
    linear = orbilon.LinearController(weights, np.full(5, 0.5))
    calls = None  # counted once armed

    def controller(inputs):
        nonlocal calls
        if calls is not None:
            calls += 1
            if calls == fail_at:
                raise RuntimeError("controller failed")
        return linear(inputs)

    scene = orbilon.Scene(controller=controller)
    scene.step(50)
    calls = 0
    with pytest.raises(RuntimeError, match="controller failed"):
        scene.step(100)
    reference = orbilon.Scene(controller=linear)
    reference.step(50 + fail_at - 1)
    assert scene.step_count == 50 + fail_at - 1
    for key in ("position", "angle", "velocity", "agent_position", "agent_angle",
                "agent_outputs", "time"):
        np.testing.assert_array_equal(scene.state()[key], reference.state()[key], err_msg=key)
    # And it goes on as if nothing had happened.
    scene.step(30)
    reference.step(30)
    np.testing.assert_array_equal(scene.state()["position"], reference.state()["position"])


def test_bad_outputs_midway_leave_the_scene_as_before():
    outputs = [np.float32([1, 0, 1, 0, 1])] * 5 + [np.float32([1, 0, 2, 0, 1])]
    scene = orbilon.Scene(controller=lambda inputs: outputs.pop(0))
    with pytest.raises(ValueError, match=r"values in \[0, 1\]"):
        scene.step(10)
    assert scene.step_count == 5
