"""The learning curve of an evolution as a PNG."""

import json
import os

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402  (after choosing the file-only backend)
import pandas as pd  # noqa: E402

from .evolution import EPISODES_FILE, FITNESS_FILE  # noqa: E402
from .results import MARK  # noqa: E402

UNITS = {"explore": "grid cells entered", "forward": "distance forward"}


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


def plot_learning_curve(fitness_csv, png, title=None):
    """Population mean with its spread, best member and centre per generation."""
    if os.path.isdir(fitness_csv):
        fitness_csv = os.path.join(fitness_csv, FITNESS_FILE)
    table = pd.read_csv(fitness_csv)
    missing = {"generation", "mean", "std", "max", "centre", "best_so_far"} - set(table.columns)
    if missing or table.empty:
        raise ValueError(f"{fitness_csv} is not a fitness table of orbilon.experiments")
    figure, axes = plt.subplots(figsize=(8, 5), dpi=100)
    g = table["generation"]
    axes.fill_between(g, table["mean"] - table["std"], table["mean"] + table["std"],
                      alpha=0.25, label="population mean ± std")
    axes.plot(g, table["mean"], label="population mean")
    axes.plot(g, table["max"], ":", label="best member")
    axes.plot(g, table["centre"], "--", label="centre")
    axes.plot(g, table["best_so_far"], label="best so far")
    axes.set_xlabel("generation")
    run = _arguments(os.path.dirname(os.path.abspath(fitness_csv)))
    unit = UNITS.get(run.get("task"), "return")
    axes.set_ylabel(f"fitness: {unit}, mean over a member's episodes")
    if title is None and run:
        title = (f"Evolving {_controller(run)} for \"{run['task']}\": population "
                 f"{run['population']}, {run['episodes']} episodes of {run['steps']} steps each")
    axes.set_title(title or "Learning curve")
    axes.grid(alpha=0.3)
    axes.legend(loc="lower right")
    figure.tight_layout()
    figure.savefig(png)
    plt.close(figure)
    return png
