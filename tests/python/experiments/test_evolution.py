"""The evolution strategy: reproducible, it learns, and a stopped run resumes."""

import filecmp
import signal
import subprocess
import sys
import time

import numpy as np
import pandas as pd
import pytest

import orbilon
from orbilon.experiments import (Architecture, Evolution, EvolutionStrategy, ResultsError,
                                 centred_ranks, evolve, plot_learning_curve)
from orbilon.experiments.__main__ import main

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

    # A linear run records the arguments it did before networks could be
    # evolved: runs from then resume.
    header = (out / "episodes.csv").read_text().splitlines()[0]
    assert '"start_bias":0.5' in header and '"controller"' not in header

    # The saved controller is the best member seen, and it loads.
    best = orbilon.LinearController.load(str(out / "best.controller"))
    assert best is not None
    assert table["best_so_far"].iloc[-1] == table["max"].combine(table["centre"], max).max()

    png = plot_learning_curve(str(out), str(tmp_path / "curve.png"))
    assert open(png, "rb").read(8) == b"\x89PNG\r\n\x1a\n"


def test_an_evolution_table_of_six_columns_resumes(cluster, uninterrupted, tmp_path):
    # As runs wrote them before lesions, outcomes and the selection set: the
    # training episodes of all but the last generation, nothing else.
    reference, _ = uninterrupted
    out = tmp_path / "old"
    out.mkdir()
    lines = (reference / "episodes.csv").read_text().splitlines()
    table = pd.read_csv(reference / "episodes.csv", skiprows=1, float_precision="round_trip")
    kept = table[table["generation"] < GENERATIONS - 1]
    old = ["episode", "generation", "task", "controller", "seed", "fitness"]
    (out / "episodes.csv").write_text("\n".join(
        [lines[0], ",".join(old)] + [f"{e},{g},{t},{c},{s},{f!r}" for e, g, t, c, s, f in
                                    kept[old].itertuples(index=False)]) + "\n")

    evolve(cluster, str(out), generations=GENERATIONS, batch_size=5, progress=False, **ARGS)
    for name in ("fitness.csv", "best.controller"):
        assert filecmp.cmp(reference / name, out / name, shallow=False), name

    def read(path):
        found = pd.read_csv(path, skiprows=1, float_precision="round_trip")
        return found.sort_values("episode").reset_index(drop=True)
    pd.testing.assert_frame_equal(read(out / "selection.csv"), read(reference / "selection.csv"),
                                  check_exact=True)
    resumed = read(out / "episodes.csv")
    assert list(resumed.columns) == old
    pd.testing.assert_frame_equal(resumed, read(reference / "episodes.csv")[old],
                                  check_exact=True)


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


# A small network on short episodes: enough to see it run, resume and save.
CTRNN_ARGS = dict(task="explore", population=4, episodes=2, steps=150, sigma=0.2,
                  learning_rate=0.2, seed=5)
CTRNN_GENERATIONS = 3


def _cli_ctrnn(out, generations, scheduler):
    args = ["evolve", "--out", out, "--generations", generations, "--controller", "ctrnn",
            "--neurons", 3, "--batch-size", 3, "--scheduler", scheduler, "--no-progress"]
    for name, value in CTRNN_ARGS.items():
        args += ["--" + name.replace("_", "-"), value]
    return list(map(str, args))


def test_a_ctrnn_evolves_resumes_and_saves_a_network_that_scores_its_fitness_again(
        cluster, tmp_path, capsys):
    out = tmp_path / "cli"
    # Part of the run, then the rest: the command line resumes it.
    assert main(_cli_ctrnn(out, CTRNN_GENERATIONS - 1, cluster.address)) == 0, capsys.readouterr().err
    assert main(_cli_ctrnn(out, CTRNN_GENERATIONS, cluster.address)) == 0, capsys.readouterr().err
    episodes = pd.read_csv(out / "episodes.csv", skiprows=1, float_precision="round_trip")
    assert len(episodes) == CTRNN_GENERATIONS * (CTRNN_ARGS["population"] + 1) * CTRNN_ARGS["episodes"]
    assert episodes["episode"].is_unique

    # The same as one uninterrupted run through the Python interface.
    reference = tmp_path / "api"
    table = evolve(cluster, str(reference), generations=CTRNN_GENERATIONS, batch_size=5,
                   progress=False, architecture=Architecture.of("ctrnn", neurons=3), **CTRNN_ARGS)
    assert filecmp.cmp(reference / "fitness.csv", out / "fitness.csv", shallow=False)
    assert filecmp.cmp(reference / "best.controller", out / "best.controller", shallow=False)

    best = orbilon.CtrnnController.load(str(out / "best.controller"))
    assert best.neurons == 3 and best.inputs == tuple(range(orbilon.INPUT_COUNT))
    assert np.all(best.tau >= best.euler_step)
    # It is the generation's best member that scored best on the selection
    # set, and it scores its training and selection fitness again.
    member_fitness = episodes.groupby(["generation", "controller"])["fitness"].mean()
    assert member_fitness.max() == table["best_so_far"].iloc[-1]
    generation = int(table["kept_generation"].iloc[-1])
    kept = table.iloc[generation]
    member = int(kept["best_member"])
    assert member_fitness[generation, member] == member_fitness[generation].max()
    assert kept["selection"] == table["selection"].max() == table["kept_selection"].iloc[-1]
    env = orbilon.Env(task=CTRNN_ARGS["task"], max_episode_steps=CTRNN_ARGS["steps"])
    seeds = episodes[(episodes["generation"] == generation) & (episodes["controller"] == member)]
    again = [env.rollout(best, seed=int(s)) for s in seeds.sort_values("episode")["seed"]]
    assert np.mean(again) == member_fitness[generation, member]
    selection = pd.read_csv(out / "selection.csv", skiprows=1, float_precision="round_trip")
    chosen = selection[selection["generation"] == generation].sort_values("episode")
    assert set(chosen["controller"]) == {member}
    again = [env.rollout(best, seed=int(s)) for s in chosen["seed"]]
    assert np.mean(again) == kept["selection"]
    assert len(set(episodes["fitness"])) > 1, "every member scored the same"

    # Another architecture, or the linear controller, is another run.
    for architecture in (Architecture.of("ctrnn", neurons=4), None):
        with pytest.raises(ResultsError, match=r"differs in: .*controller"):
            Evolution(str(out), architecture=architecture, **CTRNN_ARGS)


def test_clipping_keeps_every_member_and_the_centre_within_the_bounds():
    start = Architecture.of("ctrnn", neurons=2, inputs="axis").start()
    lower, upper = start.parameter_bounds
    taus = lower > -np.inf
    assert taus.sum() == 2 and np.all(lower[taus] == start.euler_step)
    # A centre on the bound and a wide search: half the draws fall below it.
    centre = start.parameters.copy()
    centre[taus] = start.euler_step
    strategy = EvolutionStrategy(centre, population=8, sigma=1.0, learning_rate=5.0, seed=2,
                                 bounds=start.parameter_bounds)
    on_bound = 0
    for generation in range(3):
        members = strategy.ask(generation)
        assert np.all(members >= lower) and np.all(members <= upper)
        on_bound += int(np.sum(members[:, taus] == start.euler_step))
        for member in members:  # each builds a network
            assert np.all(start.with_parameters(member).tau >= start.euler_step)
        # Fitness that pulls the time constants down.
        strategy.tell(generation, -members[:, taus].sum(axis=1))
        assert np.all(strategy.centre[taus] >= start.euler_step)
    assert on_bound > 3 * 8 // 2


def test_evolve_help_shows_the_controller_options_and_their_defaults(capsys):
    with pytest.raises(SystemExit) as done:
        main(["evolve", "--help"])
    assert done.value.code == 0
    text = " ".join(capsys.readouterr().out.split())
    for shown in ("--controller {linear,ctrnn}", "(default: linear)", "--neurons N",
                  "(default: 10; ctrnn only)", "--inputs LIST", "(default: all 35; ctrnn only)",
                  "--symmetric", "default: off", "clipped into the controller's parameter bounds",
                  "tau 1 s, gain 1, every other number 0", "zero weights, biases 0.5"):
        assert shown in text, shown
