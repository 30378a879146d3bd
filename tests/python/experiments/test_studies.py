"""Studies of several runs: disjoint seed sets, resuming and extending, the
plot across runs, and the evaluation on the report set."""

import filecmp
import json
import math
import shutil

import pandas as pd
import pytest

import orbilon
from orbilon.experiments import (REPORT_START, SELECTION_START, TRAINING_END, Architecture,
                                 evolve, plot_learning_curve, report_seeds, selection_seeds,
                                 wilson)
from orbilon.experiments.__main__ import main

from .support import ROOT

# A tiny study of the task that needs the senses: enough to see every part.
RUNS, GENERATIONS, SELECTION = 2, 3, 6
ARGS = dict(task="discriminate", population=4, episodes=3, sigma=0.3, learning_rate=0.2,
            seed=4, selection_episodes=SELECTION)
NEURONS = 4


def _cli(out, scheduler, runs=RUNS, generations=GENERATIONS, **changed):
    arguments = dict(ARGS, **changed)
    argv = ["evolve", "--out", out, "--runs", runs, "--generations", generations,
            "--controller", "ctrnn", "--neurons", NEURONS, "--symmetric", "--batch-size", 2,
            "--scheduler", scheduler, "--no-progress"]
    for name, value in arguments.items():
        argv += ["--" + name.replace("_", "-"), value]
    return list(map(str, argv))


@pytest.fixture(scope="module")
def study(cluster, tmp_path_factory):
    out = tmp_path_factory.mktemp("study")
    summaries = evolve(cluster, str(out), generations=GENERATIONS, runs=RUNS, batch_size=3,
                       progress=False, architecture=Architecture.of("ctrnn", neurons=NEURONS,
                                                                    symmetric=True), **ARGS)
    return out, summaries


def _table(path):
    return pd.read_csv(path, skiprows=1, float_precision="round_trip", keep_default_na=False,
                       na_values={"success": [""]})


def _sorted(path):
    return _table(path).sort_values("episode").reset_index(drop=True)


def test_training_selection_and_report_seeds_never_meet(study, cluster, tmp_path):
    out, summaries = study
    assert [len(s) for s in summaries] == [GENERATIONS] * RUNS
    training, selection = set(), set()
    chosen = selection_seeds("discriminate", SELECTION)
    for i in range(RUNS):
        episodes = _table(out / f"run-{i}" / "episodes.csv")
        assert len(episodes) == GENERATIONS * (ARGS["population"] + 1) * ARGS["episodes"]
        seeds = set(episodes["seed"])
        assert max(seeds) < TRAINING_END
        assert not seeds & training, "two runs were judged on the same seeds"
        training |= seeds
        picked = _table(out / f"run-{i}" / "selection.csv")
        # The same fixed set for every generation's best member, half discs, half capsules.
        for generation, rows in picked.groupby("generation"):
            assert sorted(rows["seed"]) == sorted(chosen)
            assert sorted(rows["object"]) == ["capsule"] * 3 + ["disc"] * 3
            best = summaries[i].loc[generation, "best_member"]
            assert set(rows["controller"]) == {best}
        selection |= set(picked["seed"])
    # Disjoint by construction: ranges of the seed space, one after another.
    assert max(training) < TRAINING_END <= SELECTION_START <= min(selection)
    assert max(selection) < REPORT_START

    results = tmp_path / "report.csv"
    assert main(["evaluate", str(out), "--report-episodes", "8", "--results", str(results),
                 "--scheduler", cluster.address, "--no-progress"]) == 0
    reported = _table(results)
    report = set(reported["seed"])
    assert report == set(report_seeds("discriminate", 8)) and REPORT_START <= min(report)
    assert sorted(reported.drop_duplicates("seed")["object"]) == ["capsule"] * 4 + ["disc"] * 4
    assert not report & training and not report & selection and not selection & training


def _contents(folder):
    return {p.relative_to(folder): p.read_bytes() for p in sorted(folder.rglob("*"))
            if p.is_file()}


class StopAfter:
    """Progress that stops the run once `batches` batches are in."""

    def __init__(self, batches):
        self.left = batches

    def update(self, count):
        self.left -= 1
        if self.left == 0:
            raise KeyboardInterrupt


def test_a_resumed_study_equals_an_uninterrupted_one_and_may_grow(study, cluster, tmp_path,
                                                                   capsys):
    reference, _ = study
    out = tmp_path / "study"
    architecture = Architecture.of("ctrnn", neurons=NEURONS, symmetric=True)
    with pytest.raises(KeyboardInterrupt):
        evolve(cluster, str(out), generations=GENERATIONS, runs=RUNS, batch_size=2,
               progress=StopAfter(7), architecture=architecture, **ARGS)
    done = sum(len(_table(f)) for f in out.glob("run-*/*.csv"))
    assert 0 < done < RUNS * GENERATIONS * (5 * 3 + SELECTION)

    assert main(_cli(out, cluster.address)) == 0, capsys.readouterr().err
    for i in range(RUNS):
        run, expected = out / f"run-{i}", reference / f"run-{i}"
        for name in ("fitness.csv", "best.controller"):
            assert filecmp.cmp(run / name, expected / name, shallow=False), (i, name)
        for name in ("episodes.csv", "selection.csv"):
            pd.testing.assert_frame_equal(_sorted(run / name), _sorted(expected / name),
                                          check_exact=True)
    assert json.loads((out / "study.json").read_text()) == {"runs": RUNS,
                                                            "generations": GENERATIONS}

    # Refused, naming what differs; nothing changes.
    before = _contents(out)
    for changed, named in [(dict(runs=RUNS - 1), "--runs may add runs, not leave some out"),
                           (dict(generations=GENERATIONS - 1),
                            "--generations may add generations, not drop them"),
                           (dict(population=6), "(differs in: population)"),
                           (dict(selection_episodes=SELECTION + 2),
                            "(differs in: selection_episodes)")]:
        assert main(_cli(out, cluster.address, **changed)) == 2, changed
        assert named in capsys.readouterr().err, changed
    assert _contents(out) == before

    # More runs add runs; more generations continue every run.
    assert main(_cli(out, cluster.address, runs=RUNS + 1, generations=GENERATIONS + 1)) == 0
    for i in range(RUNS + 1):
        fitness = pd.read_csv(out / f"run-{i}" / "fitness.csv")
        assert list(fitness["generation"]) == list(range(GENERATIONS + 1))
        if i < RUNS:
            kept = pd.read_csv(reference / f"run-{i}" / "fitness.csv")
            pd.testing.assert_frame_equal(fitness.iloc[:GENERATIONS], kept, check_exact=True)
    header = (out / f"run-{RUNS}" / "episodes.csv").read_text().splitlines()[0]
    assert f'"seed":{ARGS["seed"] + RUNS}' in header

    png = plot_learning_curve(str(out), str(tmp_path / "study.png"))
    with open(png, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n"
    # Two panels, the lower one for the success rates: taller than a single run's.
    assert int.from_bytes(head[20:24], "big") == 700


def test_wilson_intervals_match_known_values():
    for successes, trials, low, high in [(8, 10, 0.4901625, 0.9433178),
                                         (0, 10, 0.0, 0.2775328), (10, 10, 0.7224672, 1.0),
                                         (500, 1000, 0.4690696, 0.5309304)]:
        found = wilson(successes, trials)
        assert found == pytest.approx((low, high), abs=1e-6), (successes, trials)
    assert all(math.isnan(x) for x in wilson(0, 0))


def test_evaluate_runs_the_kept_controllers_on_the_report_set(study, cluster, tmp_path, capsys):
    reference, _ = study
    out = tmp_path / "study"
    shutil.copytree(reference, out)
    other = ROOT / "controllers" / "ctrnn-10.txt"
    argv = ["evaluate", str(out), "--controller", str(other), "--report-episodes", "6",
            "--scheduler", cluster.address, "--no-progress"]
    assert main(argv) == 0
    printed = capsys.readouterr().out
    results, summary_path = out / "report.csv", out / "report-summary.csv"
    table = _sorted(results)
    labels = [str(out / "run-0"), str(out / "run-1"), str(other)]
    files = [out / "run-0" / "best.controller", out / "run-1" / "best.controller", other]
    controllers = [orbilon.load_controller(str(f)) for f in files]
    seeds = report_seeds("discriminate", 6)
    assert len(table) == len(controllers) * 3 * len(seeds)
    env = orbilon.Env(task="discriminate")
    for row in table.itertuples():
        lesion = None if row.lesion == "none" else row.lesion
        assert row.seed in seeds
        assert env.rollout(controllers[row.controller], seed=int(row.seed),
                           lesion=lesion) == row.fitness
        assert (env.last_info["success"], env.last_info["object"]) == (bool(row.success),
                                                                       row.object)
    assert set(table["lesion"]) == {"none", "eyes", "touch"}

    summary = pd.read_csv(summary_path)
    conditions = {"none": "intact", "eyes": "eyes lesioned", "touch": "touch lesioned"}
    for (index, lesion), rows in table.groupby(["controller", "lesion"]):
        row = summary[(summary["controller"] == labels[index]) &
                      (summary["condition"] == conditions[lesion])].iloc[0]
        discs, capsules = rows[rows["object"] == "disc"], rows[rows["object"] == "capsule"]
        assert (row["success_k"], row["success_n"]) == (rows["success"].sum(), 6)
        assert (row["discs_k"], row["discs_n"]) == (discs["success"].sum(), 3)
        assert (row["capsules_k"], row["capsules_n"]) == (capsules["success"].sum(), 3)
        assert (row["success_low"], row["success_high"]) == pytest.approx(
            wilson(rows["success"].sum(), 6))
    for condition in conditions.values():
        runs = summary[(summary["study"] == str(out)) & (summary["condition"] == condition)]
        median = runs[runs["controller"].str.contains("median")]
        assert len(median) == 1 and len(runs) == RUNS + 1
        assert median["success"].iloc[0] == pytest.approx(runs["success"].iloc[:RUNS].median())
    for label in labels + [f"{out}: median of {RUNS} runs"]:
        assert f"| {label} |" in printed, printed

    # The same command again finds nothing to do.
    before = results.read_bytes()
    assert main(argv) == 0
    assert results.read_bytes() == before


def test_evaluate_clamps_neurons_as_conditions_of_their_own(study, cluster, tmp_path, capsys):
    out, _ = study
    results = tmp_path / "clamps.csv"
    argv = ["evaluate", str(out), "--report-episodes", "4", "--results", str(results),
            "--clamp", "0", "--clamp", "1,2=0.5", "--scheduler", cluster.address, "--no-progress"]
    assert main(argv) == 0, capsys.readouterr().err
    printed = capsys.readouterr().out
    table = _sorted(results)
    clamps = {"neurons 0": "0", "neurons 1,2=0.5": "1,2=0.5"}
    assert list(dict.fromkeys(table["lesion"])) == ["none", "eyes", "touch", *clamps]
    env = orbilon.Env(task="discriminate")
    controllers = [orbilon.load_controller(str(out / f"run-{r}" / "best.controller"))
                   for r in range(RUNS)]
    for row in table[table["lesion"].isin(list(clamps))].itertuples():
        assert env.rollout(controllers[row.controller], seed=int(row.seed),
                           clamp=clamps[row.lesion]) == row.fitness
    summary = pd.read_csv(tmp_path / "clamps-summary.csv")
    for condition in clamps:
        rows = summary[summary["condition"] == condition]
        assert len(rows) == RUNS + 1  # each run and their median
        assert f"{condition}: success" in printed

    # plot draws the summary beside it, a bar group per condition.
    assert main(["plot", str(tmp_path / "clamps-summary.csv")]) == 0
    assert capsys.readouterr().out.strip() == str(tmp_path / "clamps.png")
    head = (tmp_path / "clamps.png").read_bytes()[:24]
    assert head[:8] == b"\x89PNG\r\n\x1a\n"
    # Five conditions widen the picture past three's 6 inches.
    assert int.from_bytes(head[16:20], "big") == int(100 * (1.6 * 5 + 2.0))


def test_record_best_records_held_out_episodes_of_each_kept_controller(study, cluster, tmp_path,
                                                                       capsys):
    out, _ = study
    copy = tmp_path / "study"
    shutil.copytree(out, copy)
    assert main(_cli(str(copy), cluster.address) + ["--record-best", "2"]) == 0, \
        capsys.readouterr().err
    env = orbilon.Env(task="discriminate")
    for run in range(RUNS):
        folder = copy / f"run-{run}"
        kept = orbilon.load_controller(str(folder / "best.controller"))
        for number, seed in enumerate(selection_seeds("discriminate", 2), start=1):
            recording = orbilon.load_recording(str(folder / "recordings" / f"episode-{number:06d}.h5"))
            total = env.rollout(kept, seed=int(seed))
            assert recording.complete and len(recording) == env.elapsed_steps
            assert recording.reward.sum() == total and recording.task == "discriminate"
            assert recording.controllers[0].split() == (folder / "best.controller").read_text().split()
