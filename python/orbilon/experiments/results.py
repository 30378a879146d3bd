"""Results tables on disk that survive a stop at any moment.

A table is a CSV file whose first line records the arguments that produced
it. Each finished batch of episodes is appended in one write and synced, so a
stop loses at most the batch in flight and at worst leaves a last line cut
short; opening the table again drops that line and carries on. Nothing is
written before the first batch: a run refused at its cluster leaves the
folder as it was.

Each row is one episode: its number, generation, task, lesion ("none" when
intact, "neurons LIST" for clamped neurons, else the inputs held), controller, seed, return ("fitness"), and what the task reported at
its end: success (1 or 0) and object ("disc" or "capsule"), both empty for a
task that reports nothing. Tables written before lesions and outcomes were
recorded have the first six of these columns but the lesion; they resume as
they are.
"""

import csv
import io
import json
import math
import os

import numpy as np
import pandas as pd

MARK = "# orbilon.experiments "
COLUMNS = ["episode", "generation", "task", "lesion", "controller", "seed", "fitness", "success",
           "object"]
LEGACY_COLUMNS = ["episode", "generation", "task", "controller", "seed", "fitness"]
# What a row says before its episode has run; the rest are its outcome.
KEY_COLUMNS = COLUMNS[:COLUMNS.index("fitness")]
INTACT = "none"
# A lesion that holds neurons' firing: this, then the list clamp= takes ("3",
# "3,5=0.5"). Any other lesion but INTACT holds inputs at 0.
CLAMPED = "neurons "
DTYPES = {"episode": "int64", "generation": "int64", "task": "object", "lesion": "object",
          "controller": "int64", "seed": "int64", "fitness": "float64", "success": "Int64",
          "object": "object"}


class ResultsError(Exception):
    """A results file that cannot be used for this run (bad or foreign)."""


def describe_difference(mine, theirs):
    keys = sorted(set(mine) | set(theirs))
    changed = [k for k in keys if mine.get(k) != theirs.get(k)]
    return ", ".join(changed) or "format"


def _check_creatable(path):
    """Refuses, before any work, a results file that could not be created."""
    folder = os.path.dirname(os.path.abspath(path))
    while not os.path.exists(folder):
        folder = os.path.dirname(folder)
    if not os.path.isdir(folder):
        raise ResultsError(f"cannot create results file {path}: {folder} is not a folder")
    if not os.access(folder, os.W_OK | os.X_OK):
        raise ResultsError(f"cannot create results file {path}: {folder} is not writable")


def _empty(columns):
    return pd.DataFrame({c: pd.Series(dtype=DTYPES[c]) for c in columns})


def rollout_lesion(lesion):
    """Env.rollout's (lesion, clamp) for a lesion of the table. An empty
    lesion replaces a controller's own: intact is intact."""
    if lesion.startswith(CLAMPED):
        return "", lesion[len(CLAMPED):]
    return ("" if lesion == INTACT else lesion), None


def outcome_of(info):
    """(success, object) of an episode's last info: success True/False/None,
    object a string ("" when the task names none)."""
    success = info.get("success")
    return (None if success is None else bool(success)), str(info.get("object") or "")


class ResultsTable:
    """Episodes already done for one set of arguments, and the file they go to."""

    def __init__(self, path, arguments):
        self.path = os.fspath(path)
        self.arguments = arguments
        self._header = MARK + json.dumps(arguments, sort_keys=True, separators=(",", ":"))
        # What the first write must do first: create the file, or cut off a
        # line a stop left short (its length in bytes).
        self._created, self._complete = True, None
        self.columns = COLUMNS
        if os.path.exists(self.path):
            self._opened = self._read_existing()
        else:
            _check_creatable(self.path)
            self._opened = _empty(COLUMNS)
            self._created = False
        self._episodes = set(self._opened["episode"].tolist())
        # What is written is not also kept in memory (a study writes
        # millions of rows): `done` reads the file again when asked.
        self._written = False
        self._done = self._opened
        self._index = None  # the opened rows by episode, built when first looked up

    @property
    def legacy(self):
        """Whether the file has the six columns of tables from before lesions
        and outcomes were recorded."""
        return self.columns is LEGACY_COLUMNS

    def _create(self):
        directory = os.path.dirname(self.path)
        if directory:
            os.makedirs(directory, exist_ok=True)
        with open(self.path, "w", encoding="utf-8") as f:
            f.write(self._header + "\n" + ",".join(COLUMNS) + "\n")
            f.flush()
            os.fsync(f.fileno())

    def _read_existing(self):
        try:
            with open(self.path, "rb") as f:
                raw = f.read()
        except OSError as e:
            raise ResultsError(f"cannot read results file {self.path}: {e.strerror}") from e
        try:
            text = raw.decode("utf-8")
        except UnicodeDecodeError:
            raise ResultsError(f"{self.path} is not a results table of orbilon.experiments") from None
        # A stop in the middle of a write leaves a line without its newline.
        complete = text[: text.rfind("\n") + 1]
        lines = complete.split("\n")
        known = {",".join(COLUMNS): COLUMNS, ",".join(LEGACY_COLUMNS): LEGACY_COLUMNS}
        if not lines[0].startswith(MARK) or len(lines) < 3 or lines[1] not in known:
            raise ResultsError(f"{self.path} is not a results table of orbilon.experiments")
        self.columns = known[lines[1]]
        try:
            theirs = json.loads(lines[0][len(MARK):])
        except ValueError:
            raise ResultsError(f"{self.path} has a damaged first line") from None
        if lines[0] != self._header:
            raise ResultsError(
                f"{self.path} was written by a run with other arguments "
                f"(differs in: {describe_difference(self.arguments, theirs)}); "
                "give another results file or remove this one")
        done = self._parse("\n".join(lines[1:]))
        if len(complete) != len(raw):
            self._complete = len(complete.encode("utf-8"))
        return done

    def _parse(self, text):
        try:
            done = pd.read_csv(io.StringIO(text), float_precision="round_trip",
                               dtype={c: DTYPES[c] for c in self.columns},
                               keep_default_na=False, na_values={"success": [""]})
        except (ValueError, pd.errors.ParserError) as e:
            raise ResultsError(f"{self.path} has a damaged line: {e}") from None
        return done.drop_duplicates("episode", keep="first").reset_index(drop=True)

    @property
    def done(self):
        """Every episode in the table so far (episode numbers unique), with
        the table's own columns."""
        if self._written:
            with open(self.path, encoding="utf-8") as f:
                f.readline()
                self._done = self._parse(f.read())
            self._written = False
        return self._done

    def done_episodes(self):
        return self._episodes

    def outcomes(self, episodes):
        """fitness (float), success (float: 1, 0 or NaN) and object (str)
        arrays of the given episode numbers, which must be done."""
        episodes = np.asarray(episodes, dtype=np.int64)
        if self._index is None:
            self._index = self._opened.set_index("episode")
        found = self._index.reindex(episodes)
        if found["fitness"].isna().any():  # written since the table was opened
            found = self.done.set_index("episode").reindex(episodes)
            if found["fitness"].isna().any():
                raise KeyError(f"episodes not in {self.path}")
        if self.legacy:
            return (found["fitness"].to_numpy(), np.full(len(found), np.nan),
                    np.full(len(found), "", dtype=object))
        return (found["fitness"].to_numpy(), found["success"].astype("float64").to_numpy(),
                found["object"].to_numpy(dtype=object))

    def append(self, rows):
        """Writes one finished batch (a DataFrame with the columns of COLUMNS;
        lesion, success and object may be left out)."""
        rows = rows.copy()
        for column, default in (("lesion", INTACT), ("success", None), ("object", "")):
            if column not in rows:
                rows[column] = default
        self.append_records(rows[COLUMNS].itertuples(index=False, name=None))

    def append_records(self, records):
        """Writes one finished batch of (episode, generation, task, lesion,
        controller, seed, fitness, success, object) tuples in one synced
        write; success is True, False or None, object a string."""
        records = [self._record(*r) for r in records]
        if not records:
            return
        out = io.StringIO()
        # csv quotes a lesion list's commas. A float is written as repr
        # writes it, which reads back to the same bits: a resumed run
        # continues from exactly the numbers it stopped with.
        csv.writer(out, lineterminator="\n").writerows(records)
        if not self._created:
            self._create()
            self._created = True
        if self._complete is not None:
            with open(self.path, "r+b") as f:
                f.truncate(self._complete)
            self._complete = None
        with open(self.path, "a", encoding="utf-8") as f:
            f.write(out.getvalue())
            f.flush()
            os.fsync(f.fileno())
        self._written = True
        self._episodes.update(r[0] for r in records)

    def _record(self, episode, generation, task, lesion, controller, seed, fitness, success,
                obj):
        key = (int(episode), int(generation), str(task))
        fitness = float(fitness)
        if self.legacy:
            if lesion != INTACT or success is not None or obj:
                raise ResultsError(f"{self.path} has no columns for lesions and outcomes: "
                                   "give another results file")
            return key + (int(controller), int(seed), fitness)
        if success is not None and not (isinstance(success, float) and math.isnan(success)):
            success = int(bool(success))
        else:
            success = None  # written as an empty field
        return key + (str(lesion), int(controller), int(seed), fitness, success, str(obj))
