import pickle

import numpy as np
import pytest

import orbilon
from conftest import NETWORK_FILE, assert_states_equal, latch_world

EYES = slice(0, 14)


def latch_run(**agent_options):
    """The latch's world with the disc shown and hidden again; each step's state."""
    world, show, hide = latch_world(**agent_options)
    states = []
    for action, steps in ((None, 50), (show, 200), (hide, 300)):
        if action:
            action()
        for _ in range(steps):
            world.step()
            states.append(world.state())
    return states


def test_blind_eyes_see_nothing_while_the_agent_still_senses():
    intact, blind = latch_run(), latch_run(lesion="eyes")
    seen = 0
    for a, b in zip(intact, blind):
        # The agent stays put in both runs, so it senses the same at every step...
        np.testing.assert_array_equal(b["agent_sensed"], a["agent_sensed"], strict=True)
        np.testing.assert_array_equal(a["agent_inputs"], a["agent_sensed"])
        # ...but the blind controller receives 0 from the eyes and the rest as sensed.
        assert np.all(b["agent_inputs"][0, EYES] == 0.0)
        np.testing.assert_array_equal(b["agent_inputs"][0, 14:], b["agent_sensed"][0, 14:])
        seen += a["agent_sensed"][0, EYES].max() > 0.5
    assert seen > 100
    # What it saw flipped the intact latch; the blind one never noticed.
    assert intact[-1]["agent_outputs"][0, 0] > 0.99 > 0.01 > blind[-1]["agent_outputs"][0, 0]


@pytest.mark.parametrize("lesion", ["eyes", "left-eye", [3], ("touch", "push", 30)])
def test_a_lesioned_network_takes_another_path_where_it_matters(lesion):
    c = orbilon.load_controller(NETWORK_FILE)
    intact, lesioned = orbilon.Scene(2, controller=c), orbilon.Scene(2, controller=c, lesion=lesion)
    held = sorted(lesioned.lesion()["inputs"])
    assert held and lesioned.lesion()["clamp"] == {} and intact.lesion() == {"inputs": (), "clamp": {}}
    differed = False
    for _ in range(100):
        intact.step(30)
        lesioned.step(30)
        state = lesioned.state()
        assert np.all(state["agent_inputs"][0, held] == 0.0)
        others = np.setdiff1d(np.arange(35), held)
        np.testing.assert_array_equal(state["agent_inputs"][0, others], state["agent_sensed"][0, others])
        differed = differed or not np.array_equal(state["position"], intact.state()["position"])
    assert differed
    # The same lesion carried by the controller itself runs alike.
    own = orbilon.Scene(2, controller=c.with_lesion(lesion))
    own.step(3000)
    assert_states_equal(own.state(), lesioned.state())


def test_clamped_neurons_hold_their_firing_and_state():
    c = orbilon.load_controller(NETWORK_FILE)
    scene = orbilon.Scene(3, controller=c, clamp={2: 0.9, 7: 0.0})
    free = orbilon.Scene(3, controller=c)
    assert scene.lesion() == {"inputs": (), "clamp": {2: 0.9, 7: 0.0}}
    for _ in range(20):
        scene.step(50)
        free.step(50)
        neurons = scene.neurons()
        assert neurons["firing"][2] == 0.9 and neurons["firing"][7] == 0.0
        assert neurons["state"][2] == 0.0 and neurons["state"][7] == 0.0  # the initial state
    assert free.neurons()["state"][2] != 0.0
    assert not np.array_equal(scene.state()["position"], free.state()["position"])


def test_the_headless_program_runs_the_same_lesion(headless_run):
    c = orbilon.load_controller(NETWORK_FILE)
    scene = orbilon.Scene(5, controller=c, lesion="eyes,30", clamp="4=0.25")
    scene.step(2000)
    result = headless_run(2000, 5, controller=NETWORK_FILE, lesion="eyes,30", clamp="4=0.25")
    state = scene.state()
    assert result["pose"] == (state["agent_position"][0, 0], state["agent_position"][0, 1],
                              state["agent_angle"][0])
    assert result["neurons"] == scene.neurons()["state"].tolist()


def test_a_lesion_changed_mid_run_acts_from_the_next_step():
    c = orbilon.load_controller(NETWORK_FILE)
    scene, reference = orbilon.Scene(7, controller=c), orbilon.Scene(7, controller=c)
    scene.step(400)
    reference.step(400)
    snap = scene.snapshot()
    scene.set_lesion("eyes", clamp=[5])
    assert scene.lesion() == {"inputs": tuple(range(14)), "clamp": {5: 0.0}}
    assert scene.neurons()["firing"][5] == 0.0  # at once
    scene.step()
    assert np.all(scene.state()["agent_inputs"][0, EYES] == 0.0)
    # A scene built with that lesion and given the same state runs alike from there.
    built = orbilon.Scene(7, controller=c, lesion="eyes", clamp=[5])
    built.restore(snap)
    built.step(1)
    assert_states_equal(built.state(), scene.state())
    scene.step(600)
    built.step(600)
    assert_states_equal(built.state(), scene.state())
    scene.set_lesion()  # none again
    assert scene.lesion() == {"inputs": (), "clamp": {}}
    scene.restore(snap)
    scene.step(601)
    reference.step(601)
    assert_states_equal(scene.state(), reference.state())


def test_a_python_controller_receives_the_lesioned_inputs():
    received = []

    def controller(inputs):
        received.append(inputs.copy())
        return np.float32([1, 0, 0.6, 0, 1])

    world = orbilon.World(6, 4)
    world.add_disc(0.3, 3.0, 3.0)
    world.add_agent(3.0, 1.0, 0.0, controller=controller, lesion="right-eye,axis")
    sensed = []
    for _ in range(200):
        world.step()
        sensed.append(world.state()["agent_sensed"][0])
    received, sensed = np.array(received), np.array(sensed)
    assert np.all(received[:, :7] == 0.0) and np.all(received[:, 30] == 0.0)
    assert sensed[:, :7].max() > 0.2 and sensed[:, 30].min() > 0.5
    np.testing.assert_array_equal(received[:, 7:30], sensed[:, 7:30])


def test_lesions_in_batches_rollouts_and_scene_files(tmp_path):
    c = orbilon.load_controller(NETWORK_FILE)
    alone = orbilon.Scene(8, controller=c, lesion="touch", clamp={0: 1.0})
    alone.step(1500)
    batch = orbilon.SceneBatch([8, 8], controller=c, threads=2, lesion="touch", clamp={0: 1.0})
    batch.step(1500)
    assert_states_equal(batch.state(1), alone.state())

    env = orbilon.Env(task="explore", max_episode_steps=500)
    lesioned = env.rollout(c, seed=4, lesion="eyes")
    assert lesioned == env.rollout(c.with_lesion("eyes"), seed=4)
    assert lesioned != env.rollout(c, seed=4)
    blind_python = pickle.loads(pickle.dumps(c.with_lesion("eyes")))
    shown = []

    def python(obs):
        shown.append(obs.copy())
        return blind_python(obs)

    assert env.rollout(python, seed=4, lesion="eyes") == lesioned
    assert np.all(np.array(shown)[:, EYES] == 0.0)

    scene_file = tmp_path / "scene.txt"
    scene_file.write_text("box 6 4\nagent 1.5 1 0.3\nagent 4.5 1 2.0\ndisc 0.3 3 3\n")
    world = orbilon.World.load(scene_file, controller=c, lesion="left-eye", clamp="1")
    for agent in range(2):
        assert world.lesion(agent) == {"inputs": tuple(range(7, 14)), "clamp": {1: 0.0}}
    world.set_lesion(None, agent=1)
    assert world.lesion(1) == {"inputs": (), "clamp": {}} and world.lesion(0)["clamp"] == {1: 0.0}
