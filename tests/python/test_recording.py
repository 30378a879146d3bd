"""Recordings from Python: Scene and World runs kept to the bit, an Env's
episodes one file each, Ctrl+C mid-run, files other tools read, refusals,
and the plot and video commands."""

import os
import shutil
import signal
import subprocess
import sys
import textwrap
import time

import numpy as np
import pytest

import orbilon
from orbilon.recording import frame_indices

from conftest import NETWORK_FILE

PYTHON = "/usr/bin/python3"


def live_state(scene):
    state = scene.state()
    neurons = scene.neurons()
    return {"poses": np.column_stack([state["position"], state["angle"]]),
            "inputs": state["agent_inputs"][0], "sensed": state["agent_sensed"][0],
            "outputs": state["agent_outputs"][0], "step": int(state["step"]), "time": float(state["time"]),
            "neurons": None if neurons is None else neurons["state"]}


@pytest.mark.parametrize("lesion", [None, "eyes,30"])
def test_a_scene_recorded_every_step_reads_back_to_the_bit(tmp_path, lesion):
    path = tmp_path / "run.h5"
    scene = orbilon.Scene(seed=3, controller=orbilon.load_controller(NETWORK_FILE), lesion=lesion)
    live = []
    with orbilon.Recorder(scene, path, contacts=True, seed=3, task="none") as recorder:
        for _ in range(300):
            scene.step()
            live.append(live_state(scene))
        scene.step(200)  # long calls are kept too
        live.append(live_state(scene))
    assert recorder.steps == 500 and path.exists() and not (tmp_path / "run.h5.partial").exists()
    run = orbilon.load_recording(path)
    assert run.complete and len(run) == 500
    for k, expected in list(enumerate(live[:300])) + [(499, live[300])]:
        assert run.step[k] == expected["step"] and run.time[k] == expected["time"]
        assert np.array_equal(run.poses[k], expected["poses"])
        assert np.array_equal(run.inputs[k, 0], expected["inputs"])
        assert np.array_equal(run.sensed[k, 0], expected["sensed"])
        assert np.array_equal(run.outputs[k, 0], expected["outputs"])
        assert np.array_equal(run.neuron_states[k], expected["neurons"])
    assert (lesion is None) == np.array_equal(run.inputs, run.sensed)
    assert np.isnan(run.reward).all()
    assert "\nctrnn-controller\n" in run.controllers[0] and run.seed == 3 and run.task == "none"
    assert run.body_names == scene.body_names
    assert sum(len(run.contacts_at(k)) for k in range(len(run))) > 0
    table = run.table()
    assert len(table) == 500 and table["agent 0 input axis length"].iloc[-1] == run.inputs[-1, 0, 30]
    assert table["disc 1 x"].iloc[7] == run.poses[7, 2, 0]
    assert table["agent 0 neuron 9 firing"].iloc[-1] == scene.neurons()["firing"][9]


def test_every_kth_step_and_a_world_of_ones_own(tmp_path):
    world = orbilon.World(4, 3)
    world.add_disc(0.2, 3, 2)
    world.add_agent(1.5, 1.5, 0.5, seed=9)
    world.add_capsule(0.3, 0.1, 2, 0.5)
    with orbilon.Recorder(world, tmp_path / "w.h5", every=4):
        world.step(101)
    run = orbilon.load_recording(tmp_path / "w.h5")
    assert list(run.step) == list(range(4, 101, 4))
    # Rows as a scene file builds them: the agent's discs, the disc, the capsule.
    assert run.body_names == ["agent 0 left disc", "agent 0 right disc", "disc 1", "capsule 1"]
    assert run.scene.splitlines()[0] == "box 4 3" and run.controllers == ["random-walk, seed not told to the recording"]


# Sends this process SIGINT once FILE.partial holds 1000 steps; a process of
# its own, since the stepping call keeps Python's threads waiting.
INTERRUPTER = """
import os, signal, sys, time, h5py
deadline = time.monotonic() + 60
while time.monotonic() < deadline:
    try:
        with h5py.File(sys.argv[1], "r", swmr=True) as f:
            if len(f["step"]) >= 1000:
                break
    except (OSError, KeyError):
        pass
    time.sleep(0.05)
os.kill(int(sys.argv[2]), signal.SIGINT)
"""


def test_ctrl_c_leaves_the_file_complete_up_to_the_step_reached(tmp_path):
    path = tmp_path / "stopped.h5"
    scene = orbilon.Scene(seed=5)
    partial = str(path) + ".partial"
    with pytest.raises(KeyboardInterrupt):
        with orbilon.Recorder(scene, path):
            helper = subprocess.Popen([PYTHON, "-c", INTERRUPTER, partial, str(os.getpid())])
            # Bounded, so that a lost signal fails the test, not the disc.
            scene.step(3_000_000)
    helper.wait(timeout=60)
    assert not os.path.exists(partial)
    run = orbilon.load_recording(path)
    assert run.complete and len(run) == scene.step_count >= 1000
    assert np.array_equal(run.step, np.arange(1, len(run) + 1))
    assert np.array_equal(run.poses[-1, :, :2], scene.state()["position"])


def test_plain_h5py_reads_the_file_and_its_units_without_orbilon(tmp_path):
    path = tmp_path / "plain.h5"
    scene = orbilon.Scene(seed=1)
    with orbilon.Recorder(scene, path):
        scene.step(50)
    check = textwrap.dedent("""
        import sys, h5py
        with h5py.File(sys.argv[1], "r") as f:
            assert f.attrs["format"] == "orbilon-recording" and f.attrs["format_version"] == 1
            assert list(f["poses"].attrs["columns"]) == ["x", "y", "angle"]
            assert list(f["poses"].attrs["units"])[0] == "world units"
            assert list(f["poses"].attrs["dimensions"]) == ["recorded step", "body", "column"]
            assert list(f.attrs["bodies"])[2] == "disc 1"
            assert list(f["inputs"].attrs["columns"])[30] == "axis length"
            assert list(f["outputs"].attrs["columns"])[4] == "length"
            assert list(f["time"].attrs["units"]) == ["seconds"]
            assert f["step"][-1] == 50 and f["inputs"].shape == (50, 1, 35)
            assert "orbilon" not in sys.modules
        print("ok")
    """)
    out = subprocess.run([PYTHON, "-c", check, str(path)], capture_output=True, text=True,
                         env={k: v for k, v in os.environ.items() if k != "PYTHONPATH"})
    assert out.returncode == 0 and out.stdout.strip() == "ok", out.stderr


def test_an_envs_episodes_go_to_numbered_files(tmp_path):
    env = orbilon.Env("forward", max_episode_steps=40)
    folder = tmp_path / "episodes"
    with orbilon.Recorder(env, folder) as recorder:
        rewards, positions = [], []
        for episode in range(2):
            env.reset(seed=episode)
            start = env.state()["position"]
            for _ in range(40):
                _, reward, _, truncated, _ = env.step(env.action_space.sample())
                rewards.append(reward)
                positions.append(env.state()["position"])
            # Truncated: the episode's file is closed and renamed at once.
            assert truncated and os.path.exists(recorder.files[-1])
        env.reset(seed=7)
        env.step(env.action_space.sample())
    assert [os.path.basename(f) for f in recorder.files] == ["episode-000001.h5", "episode-000002.h5",
                                                           "episode-000003.h5"]
    assert recorder.steps == 81
    runs = [orbilon.load_recording(f) for f in recorder.files]
    assert [len(r) for r in runs] == [40, 40, 1]
    assert np.array_equal(np.concatenate([runs[0].reward, runs[1].reward]), rewards)
    assert np.array_equal(runs[1].poses[-1, :, :2], positions[-1])
    assert runs[0].task == "forward" and "not replayable" in runs[0].controllers[0]
    # The scene text is the episode's start: its free discs where reset() put them.
    disc = [line for line in runs[1].scene.splitlines() if line.startswith("disc")][0].split()
    assert (float(disc[2]), float(disc[3])) == tuple(start[2])
    assert type(env).step is env.step.__func__  # its own methods again


def test_the_recorded_picture_is_the_live_one(tmp_path):
    path = tmp_path / "pictures.h5"
    scene = orbilon.Scene(seed=2, controller=orbilon.load_controller(NETWORK_FILE))
    live = {}
    with orbilon.Recorder(scene, path):
        for _ in range(400):
            scene.step()
            if scene.step_count in (1, 150, 400):
                live[scene.step_count] = scene.render()
    pictures = orbilon._orbilon._RecordedPictures(str(path), 100.0)
    for step, picture in live.items():
        assert np.array_equal(pictures.render(step - 1), picture), step
    assert not np.array_equal(live[1], live[400])


@pytest.mark.parametrize("times, fps, expected", [
    # Every step at 0.02 s filmed at 30 fps from 0.02 s: frames at 0.0533 s, 0.0867 s, ... show
    # the steps of 0.04 s, 0.08 s, ...
    ([0.02 * k for k in range(1, 11)], 30, [0, 1, 3, 5, 6, 8]),
    # Every 5th step (0.1 s apart) at 30 fps repeats each step three times.
    ([0.1, 0.2, 0.3], 30, [0, 0, 0, 1, 1, 1, 2]),
    ([0.5], 30, [0]),
])
def test_frames_show_the_last_recorded_step_at_or_before_their_time(times, fps, expected):
    assert list(frame_indices(times, fps)) == expected


def run_command(*arguments):
    return subprocess.run([PYTHON, "-m", *arguments], capture_output=True, text=True)


def test_the_plot_and_video_commands_write_their_files(tmp_path):
    path = tmp_path / "film.h5"
    scene = orbilon.Scene(seed=4, controller=orbilon.load_controller(NETWORK_FILE))
    with orbilon.Recorder(scene, path):
        scene.step(100)  # 2 s
    for picture in ("traces.png", "traces.svg"):
        out = run_command("orbilon.plot", "traces", str(path), "-o", str(tmp_path / picture))
        assert out.returncode == 0, out.stderr
    assert (tmp_path / "traces.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    assert "<svg" in (tmp_path / "traces.svg").read_text()[:400]
    if shutil.which("ffprobe") is None:
        pytest.skip("ffprobe is not installed")
    out = run_command("orbilon.video", str(path), str(tmp_path / "film.mp4"), "--fps", "25")
    assert out.returncode == 0, out.stderr
    probe = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                            "stream=nb_read_frames,width,height", "-of", "csv=p=0", str(tmp_path / "film.mp4")],
                           capture_output=True, text=True, check=True)
    assert probe.stdout.strip() == "600,400,50"  # from 0.02 s to 2 s at 25 fps


def test_files_that_are_no_recording_are_refused_by_name(tmp_path):
    good = tmp_path / "good.h5"
    scene = orbilon.Scene(seed=1)
    with orbilon.Recorder(scene, good):
        scene.step(3000)
    truncated = tmp_path / "truncated.h5"
    truncated.write_bytes(good.read_bytes()[: good.stat().st_size // 2])
    text = tmp_path / "scene.txt"
    text.write_text("box 6 4\n")
    cases = {tmp_path / "missing.h5": "cannot be opened", text: "not an HDF5 file",
             truncated: "damaged or truncated"}
    for path, complaint in cases.items():
        with pytest.raises(ValueError, match=complaint) as caught:
            orbilon.load_recording(path)
        assert str(caught.value).startswith(str(path))
        for command in (("orbilon.plot", "traces", str(path), "-o", str(tmp_path / "x.png")),
                        ("orbilon.video", str(path), str(tmp_path / "x.mp4"))):
            out = run_command(*command)
            assert out.returncode == 2 and complaint in out.stderr and "Traceback" not in out.stderr, out.stderr


def test_an_unwritable_target_is_an_os_error_and_the_old_file_stays(tmp_path):
    scene = orbilon.Scene(seed=1)
    with pytest.raises(OSError, match="No such file or directory") as caught:
        orbilon.Recorder(scene, tmp_path / "no" / "such" / "run.h5")
    assert "run.h5.partial" in str(caught.value)
    old = tmp_path / "old.h5"
    old.write_text("an older run")
    (tmp_path / "old.h5.partial").mkdir()
    with pytest.raises(OSError, match="Is a directory"):
        orbilon.Recorder(scene, old)
    assert old.read_text() == "an older run"
    with pytest.raises(ValueError, match="every must be 1 or more"):
        orbilon.Recorder(scene, tmp_path / "x.h5", every=0)
    with orbilon.Recorder(scene, tmp_path / "once.h5"):
        with pytest.raises(ValueError, match="recorded already"):
            orbilon.Recorder(scene, tmp_path / "twice.h5")


def test_an_envs_rollouts_are_recorded_with_what_the_controller_got(tmp_path):
    from conftest import NETWORK_FILE
    env = orbilon.Env(task="discriminate")
    net = orbilon.load_controller(NETWORK_FILE)
    with orbilon.Recorder(env, tmp_path) as recorder:
        total = env.rollout(net, seed=3, lesion="left-eye")
        final = env.state()
    run = orbilon.load_recording(recorder.files[0])
    assert len(run) == env.elapsed_steps and run.reward.sum() == total
    assert run.task == "discriminate" and "\nctrnn-controller\n" in run.controllers[0]
    assert run.lesions[0] and run.neuron_states.shape == (len(run), net.neurons)
    # What the network received, the left eye held at 0, and what the agent
    # sensed. In an environment a step's action is decided from what the
    # agent sensed in the step before.
    assert not run.inputs[:, 0, 7:14].any() and run.sensed[:, 0, 7:14].any()
    np.testing.assert_array_equal(run.inputs[1:, 0, :7], run.sensed[:-1, 0, :7])
    np.testing.assert_array_equal(run.poses[-1, :, :2], final["position"])
    assert not np.isnan(run.pushes).any()
    # The scene text is the task's own: the agent and its one object.
    assert sum(line.split()[0] in ("disc", "capsule") for line in run.scene.splitlines()) == 1
