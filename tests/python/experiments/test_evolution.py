"""The evolution strategy: reproducible, it learns, and a stopped run resumes."""

import filecmp
import os
import signal
import subprocess
import sys
import time

import numpy as np
import pandas as pd
import pytest

import orbilon
from orbilon.experiments import EvolutionStrategy, centred_ranks, evolve, plot_learning_curve

# A short run of the "explore" task. After GENERATIONS generations the mean
# fitness of the population must exceed generation 0's by at least MARGIN grid
# cells. On seed 11 it rises from 4.3 to 13.2 cells; seeds 1 to 5 gave rises
# of 4.5 to 12 cells, so the margin holds with room to spare.
ARGS = dict(task="explore", population=16, episodes=2, steps=400, sigma=0.1,
            learning_rate=0.1, seed=11)
GENERATIONS = 6
MARGIN = 3.0


def test_centred_ranks_weigh_by_rank_and_share_ties():
    np.testing.assert_array_equal(centred_ranks([3.0, -10.0, 100.0]), [0.0, -0.5, 0.5])
    np.testing.assert_array_equal(centred_ranks([1.0, 1.0, 2.0, 0.0]),
                                  [0.0, 0.0, 0.5, -0.5])


def test_strategy_climbs_a_known_slope():
    # Fitness rises along the first coordinate only: the centre must move that way.
    strategy = EvolutionStrategy(np.zeros(4), population=8, sigma=0.1, learning_rate=0.1, seed=1)
    for generation in range(5):
        members = strategy.ask(generation)
        assert members.shape == (9, 4)
        np.testing.assert_allclose(members[1:5] + members[5:], 2 * members[:1].repeat(4, 0), rtol=1e-15)
        strategy.tell(generation, members[:, 0])
    assert strategy.centre[0] > 0.5 * 5 * 0.1 and np.all(np.abs(strategy.centre[1:]) < strategy.centre[0])


@pytest.fixture(scope="module")
def uninterrupted(cluster, tmp_path_factory):
    out = tmp_path_factory.mktemp("evolve-a")
    table = evolve(cluster, str(out), generations=GENERATIONS, batch_size=4, progress=False, **ARGS)
    return out, table


def test_evolution_is_reproducible_and_raises_the_mean_fitness(cluster, uninterrupted, tmp_path):
    out, table = uninterrupted
    again = evolve(cluster, str(tmp_path), generations=GENERATIONS, batch_size=7, progress=False,
                   **ARGS)
    pd.testing.assert_frame_equal(table, again, check_exact=True)
    assert filecmp.cmp(out / "best.controller", tmp_path / "best.controller", shallow=False)

    first, last = table["mean"].iloc[0], table["mean"].iloc[-1]
    assert last >= first + MARGIN, f"mean fitness {first} -> {last}:\n{table}"

    # The saved controller is the best member seen, and it loads.
    best = orbilon.LinearController.load(str(out / "best.controller"))
    assert best is not None
    assert table["best_so_far"].iloc[-1] == table["max"].combine(table["centre"], max).max()

    png = plot_learning_curve(str(out), str(tmp_path / "curve.png"))
    assert open(png, "rb").read(8) == b"\x89PNG\r\n\x1a\n"


def _cli_evolve(out, env=None):
    args = ["--out", out, "--generations", GENERATIONS, "--workers", 2, "--batch-size", 4,
            "--no-progress"]
    for name, value in ARGS.items():
        args += ["--" + name.replace("_", "-"), value]
    return [sys.executable, "-m", "orbilon.experiments", "evolve", *map(str, args)]


def test_a_stopped_run_resumes_to_the_uninterrupted_table(uninterrupted, tmp_path):
    reference, table = uninterrupted
    out = tmp_path / "run"
    fitness = out / "fitness.csv"
    # Started from a background shell, a child inherits an ignored Ctrl+C.
    first = subprocess.Popen(_cli_evolve(str(out)), stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True,
                             preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
    deadline = time.monotonic() + 300
    while not (fitness.exists() and len(fitness.read_text().splitlines()) >= 2):
        assert first.poll() is None, first.communicate()
        assert time.monotonic() < deadline, "no generation finished"
        time.sleep(0.05)
    first.send_signal(signal.SIGINT)
    _, err = first.communicate(timeout=120)
    assert first.returncode == 130, err
    rows = pd.read_csv(fitness)
    assert 1 <= len(rows) < GENERATIONS, "the run ended before it could be stopped"

    # A stop in the middle of a write leaves a line cut short.
    with open(out / "episodes.csv", "a") as f:
        f.write("9999,5,explo")
    second = subprocess.run(_cli_evolve(str(out)), capture_output=True, text=True, timeout=600)
    assert second.returncode == 0, second.stderr

    assert filecmp.cmp(reference / "fitness.csv", fitness, shallow=False)
    assert filecmp.cmp(reference / "best.controller", out / "best.controller", shallow=False)
    episodes = pd.read_csv(out / "episodes.csv", skiprows=1, float_precision="round_trip")
    expected = pd.read_csv(reference / "episodes.csv", skiprows=1, float_precision="round_trip")
    pd.testing.assert_frame_equal(episodes.sort_values("episode").reset_index(drop=True),
                                  expected.sort_values("episode").reset_index(drop=True),
                                  check_exact=True)
