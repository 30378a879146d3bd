"""The learning curve of an evolution as a PNG."""

import os

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402  (after choosing the file-only backend)
import pandas as pd  # noqa: E402

from .evolve import FITNESS_FILE  # noqa: E402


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
    axes.set_ylabel("fitness (mean return over the member's episodes)")
    axes.set_title(title or f"Learning curve: {os.path.dirname(os.path.abspath(fitness_csv))}")
    axes.grid(alpha=0.3)
    axes.legend(loc="lower right")
    figure.tight_layout()
    figure.savefig(png)
    plt.close(figure)
    return png
