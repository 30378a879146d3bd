"""Episodes on the local cluster: the same numbers as in one process, nothing lost."""

import os
import signal
import urllib.error
import urllib.request

import numpy as np
import pandas as pd
import pytest

import orbilon
from orbilon.experiments import Cluster, ResultsTable, controller_from_vector, grid, run_episodes
from orbilon.experiments.__main__ import main, random_controllers

from .support import ROOT, listening_addresses, serial_returns

STEPS = 300


def test_grid_on_the_cluster_equals_the_same_episodes_run_serially(cluster, tmp_path):
    vectors = random_controllers(3, seed=7)
    seeds, tasks = [0, 1, 5, 12], ["explore", "forward"]
    path = tmp_path / "grid.csv"
    table = ResultsTable(path, {"test": "grid"})
    done = grid(cluster, table, vectors, seeds, tasks, STEPS, batch_size=5, progress=False)

    rows = list(done[["task", "controller", "seed"]].itertuples(index=False))
    assert len(rows) == len(tasks) * len(vectors) * len(seeds)
    expected = serial_returns(vectors, rows, STEPS)
    np.testing.assert_array_equal(done["fitness"].to_numpy(), expected)
    # Seeds vary the episodes, or the grid would show nothing.
    assert len(np.unique(expected)) > len(expected) // 2
    # The file holds the same numbers, bit for bit.
    again = ResultsTable(path, {"test": "grid"}).done.sort_values("episode")
    np.testing.assert_array_equal(again["fitness"].to_numpy(), expected)


def test_grid_runs_linear_and_ctrnn_files_side_by_side(cluster, tmp_path, capsys):
    linear = tmp_path / "linear.controller"
    controller_from_vector(random_controllers(1, seed=4)[0]).save(str(linear))
    files = [linear, ROOT / "controllers" / "ctrnn-10.txt"]
    results = tmp_path / "mixed.csv"
    # Three episodes per task: each network runs several episodes in a row on
    # one worker, and each must start at rest as in a fresh process.
    argv = ["grid", "--results", results, "--controller", files[0], "--controller", files[1],
            "--seeds", "0:3", "--steps", STEPS, "--batch-size", 3, "--scheduler", cluster.address,
            "--no-progress"]
    assert main(list(map(str, argv))) == 0, capsys.readouterr().err

    table = pd.read_csv(results, skiprows=1, float_precision="round_trip").sort_values("episode")
    rows = list(table[["task", "controller", "seed"]].itertuples(index=False))
    assert len(rows) == 2 * 3
    loaded = [orbilon.load_controller(str(f)) for f in files]
    assert isinstance(loaded[1], orbilon.CtrnnController)
    expected = serial_returns(loaded, rows, STEPS)
    np.testing.assert_array_equal(table["fitness"], expected)
    assert len(np.unique(expected[3:])) > 1, "the network's episodes are all alike"

    # The same files resume the finished table; another network is refused.
    before = results.read_bytes()
    assert main(list(map(str, argv))) == 0
    assert results.read_bytes() == before
    other = tmp_path / "other.controller"
    changed = loaded[1].parameters.copy()
    changed[-1] += 0.25  # an output bias
    loaded[1].with_parameters(changed).save(str(other))
    argv[argv.index(files[1])] = other
    assert main(list(map(str, argv))) == 2
    assert "other arguments (differs in: controllers)" in capsys.readouterr().err


@pytest.mark.parametrize("dashboard", [None, "127.0.0.1:0"])
def test_a_local_cluster_listens_on_loopback_only(dashboard):
    with Cluster(workers=2, dashboard=dashboard) as cluster:
        info = cluster.client.scheduler_info()
        assert len(info["workers"]) == 2
        assert all(a.startswith("tcp://127.0.0.1:") for a in [cluster.address, *info["workers"]])
        # As the system has them: this process holds the scheduler and the
        # nannies, each worker its own connections and HTTP pages.
        workers = list(cluster.client.run(os.getpid).values())
        for pid in workers:
            assert listening_addresses([pid]), "a worker that listens nowhere"
        listening = listening_addresses([os.getpid(), *workers])
        assert {host for host, _ in listening} == {"127.0.0.1"}, listening
        if dashboard is None:
            port = info["services"]["dashboard"]
            with pytest.raises(urllib.error.HTTPError) as missing:
                urllib.request.urlopen(f"http://127.0.0.1:{port}/status", timeout=30)
            assert missing.value.code == 404


class KillAWorkerAtFirstResult:
    """Progress that kills a worker busy with episodes when the first batch lands."""

    def __init__(self, client):
        self.client, self.killed, self.lost_tasks = client, None, []
        self.pids = client.run(os.getpid)

    def update(self, count):
        if self.killed:
            return
        busy = {w: keys for w, keys in self.client.processing().items() if keys}
        assert busy, "no worker had episodes left to run"
        worker, self.lost_tasks = next(iter(busy.items()))
        os.kill(self.pids[worker], signal.SIGKILL)
        self.killed = worker


def test_a_worker_killed_during_a_run_costs_no_result(cluster, tmp_path):
    # Long episodes, so that work is left when the first batch is in.
    steps = 80 * STEPS
    vectors = random_controllers(2, seed=3)
    episodes = pd.DataFrame({"episode": np.arange(48), "generation": 0, "task": "explore",
                             "controller": np.arange(48) % 2, "seed": np.arange(48) // 2})
    table = ResultsTable(tmp_path / "kill.csv", {"test": "kill"})
    progress = KillAWorkerAtFirstResult(cluster.client)
    done = run_episodes(cluster, table, episodes, vectors, steps, batch_size=2, progress=progress)

    assert progress.killed and progress.lost_tasks
    rows = list(episodes[["task", "controller", "seed"]].itertuples(index=False))
    np.testing.assert_array_equal(done["fitness"].to_numpy(), serial_returns(vectors, rows, steps))
    assert sorted(table.done["episode"]) == list(range(48))
    # The nanny replaced the dead worker: two workers again, the dead one gone.
    cluster.client.wait_for_workers(2, timeout=120)
    assert progress.killed not in cluster.client.scheduler_info()["workers"]


def _read(path):
    return pd.read_csv(path, skiprows=1, float_precision="round_trip", keep_default_na=False,
                       na_values={"success": [""]}).sort_values("episode")


def test_grid_runs_every_controller_with_every_lesion_and_records_the_outcomes(cluster, tmp_path,
                                                                               capsys):
    linear = tmp_path / "linear.controller"
    controller_from_vector(random_controllers(1, seed=9)[0]).save(str(linear))
    files = [ROOT / "controllers" / "ctrnn-10.txt", linear]
    lesions = ["none", "eyes", "touch,30"]
    results = tmp_path / "lesions.csv"
    argv = ["grid", "--results", results, "--task", "discriminate", "--task", "forward",
            "--seeds", "0:4", "--steps", 500, "--batch-size", 5, "--scheduler", cluster.address,
            "--no-progress"]
    for f in files:
        argv += ["--controller", f]
    for lesion in lesions:
        argv += ["--lesion", lesion]
    assert main(list(map(str, argv))) == 0, capsys.readouterr().err

    table = _read(results)
    assert len(table) == 2 * len(lesions) * len(files) * 4
    assert list(dict.fromkeys(table["lesion"])) == lesions
    loaded = [orbilon.load_controller(str(f)) for f in files]
    infos = []
    rows = list(table[["task", "controller", "seed"]].itertuples(index=False))
    expected = serial_returns(loaded, rows, 500, lesions=list(table["lesion"]), infos=infos)
    np.testing.assert_array_equal(table["fitness"], expected)
    for (task, lesion), part in table.groupby(["task", "lesion"]):
        if lesion != "none":  # each lesion reaches the controllers
            intact = table[(table["task"] == task) & (table["lesion"] == "none")]
            assert not np.array_equal(part["fitness"].to_numpy(), intact["fitness"].to_numpy())
    for row, info in zip(table.itertuples(), infos):
        if row.task == "discriminate":
            assert (bool(row.success), row.object) == (info["success"], info["object"])
        else:
            assert pd.isna(row.success) and row.object == "" and info == {}


def test_grid_clamps_neurons_beside_the_intact_network(cluster, tmp_path, capsys):
    network = ROOT / "controllers" / "discriminate-ctrnn.txt"
    results = tmp_path / "clamps.csv"
    argv = ["grid", "--results", results, "--controller", network, "--task", "discriminate",
            "--seeds", "0:6", "--steps", 500, "--clamp", "0", "--clamp", "3,5=0.5",
            "--scheduler", cluster.address, "--no-progress"]
    assert main(list(map(str, argv))) == 0, capsys.readouterr().err

    table = _read(results)
    lesions = ["none", "neurons 0", "neurons 3,5=0.5"]
    assert list(dict.fromkeys(table["lesion"])) == lesions
    assert len(table) == len(lesions) * 6
    rows = list(table[["task", "controller", "seed"]].itertuples(index=False))
    expected = serial_returns([orbilon.load_controller(str(network))], rows, 500,
                              lesions=list(table["lesion"]))
    np.testing.assert_array_equal(table["fitness"], expected)
    intact = table[table["lesion"] == "none"]["fitness"].to_numpy()
    for lesion in lesions[1:]:  # each clamp reaches the network
        assert not np.array_equal(table[table["lesion"] == lesion]["fitness"].to_numpy(), intact)
    # The printed summary: a row per condition, its mean return and success rate.
    printed = {line.split(" | ")[1]: line.strip("| ").split(" | ")
               for line in capsys.readouterr().out.splitlines() if line.startswith("| discriminate |")}
    assert list(printed) == lesions
    for lesion, cells in printed.items():
        part = table[table["lesion"] == lesion]
        assert cells[2:4] == [str(network), "6"]
        assert cells[4].startswith(f"{part['fitness'].mean():.3f} [")
        assert cells[5].startswith(f"{100 * part['success'].mean():.1f} [")


def _as_six_columns(path, keep):
    """The table as tables were written before lesions and outcomes, with
    only its first `keep` episodes."""
    lines = path.read_text().splitlines()
    table = pd.read_csv(path, skiprows=1, float_precision="round_trip", keep_default_na=False)
    table = table.sort_values("episode").iloc[:keep]
    old = ["episode", "generation", "task", "controller", "seed", "fitness"]
    path.write_text("\n".join([lines[0], ",".join(old)] +
                              [f"{e},{g},{t},{c},{s},{f!r}" for e, g, t, c, s, f in
                               table[old].itertuples(index=False)]) + "\n")


def test_a_grid_table_of_six_columns_resumes(cluster, tmp_path, capsys):
    results = tmp_path / "old.csv"
    argv = ["grid", "--results", results, "--random", 2, "--task", "explore", "--task",
            "forward", "--seeds", "0:3", "--steps", STEPS, "--batch-size", 2,
            "--scheduler", cluster.address, "--no-progress"]
    argv = list(map(str, argv))
    assert main(argv) == 0, capsys.readouterr().err
    complete = _read(results)
    _as_six_columns(results, keep=5)

    assert main(argv) == 0, capsys.readouterr().err
    assert results.read_text().splitlines()[1] == "episode,generation,task,controller,seed,fitness"
    resumed = _read(results)
    assert len(resumed) == len(complete) == 12
    np.testing.assert_array_equal(resumed["fitness"], complete["fitness"])
