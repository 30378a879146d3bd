"""The evaluation of a study: every kept controller on the report set, intact
and lesioned, with 95 % intervals.

The report set is never used by a run (see defaults): for "discriminate"
the first 500 seeds from 2**32 that give a disc and the first 500 that give
a capsule. Each controller runs every report seed intact, with both eyes
lesioned and with touch lesioned. A success rate's interval is Wilson's
score interval; a mean return's is the normal one (1.96 standard errors).
"""

import json
import math
import os
import re

import pandas as pd

import orbilon

from .controllers import clamp_lesions, digest_of, load_controller
from .defaults import CONDITIONS, DEFAULT_REPORT_EPISODES, REPORT_START
from .episodes import check_workers_can_run, grid_episodes, progress_bar, run_episodes
from .evolution import BEST_FILE, EPISODES_FILE, scene_digest
from .results import MARK, ResultsError, ResultsTable
from .seeds import report_seeds
from .tasks import check_steps, check_task, read_scene

REPORT_FILE = "report.csv"
SUMMARY_SUFFIX = "-summary.csv"
Z95 = 1.959963984540054  # the normal distribution's 97.5th percentile
_RUN = re.compile(r"^run-(\d+)$")


def wilson(successes, trials, z=Z95):
    """Wilson's score interval (lower, upper) of a binomial proportion."""
    if trials == 0:
        return math.nan, math.nan
    p = successes / trials
    spread = z * z / trials
    centre = (p + spread / 2) / (1 + spread)
    half = z / (1 + spread) * math.sqrt(p * (1 - p) / trials + spread / (4 * trials))
    return max(0.0, centre - half), min(1.0, centre + half)


def run_arguments(folder):
    """The arguments an evolution's episodes table records, or ResultsError."""
    path = os.path.join(folder, EPISODES_FILE)
    try:
        with open(path, encoding="utf-8") as f:
            first = f.readline()
        if first.startswith(MARK):
            return json.loads(first[len(MARK):])
    except (OSError, ValueError):
        pass
    raise ResultsError(f"{folder} holds no evolution run ({path} is missing or not a results "
                       "table of orbilon.experiments)")


def study_runs(folder):
    """The run folders of a study (run-0, run-1, ... in order), or the folder
    itself when it holds a single run."""
    if not os.path.isdir(folder):
        raise ResultsError(f"{folder} is not a folder")
    runs = sorted((int(m.group(1)), os.path.join(folder, name))
                  for name in os.listdir(folder) if (m := _RUN.match(name))
                  and os.path.isdir(os.path.join(folder, name)))
    return [path for _, path in runs] or [folder]


def kept_controllers(folder):
    """(label, controller file, run arguments) of every run of a study."""
    found = []
    for run in study_runs(folder):
        arguments = run_arguments(run)
        path = os.path.join(run, BEST_FILE)
        if not os.path.exists(path):
            raise ResultsError(f"{run} has no {BEST_FILE} yet: let its evolution finish a "
                               "generation first")
        found.append((os.path.normpath(run), path, arguments))
    return found


class Evaluation:
    """The controllers, the set and the table, checked before any work.

    `studies`: folders of evolutions (one run, or a study of several);
    `controllers`: other controller files. `task`, `steps`: the studies'
    unless given (needed without a study). `scene`: the scene file the
    studies ran in, if any. `results`: the episodes table (default
    report.csv in the first study's folder); the summary goes beside it.
    """

    def __init__(self, studies=(), controllers=(), task=None, steps=None, scene=None,
                 results=None, report_episodes=DEFAULT_REPORT_EPISODES, clamps=()):
        if not studies and not controllers:
            raise ValueError("nothing to evaluate: give a study's folder or --controller FILE")
        entries = []  # (label, file, group)
        runs = []
        for folder in studies:
            for label, path, arguments in kept_controllers(folder):
                entries.append((label, path, os.path.normpath(folder)))
                runs.append((label, arguments))
        entries += [(os.path.normpath(p), p, None) for p in controllers]
        self.task = task or self._agreed(runs, "task")
        self.steps = steps or self._agreed(runs, "steps") or 1000
        if self.task is None:
            raise ValueError("--task is needed when no study is given")
        check_task(self.task)
        check_steps(self.task, self.steps)
        self.scene = None if scene is None else read_scene(scene, self.task)
        wanted = None if self.scene is None else scene_digest(self.scene)
        for label, arguments in runs:
            theirs = arguments.get("scene")
            if theirs != wanted:
                ran = "a scene file" if theirs else "the task's own scene"
                wrong = "give that file with --scene" if wanted is None else f"not in {scene}"
                raise ValueError(f"{label} ran in {ran}: {wrong}")
        if report_episodes < 1:
            raise ValueError(f"--report-episodes must be at least 1, got {report_episodes}")
        self.labels = [label for label, _, _ in entries]
        self.groups = [group for _, _, group in entries]
        self.controllers = [load_controller(path) for _, path, _ in entries]
        # Then each neuron clamp asked for, named as its lesion reads.
        clamped = clamp_lesions(list(clamps), self.controllers, [path for _, path, _ in entries])
        self.conditions = list(CONDITIONS) + [(lesion, lesion) for lesion in clamped]
        self.seeds = report_seeds(self.task, report_episodes)
        self.results = results or os.path.join(
            studies[0] if studies else ".", REPORT_FILE)
        arguments = {"kind": "report", "task": self.task, "steps": self.steps,
                     "controllers": [len(self.controllers), digest_of(self.controllers)],
                     "labels": self.labels, "report_episodes": report_episodes,
                     "first_seed": REPORT_START, "conditions": [c for _, c in self.conditions],
                     "orbilon": orbilon.__version__}
        if self.scene is not None:
            arguments["scene"] = scene_digest(self.scene)
        self.table = ResultsTable(self.results, arguments)

    @staticmethod
    def _agreed(runs, key):
        values = {arguments.get(key) for _, arguments in runs}
        if len(values) > 1:
            raise ValueError(f"the studies differ in their {key}: " + ", ".join(
                f"{label}: {arguments.get(key)}" for label, arguments in runs))
        return values.pop() if values else None

    @property
    def summary_path(self):
        base, _ = os.path.splitext(self.results)
        return base + SUMMARY_SUFFIX

    def run(self, cluster, batch_size=None, progress=True):
        """Runs what the table lacks; writes and returns the summary."""
        check_workers_can_run(cluster, [self.task])
        episodes = grid_episodes(self.controllers, self.seeds, [self.task],
                                 [lesion for _, lesion in self.conditions])
        with progress_bar(len(episodes), len(self.table.done_episodes()), progress,
                          "evaluate") as bar:
            done = run_episodes(cluster, self.table, episodes, self.controllers, self.steps,
                                batch_size, bar, scene=self.scene)
        summary = summarise(done, self.labels, self.groups, self.conditions)
        summary.to_csv(self.summary_path, index=False, lineterminator="\n")
        return summary


def _rates(rows):
    """Success overall, of discs and of capsules: (k, n, rate, low, high) each."""
    out = {}
    for name, part in (("success", rows), ("discs", rows[rows["object"] == "disc"]),
                       ("capsules", rows[rows["object"] == "capsule"])):
        known = part["success"].dropna()
        k, n = int(known.sum()), len(known)
        low, high = wilson(k, n)
        out.update({f"{name}_k": k, f"{name}_n": n, name: k / n if n else math.nan,
                    f"{name}_low": low, f"{name}_high": high})
    return out


def _mean_return(rows):
    """The mean return with its normal 95 % interval (NaN for one episode)."""
    fitness = rows["fitness"].to_numpy()
    half = Z95 * fitness.std(ddof=1) / math.sqrt(len(fitness)) if len(fitness) > 1 else math.nan
    return {"mean_return": fitness.mean(), "mean_return_low": fitness.mean() - half,
            "mean_return_high": fitness.mean() + half}


def summarise(done, labels, groups, conditions=CONDITIONS):
    """One row per controller and condition ((name, lesion) pairs), then the
    median over each study's runs."""
    rows = []
    for (index, lesion), part in done.groupby(["controller", "lesion"], sort=False):
        condition = next(name for name, held in conditions if held == lesion)
        rows.append({"controller": labels[index], "study": groups[index] or "",
                     "condition": condition, "episodes": len(part), **_mean_return(part),
                     **_rates(part)})
    table = pd.DataFrame(rows)
    medians = []
    for study in dict.fromkeys(g for g in groups if g):
        for name, _ in conditions:
            part = table[(table["study"] == study) & (table["condition"] == name)]
            medians.append({"controller": f"{study}: median of {len(part)} runs", "study": study,
                            "condition": name, "episodes": int(part["episodes"].sum()),
                            "mean_return": part["mean_return"].median(),
                            **{k: part[k].median() for k in ("success", "discs", "capsules")}})
    table = pd.concat([table, pd.DataFrame(medians)], ignore_index=True) if medians else table
    counts = [c for c in table if c.endswith(("_k", "_n"))]
    return table.astype({c: "Int64" for c in counts})


def _cell(row, name):
    value = row.get(name)
    if value is None or (isinstance(value, float) and math.isnan(value)):
        return "–"
    low, high = row.get(f"{name}_low"), row.get(f"{name}_high")
    if low is None or (isinstance(low, float) and math.isnan(low)):
        return f"{100 * value:.1f}"
    return f"{100 * value:.1f} [{100 * low:.1f}, {100 * high:.1f}]"


def _return_cell(row):
    value, low = row["mean_return"], row.get("mean_return_low")
    if low is None or (isinstance(low, float) and math.isnan(low)):
        return f"{value:.3f}"
    return f"{value:.3f} [{low:.3f}, {row['mean_return_high']:.3f}]"


def grid_text(done, labels):
    """A grid's episodes as a Markdown table: a row per task, lesion and
    controller (labelled by `labels`), with the mean return and, for a task
    that reports success, the success rate in % with 95 % intervals."""
    lines = ["| task | lesion | controller | episodes | mean return | success |",
             "|---|---|---|---|---|---|"]
    for (task, lesion, index), part in done.groupby(["task", "lesion", "controller"], sort=False):
        row = {**_mean_return(part), **_rates(part)}
        lines.append(f"| {task} | {lesion} | {labels[index]} | {len(part)} | {_return_cell(row)} | "
                     f"{_cell(row, 'success')} |")
    return "\n".join(lines)


def table_text(summary):
    """The summary as a Markdown table: a row per controller (and median),
    per condition success overall, discs caught and capsules avoided in %
    with 95 % intervals; the mean return instead for a task without
    success."""
    judged = summary["success"].notna().any()
    names = list(dict.fromkeys(summary["condition"]))
    parts = ["success", "discs caught", "capsules avoided"] if judged else ["mean return"]
    head = ["controller"] + [f"{n}: {p}" for n in names for p in parts]
    lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    for controller, rows in summary.groupby("controller", sort=False):
        by = {r["condition"]: r for r in rows.to_dict("records")}
        cells = [controller]
        for name in names:
            row = by.get(name)
            if row is None:
                cells += ["–"] * len(parts)
            elif judged:
                cells += [_cell(row, k) for k in ("success", "discs", "capsules")]
            else:
                cells.append(_return_cell(row))
        lines.append("| " + " | ".join(cells) + " |")
    return "\n".join(lines)
