import os
import subprocess

import numpy as np
import pytest

import orbilon

# Files kept in the repository, wherever the tests are run from.
REPOSITORY = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
NETWORK_FILE = os.path.join(REPOSITORY, "controllers", "ctrnn-10.txt")
FORWARD_FILE = os.path.join(REPOSITORY, "controllers", "forward.txt")

FORWARD = np.array([1, 0, 1, 0, 1], dtype=np.float32)


def constant(outputs):
    values = np.asarray(outputs, dtype=np.float32)
    return lambda inputs: values


@pytest.fixture(scope="session")
def headless_run():
    """Runs orbilon_headless [--controller FILE] [--lesion L] [--clamp C] STEPS SEED; returns
    {"pose": (x, y, angle), "neurons": list of floats or None} of the agent at the end."""
    program = os.environ.get("ORBILON_HEADLESS")
    if not program:
        pytest.skip("ORBILON_HEADLESS is not set (run the tests through CTest)")

    def run(steps, seed, controller=None, lesion=None, clamp=None):
        options = []
        for flag, value in (("--controller", controller), ("--lesion", lesion), ("--clamp", clamp)):
            if value is not None:
                options += [flag, str(value)]
        out = subprocess.run([program, *options, str(steps), str(seed)], check=True,
                             capture_output=True, text=True).stdout
        lines = out.splitlines()
        words = next(l for l in lines if l.startswith("agent pose:")).split()
        neurons = next((l for l in lines if l.startswith("agent neurons:")), None)
        return {"pose": (float(words[3]), float(words[5]), float(words[7])),
                "neurons": None if neurons is None else [float(w) for w in neurons.split()[2:]]}

    return run


@pytest.fixture(scope="session")
def headless(headless_run):
    """Runs orbilon_headless [--controller FILE] STEPS SEED; returns the agent's final (x, y, angle)."""
    return lambda steps, seed, controller=None: headless_run(steps, seed, controller)["pose"]


def assert_states_equal(a, b):
    assert a.keys() == b.keys()
    for key in a:
        assert a[key].dtype == b[key].dtype, key
        np.testing.assert_array_equal(a[key], b[key], err_msg=key, strict=True)


def latch_controller():
    """One self-exciting neuron that reads the eyes: low (firing near 0) until
    something comes into view, high from then on. Outputs 0 and 1 show it and
    cancel out in the right drive, as 2 and 3 do in the left one, so the agent
    stays where it is."""
    output_weights = np.zeros((5, 1))
    output_weights[:4, 0] = 10.0
    output_bias = np.array([-5.0, -5.0, -5.0, -5.0, np.log(3.0)])  # spring at 0.75
    return orbilon.CtrnnController([0.1], [-5.0], [1.0], np.full((1, 14), 5.0), [[10.0]],
                                   output_weights, output_bias, inputs="eyes")


def latch_world(**agent_options):
    """The latch's agent at (3, 1) looking along +y, and a disc out of sight
    behind it. Returns (world, show, hide): show() drags the disc in front of
    the agent, hide() back out of sight."""
    world = orbilon.World(6, 4)
    world.add_agent(3.0, 1.0, 0.0, controller=latch_controller(), **agent_options)
    world.add_disc(0.25, 5.4, 0.4)
    assert world.grab(5.4, 0.4)

    return world, lambda: world.move_grab(3.0, 2.6), lambda: world.move_grab(5.4, 0.4)
