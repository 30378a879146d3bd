"""Tasks of one's own on the cluster: Python task classes imported by the
workers, their faults, and scene files sent as text."""

import filecmp
import os

import numpy as np
import pandas as pd

import orbilon
from orbilon.experiments import ResultsTable, controller_from_vector, evolve, grid, read_scene
from orbilon.experiments.__main__ import random_controllers

from .support import (RAISE_FLAG, ROOT, ForwardTask, RaisingTask, run_cli, serial_returns,
                      task_name, with_tasks_importable)

STEPS = 200


def _controllers():
    vectors = random_controllers(2, seed=3)
    return [controller_from_vector(v) for v in vectors] + \
        [orbilon.load_controller(str(ROOT / "controllers" / "ctrnn-10.txt"))]


def test_a_python_task_class_on_the_cluster_equals_the_built_in_task(cluster, tmp_path):
    python = task_name(ForwardTask)
    table = ResultsTable(tmp_path / "grid.csv", {"test": "python task"})
    done = grid(cluster, table, _controllers(), [0, 1, 7], [python, "forward"], STEPS,
                batch_size=2, progress=False)
    ours, theirs = done[done["task"] == python], done[done["task"] == "forward"]
    assert len(ours) == len(theirs) == 9
    np.testing.assert_array_equal(ours["fitness"].to_numpy(), theirs["fitness"].to_numpy())
    assert len(np.unique(ours["fitness"])) > 6, "the episodes are alike"
    assert ours["success"].isna().all() and (ours["object"] == "").all()

    # An evolution on it takes the very steps it takes on the built-in task.
    arguments = dict(population=4, episodes=2, steps=STEPS, selection_episodes=3, seed=2,
                     generations=2, progress=False)
    evolve(cluster, str(tmp_path / "python"), task=python, batch_size=3, **arguments)
    evolve(cluster, str(tmp_path / "builtin"), task="forward", batch_size=5, **arguments)
    for name in ("fitness.csv", "best.controller"):
        assert filecmp.cmp(tmp_path / "python" / name, tmp_path / "builtin" / name,
                           shallow=False), name


def _raising_seeds(seeds, steps):
    """Which of `seeds` make RaisingTask raise where the flag is set."""
    os.environ[RAISE_FLAG] = "1"
    try:
        env = orbilon.Env(task=RaisingTask(), max_episode_steps=steps)
        still = controller_from_vector(np.zeros(180))
        raising = []
        for seed in seeds:
            try:
                env.rollout(still, seed=seed)
            except RuntimeError:
                raising.append(seed)
        return raising
    finally:
        del os.environ[RAISE_FLAG]


def test_a_task_that_raises_on_a_worker_ends_the_run_and_keeps_what_finished(tmp_path):
    raising = _raising_seeds(range(40), STEPS)
    fine = [s for s in range(40) if s not in raising]
    assert raising and len(fine) >= 3
    # One batch: the two episodes before the raising one finish, the one after never runs.
    seeds = [fine[0], fine[1], raising[0], fine[2]]
    results = tmp_path / "raising.csv"
    command = ["grid", "--results", results, "--task", task_name(RaisingTask), "--random", 1,
               "--seeds", ",".join(map(str, seeds)), "--steps", STEPS, "--batch-size", 4,
               "--workers", 1, "--no-progress"]
    env = with_tasks_importable()
    done, _ = run_cli(*command, env=dict(env, **{RAISE_FLAG: "1"}))

    assert done.returncode == 2, done.stderr
    err = done.stderr.strip()
    assert len(err.splitlines()) == 1, err
    assert f"the task {task_name(RaisingTask)} raised RuntimeError: no reward left of x = 1.5" \
        in err
    assert f"in the episode of seed {raising[0]}" in err
    # Where it was raised: the last line of its traceback, with its source.
    assert 'support.py", line ' in err and \
        'in reward: raise RuntimeError(f"no reward left of x = {self.RAISE_LEFT_OF}")' in err
    assert "finished episodes are saved, the same command resumes" in err
    kept = pd.read_csv(results, skiprows=1, float_precision="round_trip")
    assert sorted(kept["seed"]) == sorted(seeds[:2])

    # Mended (here: the flag is gone), the same command finishes the table.
    done, _ = run_cli(*command, env=env)
    assert done.returncode == 0, done.stderr
    table = pd.read_csv(results, skiprows=1, float_precision="round_trip").sort_values("episode")
    assert list(table["seed"]) == seeds
    rows = [("forward", 0, s) for s in seeds]
    np.testing.assert_array_equal(table["fitness"],
                                  serial_returns(random_controllers(1, 0), rows, STEPS))


MODULE = '''\
from orbilon_test_elsewhere_base import Base


class Elsewhere(Base):
    pass
'''


def test_a_task_that_a_worker_cannot_import_is_refused_naming_the_worker(dask_processes,
                                                                         tmp_path):
    # The task's module is on this side's path and one worker's, not the other's
    # (nor in the folder the workers start in).
    modules = tmp_path / "modules"
    modules.mkdir()
    (modules / "orbilon_test_elsewhere.py").write_text(MODULE)
    (modules / "orbilon_test_elsewhere_base.py").write_text(
        "class Base:\n    def reward(self, env, observation, action):\n        return 0.0\n")
    env = dict(os.environ, PYTHONPATH=f"{modules}{os.pathsep}{os.environ['PYTHONPATH']}")
    address = dask_processes.scheduler()
    dask_processes.worker(address, env=env)
    dask_processes.worker(address)
    workers = dask_processes.wait_for_workers(address, 2)

    out = tmp_path / "run"
    done, _ = run_cli("evolve", "--task", "orbilon_test_elsewhere:Elsewhere", "--out", out,
                      "--generations", 1, "--population", 2, "--episodes", 1,
                      "--scheduler", address, "--no-progress", env=env)
    assert done.returncode == 2, done.stderr
    err = done.stderr.strip()
    assert len(err.splitlines()) == 1, err
    assert "workers that cannot use the task orbilon_test_elsewhere:Elsewhere" in err
    named = [w for w in workers if w in err]
    assert len(named) == 1, err
    assert "ModuleNotFoundError: No module named 'orbilon_test_elsewhere'" in err
    assert not out.exists()


def test_a_scene_travels_to_the_workers_as_its_text(cluster, tmp_path):
    path = tmp_path / "small-box.txt"
    path.write_text("box 4 3  # a smaller box\nagent 1 1.5 0.3\ndisc 0.2 3 1.5\n"
                    "capsule 0.3 0.1 2 2.4 0.5\n")
    controllers = _controllers()
    rows = [(task, c, s) for task in ("explore", "forward") for c in range(3) for s in (0, 4)]
    expected = serial_returns(controllers, rows, STEPS, scene=str(path))
    in_the_program_scene = serial_returns(controllers, rows, STEPS)
    assert not np.array_equal(expected, in_the_program_scene)

    text = read_scene(str(path), "explore")
    path.unlink()  # as on a worker of another machine
    table = ResultsTable(tmp_path / "scene.csv", {"test": "scene"})
    done = grid(cluster, table, controllers, [0, 4], ["explore", "forward"], STEPS,
                batch_size=2, progress=False, scene=text)
    np.testing.assert_array_equal(done["fitness"].to_numpy(), expected)
