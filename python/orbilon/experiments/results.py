"""Results tables on disk that survive a stop at any moment.

A table is a CSV file whose first line records the arguments that produced
it. Each finished batch of episodes is appended in one write and synced, so a
stop loses at most the batch in flight and at worst leaves a last line cut
short; opening the table again drops that line and carries on. Nothing is
written before the first batch: a run refused at its cluster leaves the
folder as it was.
"""

import io
import json
import os

import pandas as pd

MARK = "# orbilon.experiments "
COLUMNS = ["episode", "generation", "task", "controller", "seed", "fitness"]
DTYPES = {"episode": "int64", "generation": "int64", "task": "object", "controller": "int64",
          "seed": "int64", "fitness": "float64"}


class ResultsError(Exception):
    """A results file that cannot be used for this run (bad or foreign)."""


def _describe_difference(mine, theirs):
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


class ResultsTable:
    """Episodes already done for one set of arguments, and the file they go to."""

    def __init__(self, path, arguments):
        self.path = os.fspath(path)
        self.arguments = arguments
        self._header = MARK + json.dumps(arguments, sort_keys=True, separators=(",", ":"))
        # What the first write must do first: create the file, or cut off a
        # line a stop left short (its length in bytes).
        self._created, self._complete = True, None
        if os.path.exists(self.path):
            self._parts = [self._read_existing()]
        else:
            _check_creatable(self.path)
            self._parts = [pd.DataFrame({c: pd.Series(dtype=t) for c, t in DTYPES.items()})]
            self._created = False
        self._episodes = set(self._parts[0]["episode"].tolist())
        # Rows written since `done` was last read; plain tuples, cheap to add.
        self._records = []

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
        if not lines[0].startswith(MARK) or len(lines) < 3 or lines[1] != ",".join(COLUMNS):
            raise ResultsError(f"{self.path} is not a results table of orbilon.experiments")
        try:
            theirs = json.loads(lines[0][len(MARK):])
        except ValueError:
            raise ResultsError(f"{self.path} has a damaged first line") from None
        if lines[0] != self._header:
            raise ResultsError(
                f"{self.path} was written by a run with other arguments "
                f"(differs in: {_describe_difference(self.arguments, theirs)}); "
                "give another results file or remove this one")
        try:
            done = pd.read_csv(io.StringIO("\n".join(lines[1:])), float_precision="round_trip",
                               dtype=DTYPES)
        except (ValueError, pd.errors.ParserError) as e:
            raise ResultsError(f"{self.path} has a damaged line: {e}") from None
        if len(complete) != len(raw):
            self._complete = len(complete.encode("utf-8"))
        return done.drop_duplicates("episode", keep="first").reset_index(drop=True)

    @property
    def done(self):
        """Every episode in the table so far (episode numbers unique)."""
        if self._records:
            written = pd.DataFrame.from_records(self._records, columns=COLUMNS).astype(DTYPES)
            self._parts.append(written)
            self._records = []
        if len(self._parts) > 1:
            self._parts = [pd.concat(self._parts, ignore_index=True)]
        return self._parts[0]

    def done_episodes(self):
        return self._episodes

    def append(self, rows):
        """Writes one finished batch (a DataFrame with the table's columns)."""
        self.append_records(rows[COLUMNS].itertuples(index=False, name=None))

    def append_records(self, records):
        """Writes one finished batch of (episode, generation, task, controller,
        seed, fitness) tuples in one synced write."""
        records = [(int(e), int(g), str(t), int(c), int(s), float(f))
                   for e, g, t, c, s, f in records]
        # repr of a float reads back to the same bits, so a resumed run
        # continues from exactly the numbers it stopped with.
        text = "".join(f"{e},{g},{t},{c},{s},{f!r}\n" for e, g, t, c, s, f in records)
        if not self._created:
            self._create()
            self._created = True
        if self._complete is not None:
            with open(self.path, "r+b") as f:
                f.truncate(self._complete)
            self._complete = None
        with open(self.path, "a", encoding="utf-8") as f:
            f.write(text)
            f.flush()
            os.fsync(f.fileno())
        self._records.extend(records)
        self._episodes.update(r[0] for r in records)
