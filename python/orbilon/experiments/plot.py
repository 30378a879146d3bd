"""The learning curve of an evolution, or of a study of several runs, and an
evaluation's success per condition, as PNGs."""

import json
import os

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402  (after choosing the file-only backend)
from matplotlib.ticker import MaxNLocator  # noqa: E402
import numpy as np  # noqa: E402
import pandas as pd  # noqa: E402

from .evolution import EPISODES_FILE, FITNESS_FILE  # noqa: E402
from .results import MARK  # noqa: E402

UNITS = {"explore": "grid cells entered", "forward": "distance forward",
         "discriminate": "discrimination reward"}
REQUIRED = {"generation", "mean", "std", "max", "centre", "best_so_far"}


def _arguments(folder):
    """The evolution's arguments from its episodes table, if it is there."""
    try:
        with open(os.path.join(folder, EPISODES_FILE), encoding="utf-8") as f:
            first = f.readline()
        return json.loads(first[len(MARK):]) if first.startswith(MARK) else {}
    except (OSError, ValueError):
        return {}


def _controller(run):
    shape = run.get("controller")
    if not isinstance(shape, dict):
        return "a linear controller"
    return f"a {shape.get('neurons')}-neuron CTRNN"


def _read(fitness_csv):
    table = pd.read_csv(fitness_csv)
    missing = REQUIRED - set(table.columns)
    if missing or table.empty:
        raise ValueError(f"{fitness_csv} is not a fitness table of orbilon.experiments")
    return table


def _run_folders(folder):
    """The run-i folders of a study that have a fitness table, in order."""
    from .evaluation import study_runs
    runs = study_runs(folder)
    if runs == [folder]:
        return []
    return [r for r in runs if os.path.exists(os.path.join(r, FITNESS_FILE))]


def _title(run, runs=None):
    if not run:
        return None
    what = f" ({runs} runs)" if runs else ""
    return (f"Evolving {_controller(run)} for \"{run['task']}\"{what}: population "
            f"{run['population']}, {run['episodes']} episodes of up to {run['steps']} steps each")


def plot_learning_curve(fitness_csv, png, title=None):
    """A single run: population mean with its spread, best member, centre,
    best so far and the generation's best on the selection set. A study's
    folder (run-0, run-1, ...): see plot_study."""
    if os.path.isdir(fitness_csv):
        runs = _run_folders(fitness_csv)
        if runs:
            return plot_study(runs, png, title)
        fitness_csv = os.path.join(fitness_csv, FITNESS_FILE)
    table = _read(fitness_csv)
    figure, axes = plt.subplots(figsize=(8, 5), dpi=100)
    g = table["generation"]
    axes.fill_between(g, table["mean"] - table["std"], table["mean"] + table["std"],
                      alpha=0.25, label="population mean ± std")
    axes.plot(g, table["mean"], label="population mean")
    axes.plot(g, table["max"], ":", label="best member")
    axes.plot(g, table["centre"], "--", label="centre")
    axes.plot(g, table["best_so_far"], label="best so far")
    if "selection" in table:
        axes.plot(g, table["selection"], label="best member on the selection set")
    axes.set_xlabel("generation")
    run = _arguments(os.path.dirname(os.path.abspath(fitness_csv)))
    unit = UNITS.get(run.get("task"), "return")
    axes.set_ylabel(f"fitness: {unit}, mean over a member's episodes")
    axes.set_title(title or _title(run) or "Learning curve", fontsize=10)
    axes.grid(alpha=0.3)
    axes.legend(loc="lower right")
    figure.tight_layout()
    figure.savefig(png)
    plt.close(figure)
    return png


def _band(axes, generations, values, label, style="-"):
    """The median across runs (a line) and its quartiles (a band)."""
    low, median, high = np.nanpercentile(values, [25, 50, 75], axis=0)
    line, = axes.plot(generations, median, style, label=label)
    axes.fill_between(generations, low, high, alpha=0.2, color=line.get_color())


def plot_study(run_folders, png, title=None):
    """Across runs, per generation, the median and quartiles of the
    population's mean training fitness, of the best member's training
    fitness and of its score on the held-out selection set; below, when the
    task reports success, the best member's success rate on that set."""
    tables = [_read(os.path.join(r, FITNESS_FILE)) for r in run_folders]
    length = min(len(t) for t in tables)  # a run that is behind cuts the others
    generations = tables[0]["generation"].to_numpy()[:length]

    def column(name):
        return np.array([t[name].to_numpy(dtype=np.float64)[:length] for t in tables])

    success = "selection_success" in tables[0] and not np.isnan(column("selection_success")).all()
    figure, panels = plt.subplots(2 if success else 1, 1, figsize=(8, 7 if success else 5),
                                  dpi=100, sharex=True, squeeze=False)
    axes = panels[0][0]
    _band(axes, generations, column("mean"), "population mean (training)")
    _band(axes, generations, column("max"), "best member (training)", ":")
    if "selection" in tables[0]:
        _band(axes, generations, column("selection"), "best member (held-out selection)", "--")
    run = _arguments(run_folders[0])
    axes.set_ylabel(f"fitness: {UNITS.get(run.get('task'), 'return')}")
    axes.set_title(title or _title(run, len(run_folders)) or "Learning curves", fontsize=10)
    axes.xaxis.set_major_locator(MaxNLocator(integer=True))
    axes.text(0.01, 0.98, "lines: median across runs; bands: quartiles", transform=axes.transAxes,
              va="top", fontsize=8)
    axes.grid(alpha=0.3)
    axes.legend(loc="lower right", fontsize=8)
    if success:
        lower = panels[1][0]
        _band(lower, generations, 100 * column("selection_success"),
              "best member's success (held-out selection)", "--")
        _band(lower, generations, 100 * column("success"), "population's success (training)")
        lower.set_ylabel("success, %")
        lower.set_ylim(0, 100)
        lower.grid(alpha=0.3)
        lower.legend(loc="lower right", fontsize=8)
    panels[-1][0].set_xlabel("generation")
    figure.tight_layout()
    figure.savefig(png)
    plt.close(figure)
    return png


REPORT_REQUIRED = {"controller", "study", "condition", "mean_return"}
MEDIAN = ": median of "


def is_report_summary(path):
    """Whether `path` is an evaluation's summary CSV (NAME-summary.csv)."""
    try:
        columns = pd.read_csv(path, nrows=0).columns
    except (OSError, ValueError):
        return False
    return REPORT_REQUIRED <= set(columns)


def plot_report(summary_csv, png, title=None):
    """An evaluation's summary: per condition (intact, lesioned, neurons
    clamped), for each study the median over its runs as a bar with every
    run as a dot, and for each other controller a bar with its 95 %
    interval; success in % for a task that reports it, else the mean
    return."""
    table = pd.read_csv(summary_csv, keep_default_na=False, na_values={c: [""] for c in (
        "success", "success_low", "success_high", "mean_return", "mean_return_low",
        "mean_return_high")})
    if not is_report_summary(summary_csv) or table.empty:
        raise ValueError(f"{summary_csv} is not an evaluation summary of orbilon.experiments")
    judged = "success" in table and table["success"].notna().any()
    name = "success" if judged else "mean_return"
    scale = 100.0 if judged else 1.0
    conditions = list(dict.fromkeys(table["condition"]))
    medians = table["controller"].str.contains(MEDIAN, regex=False)
    studies = list(dict.fromkeys(table.loc[medians, "study"]))
    singles = list(dict.fromkeys(table.loc[(table["study"] == "") & ~medians, "controller"]))
    groups = [("study", s) for s in studies] + [("controller", c) for c in singles]
    width = 0.8 / max(len(groups), 1)
    figure, axes = plt.subplots(figsize=(max(6.0, 1.6 * len(conditions) + 2.0), 5), dpi=100)
    x = np.arange(len(conditions))
    for g, (kind, label) in enumerate(groups):
        at = x - 0.4 + width * (g + 0.5)
        if kind == "study":
            rows = table[(table["study"] == label) & medians]
            runs = table[(table["study"] == label) & ~medians]
            heights = [scale * rows.loc[rows["condition"] == c, name].iloc[0] for c in conditions]
            bars = axes.bar(at, heights, width, alpha=0.6,
                            label=f"{os.path.basename(label) or label}: median of runs")
            for i, c in enumerate(conditions):
                values = scale * runs.loc[runs["condition"] == c, name].to_numpy(dtype=np.float64)
                axes.plot(np.full(len(values), at[i]), values, "o", ms=4,
                          color=bars.patches[0].get_facecolor(), alpha=1.0)
        else:
            rows = table[(table["controller"] == label) & ~medians].set_index("condition")
            heights = np.array([scale * rows.loc[c, name] for c in conditions], dtype=np.float64)
            low = np.array([scale * rows.loc[c, f"{name}_low"] for c in conditions], dtype=np.float64)
            high = np.array([scale * rows.loc[c, f"{name}_high"] for c in conditions], dtype=np.float64)
            spread = np.vstack([heights - low, high - heights])
            axes.bar(at, heights, width, alpha=0.6, yerr=np.nan_to_num(spread), capsize=3,
                     label=os.path.basename(label) or label)
    axes.set_xticks(x)
    turned = len(conditions) > 4  # long names would run into each other
    axes.set_xticklabels(conditions, rotation=20 if turned else 0, ha="right" if turned else "center")
    axes.set_ylabel("success on the report set, %" if judged else "mean return on the report set")
    if judged:
        axes.set_ylim(0, 100)
    axes.set_title(title or "Held-out performance, intact and lesioned", fontsize=10)
    figure.text(0.01, 0.01, "bars: median over a study's runs (dots: each run), or a controller "
                "with its 95 % interval", fontsize=8)
    axes.grid(alpha=0.3, axis="y")
    axes.legend(loc="lower right", fontsize=8)
    figure.tight_layout(rect=(0, 0.04, 1, 1))
    figure.savefig(png)
    plt.close(figure)
    return png
