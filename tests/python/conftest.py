import os
import subprocess

import numpy as np
import pytest

FORWARD = np.array([1, 0, 1, 0, 1], dtype=np.float32)


def constant(outputs):
    values = np.asarray(outputs, dtype=np.float32)
    return lambda inputs: values


@pytest.fixture(scope="session")
def headless():
    """Runs orbilon_headless [--controller FILE] STEPS SEED; returns the agent's final (x, y, angle)."""
    program = os.environ.get("ORBILON_HEADLESS")
    if not program:
        pytest.skip("ORBILON_HEADLESS is not set (run the tests through CTest)")

    def run(steps, seed, controller=None):
        options = [] if controller is None else ["--controller", str(controller)]
        out = subprocess.run([program, *options, str(steps), str(seed)], check=True,
                             capture_output=True, text=True).stdout
        line = next(l for l in out.splitlines() if l.startswith("agent pose:"))
        words = line.split()
        return float(words[3]), float(words[5]), float(words[7])

    return run


def assert_states_equal(a, b):
    assert a.keys() == b.keys()
    for key in a:
        assert a[key].dtype == b[key].dtype, key
        np.testing.assert_array_equal(a[key], b[key], err_msg=key, strict=True)
