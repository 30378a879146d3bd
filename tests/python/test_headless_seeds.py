"""orbilon_headless seeds each agent of a scene file as World.load does: agent
0 with the run's seed, the others with seeds derived from it."""

import os
import subprocess

import numpy as np
import pytest

import orbilon


def test_every_agent_walks_as_in_world_load(tmp_path):
    program = os.environ.get("ORBILON_HEADLESS")
    if not program:
        pytest.skip("ORBILON_HEADLESS is not set (run the tests through CTest)")
    scene = tmp_path / "two.txt"
    scene.write_text("box 6 4\nagent 1.5 1.5 0\nagent 4.5 2.5 3.14\n")
    out = subprocess.run([program, "2000", "5", str(scene)], check=True, capture_output=True, text=True).stdout
    poses = [[float(w) for w in line.split(":")[1].split()[1::2]] for line in out.splitlines() if " pose:" in line]
    world = orbilon.World.load(scene, seed=5)
    world.step(2000)
    state = world.state()
    expected = np.column_stack([state["agent_position"], state["agent_angle"]])
    assert np.array_equal(np.array(poses), expected)
    # Apart: the second agent's walk is not the first's.
    assert not np.array_equal(world.state()["agent_outputs"][0], world.state()["agent_outputs"][1])
