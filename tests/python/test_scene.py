import time

import numpy as np
import pytest

import orbilon
from conftest import FORWARD, constant


def test_state_layout_of_the_scene():
    scene = orbilon.Scene(seed=5)
    state = scene.state()
    m = len(scene.body_names)
    assert scene.body_names == ["agent 0 left disc", "agent 0 right disc"] + [
        f"disc {i}" for i in range(1, 7)] + ["capsule 1"]
    layout = {
        "position": (np.float64, (m, 2)), "angle": (np.float64, (m,)),
        "velocity": (np.float64, (m, 2)), "angular_velocity": (np.float64, (m,)),
        "agent_position": (np.float64, (1, 2)), "agent_angle": (np.float64, (1,)),
        "agent_axis_length": (np.float64, (1,)), "agent_inputs": (np.float32, (1, 35)),
        "agent_sensed": (np.float32, (1, 35)), "agent_outputs": (np.float32, (1, 5)),
        "step": (np.int64, ()), "time": (np.float64, ()),
    }
    assert set(state) == set(layout)
    for key, (dtype, shape) in layout.items():
        assert state[key].dtype == dtype and state[key].shape == shape, key
    # The scene as it is built: agent's discs, then the free discs in order.
    np.testing.assert_array_equal(state["position"][:3],
                                  [[2.2, 1.5], [2.8, 1.5], [5.0, 3.0]])
    assert state["position"][3, 0] == np.float32(0.4)
    assert state["step"] == 0 and state["time"] == 0.0
    scene.step(3)
    assert scene.state()["step"] == 3 and scene.step_count == 3
    assert scene.time == 0.02 + 0.02 + 0.02


@pytest.mark.parametrize("seed", [1, 77])
def test_scene_equals_the_headless_program_to_the_bit(headless, seed):
    scene = orbilon.Scene(seed=seed)
    scene.step(10_000)
    state = scene.state()
    x, y, angle = headless(10_000, seed)
    assert (state["agent_position"][0, 0], state["agent_position"][0, 1]) == (x, y)
    assert state["agent_angle"][0] == angle


def test_linear_controller_equals_the_headless_program_with_its_file(headless, tmp_path):
    rng = np.random.default_rng(5)
    controller = orbilon.LinearController(rng.normal(0, 0.5, (5, 35)), rng.uniform(0, 1, 5))
    controller.save(str(tmp_path / "c.txt"))
    scene = orbilon.Scene(controller=controller)
    scene.step(3_000)
    state = scene.state()
    x, y, angle = headless(3_000, 1, controller=tmp_path / "c.txt")
    assert (state["agent_position"][0, 0], state["agent_position"][0, 1], state["agent_angle"][0]) == (
        x, y, angle)


def test_without_a_seed_the_walk_is_seeded_with_the_clocks_seconds(headless):
    # C's time() may read a coarser clock than Python's: a second of slack below.
    before = int(time.time()) - 1
    scene = orbilon.Scene(seed=None)
    from_headless = headless(300, 0)
    after = int(time.time())
    scene.step(300)
    state = scene.state()
    from_scene = (state["agent_position"][0, 0], state["agent_position"][0, 1],
                  state["agent_angle"][0])

    def pose(seed):
        seeded = orbilon.Scene(seed=seed % 2**32)
        seeded.step(300)
        s = seeded.state()
        return (s["agent_position"][0, 0], s["agent_position"][0, 1], s["agent_angle"][0])

    poses = [pose(second) for second in range(before, after + 1)]
    assert from_scene in poses
    assert from_headless in poses


def test_stepping_in_parts_equals_stepping_at_once():
    a, b = orbilon.Scene(seed=3), orbilon.Scene(seed=3)
    a.step(500)
    for _ in range(500):
        b.step()
    np.testing.assert_array_equal(a.state()["position"], b.state()["position"])


def test_constant_forward_controller_drives_straight():
    world = orbilon.World(6, 4)
    world.add_agent(3.0, 0.5, 0.0, controller=constant(FORWARD))
    start = world.state()["agent_position"][0].copy()
    world.step(100)
    state = world.state()
    # Forward at angle 0 is +y; nothing turns the agent or moves it sideways.
    assert state["agent_angle"][0] == 0.0
    assert abs(state["agent_position"][0, 0] - start[0]) < 1e-12
    # A full drive moves a disc of radius 0.1 at 0.5 / (0.2 pi) units per second.
    advance = state["agent_position"][0, 1] - start[1]
    assert advance == pytest.approx(99 * 0.02 * 0.5 / (0.2 * np.pi), rel=1e-6)


def test_python_controller_sees_the_inputs_and_sets_the_drives():
    seen = []

    def controller(inputs):
        assert inputs.dtype == np.float32 and inputs.shape == (35,)
        seen.append(inputs.copy())
        return [0.0, 1.0, 1.0, 0.0, 0.5]

    scene = orbilon.Scene(controller=controller)
    scene.step(2)
    assert len(seen) == 2
    state = scene.state()
    np.testing.assert_array_equal(state["agent_inputs"][0], seen[-1])
    np.testing.assert_array_equal(scene.observation(), seen[-1])
    np.testing.assert_array_equal(state["agent_outputs"][0], [0, 1, 1, 0, 0.5])


def test_several_agents_each_with_its_own_controller():
    world = orbilon.World(8, 5)
    world.add_disc(0.3, 6.0, 4.0)
    first = world.add_agent(1.5, 1.0, 0.0, controller=constant(FORWARD))
    second = world.add_agent(5.0, 1.0, 0.0, seed=9)
    assert (first, second, world.agent_count) == (0, 1, 2)
    assert world.body_names == ["disc 1", "agent 0 left disc", "agent 0 right disc",
                                "agent 1 left disc", "agent 1 right disc"]
    world.step(50)
    outputs = world.state()["agent_outputs"]
    np.testing.assert_array_equal(outputs[0], FORWARD)
    assert not np.array_equal(outputs[1], FORWARD)
    with pytest.raises(IndexError):
        world.observation(2)


def test_exception_from_a_python_controller_propagates():
    class Boom(Exception):
        pass

    def controller(inputs):
        raise Boom("no")

    scene = orbilon.Scene(controller=controller)
    with pytest.raises(Boom):
        scene.step()


SCENES = __import__("pathlib").Path(__file__).resolve().parents[2] / "scenes"


def test_loaded_scene_file_is_the_scene():
    loaded = orbilon.World.load(SCENES / "orbilon.txt", seed=7)
    scene = orbilon.Scene(seed=7)
    assert loaded.body_names == scene.body_names
    assert (loaded.width, loaded.height) == (6.0, 4.0)
    loaded.step(1000)
    scene.step(1000)
    for key, value in scene.state().items():
        np.testing.assert_array_equal(loaded.state()[key], value, err_msg=key)


@pytest.mark.parametrize("seed", [5, None])
def test_each_agent_of_a_scene_file_walks_with_its_own_seed(tmp_path, seed):
    path = tmp_path / "two.txt"
    path.write_text("box 6 4\nagent 1.5 1 0\nagent 4.5 3 0\n")
    one = tmp_path / "one.txt"
    one.write_text("box 6 4\nagent 1.5 1 0\n")
    world = orbilon.World.load(str(path), seed=seed)
    world.step(1)
    outputs = world.state()["agent_outputs"]
    assert not np.array_equal(outputs[0], outputs[1])
    if seed is not None:  # agent 0 keeps the run's seed itself
        alone = orbilon.World.load(str(one), seed=seed)
        alone.step(1)
        np.testing.assert_array_equal(alone.state()["agent_outputs"][0], outputs[0])


def test_loaded_world_with_one_controller_per_agent(tmp_path):
    path = tmp_path / "two.txt"
    path.write_text("box 5 3\nagent 1 1 0\nagent 3.5 1 0\ndisc 0.2 2.5 2.5\n")
    world = orbilon.World.load(str(path), controller=[constant(FORWARD), None], seed=3)
    assert world.agent_count == 2
    world.step(20)
    np.testing.assert_array_equal(world.state()["agent_outputs"][0], FORWARD)


def test_a_grab_drags_a_body_and_a_miss_changes_nothing():
    scene = orbilon.Scene(seed=1)
    assert scene.grabbed_point is None
    assert not scene.grab(0.05, 0.05)  # the box's corner: no body there
    assert scene.grabbed_point is None
    assert scene.grab(2.8, 1.5)  # the agent's right disc
    x, y = scene.grabbed_point
    assert abs(x - 2.8) < 1e-6 and abs(y - 1.5) < 1e-6
    scene.move_grab(3.5, 1.5)
    scene.step(100)
    assert scene.grabbed_point[0] > 3.2
    scene.release()
    assert scene.grabbed_point is None
