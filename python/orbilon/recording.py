"""Recordings of runs: HDF5 files that other tools read without Orbilon.

    with orbilon.Recorder(scene, "run.h5"):        # a Scene or World
        scene.step(10_000)                          # every step it takes is kept
    run = orbilon.load_recording("run.h5")
    run.poses[-1], run.inputs[:, 0], run.table()

While a recording runs its data goes to PATH.partial, flushed about every
0.5 s; leaving the `with` block (also by Ctrl+C, whose KeyboardInterrupt
comes at a whole step) closes it and renames it to PATH, complete up to the
last step taken. A process that dies mid-run leaves PATH.partial, which
load_recording opens as it is (up to its last flush). A file that cannot be
written raises OSError naming it and the system's reason, and leaves an older
PATH as it was.

The file, read with plain h5py: the root's attributes tell the run ("format"
is "orbilon-recording", "format_version" 1, "scene" the bodies as a scene
file's text where they were when the recording started, "controllers" and
"lesions" one per agent, "seed", "task", "every", "time_step", "bodies" the
names of the pose rows, "neuron_counts" per agent). Each per-step dataset's
first dimension counts the recorded steps; its attributes "columns",
"units" and "dimensions" name the rest:

  step          uint64  (n,)         the world's step counter
  time          float64 (n,)         simulated seconds
  poses         float64 (n, B, 3)    x, y, angle of every moving body (an
                                     agent as its left and right disc)
  inputs        float32 (n, A, 35)   what each controller received, lesioned inputs 0
  sensed        float32 (n, A, 35)   what each agent sensed
  outputs       float32 (n, A, 5)    each agent's commands
  pushes        float64 (n, A, 4)    each drive's force, left x, y, right x, y
  neuron_states float64 (n, N)       every agent's neurons, agent by agent (if any)
  neuron_firing float64 (n, N)
  reward        float64 (n,)         the task's reward, NaN without one
  contacts      float64 (m, 5)       with contacts=True: point x, y, normal x, y, force
  contact_ranges uint64 (n, 2)       each step's first row of contacts and count

A file whose writer did not close it is in HDF5's single-writer mode: plain
h5py opens it with h5py.File(path, "r", swmr=True) (and the datasets may then
differ in length by up to a block: take the shortest).

An Env records each episode to its own file in a folder, named by its number
from 1: episode-000001.h5, episode-000002.h5, ... A new file starts at each
reset() and each rollout(), and closes when the episode ends or the recording
stops; the episodes are recorded in C++ as they run. A rollout's file holds
what its controller received after its lesion, its neurons and the task's
rewards, and names the controller; since an action acts in the step it is
given to, the inputs of step k are what the agent sensed in step k - 1. Steps
given through step() are "actions given to Env.step, not replayable".
"""

import math
import os

import numpy as np

from . import _orbilon

_PER_STEP = ("step", "time", "poses", "inputs", "sensed", "outputs", "pushes", "neuron_states",
             "neuron_firing", "reward")
_EPISODE_NAME = "episode-{:06d}.h5"


def _is_world(target):
    return isinstance(target, _orbilon.World)


def _is_env(target):
    return isinstance(target, _orbilon._EnvCore)


def _task_name(task):
    if task is None:
        return ""
    return task if isinstance(task, str) else getattr(task, "__qualname__", repr(task))


class Recorder:
    """Records a Scene's or World's steps to an HDF5 file, or an Env's
    episodes to a folder of them; a context manager.

    Recorder(scene_or_world, path, every=1, contacts=False, seed=None,
    task=None): every step the world takes through step() while the recording
    is open is kept if its number is a multiple of `every`; `contacts` keeps
    every step's contacts too; `seed` and `task` are written as the run's own
    (the world does not know its random walk's seed).

    Recorder(env, folder, every=1, contacts=False): each episode of the Env,
    from the next reset() or rollout() on, goes to folder/episode-NNNNNN.h5
    (numbered from 1), with its task's rewards.

    close() ends it (the `with` block does); `path` is the file (or the
    folder), `steps` the steps kept so far, `files` the episodes' files.
    """

    def __init__(self, target, path, every=1, contacts=False, seed=None, task=None):
        self.path = os.fspath(path)
        self.every = every
        self._files = []
        self._closed = False
        if _is_world(target):
            self._world = _orbilon._WorldRecorder(target, self.path, every, bool(contacts), seed,
                                                  _task_name(task))
            self._env = None
        elif _is_env(target):
            os.makedirs(self.path, exist_ok=True)
            self._world = None
            self._env = target
            target._record_episodes(self.path, every, bool(contacts))
        else:
            raise ValueError("Recorder records a Scene, a World or an Env, got "
                             f"{type(target).__name__}")

    @property
    def steps(self):
        if self._world is not None:
            return self._world.steps
        return self._steps if self._closed else self._env._recorded_steps

    @property
    def files(self):
        """The episodes' files so far (an Env's recording)."""
        if self._env is None or self._closed:
            return list(self._files)
        return list(self._env._recorded_files)

    def __enter__(self):
        return self

    def __exit__(self, kind, error, trace):
        try:
            self.close()
        except OSError:
            if error is None:
                raise
            # The run's own exception says more; the file stays as .partial.
        return False

    def close(self):
        """Writes what is left, closes the file and renames it from .partial.
        Does nothing the second time."""
        if self._closed:
            return
        self._closed = True
        if self._world is not None:
            self._world.close()
            return
        self._steps = self._env._recorded_steps
        self._files = self._env._stop_recording()


class Recording:
    """A recording read back: the per-step arrays as NumPy arrays (see the
    module's description; `contacts` and `contact_ranges` only when they
    were kept), the run's attributes, and table() of the per-step columns.
    `complete` is False for a file its writer did not close."""

    def __init__(self, path, arrays, attributes, complete):
        self.path = path
        self.complete = complete
        self.attrs = attributes
        for name, value in arrays.items():
            setattr(self, name, value)
        for name in ("scene", "task", "orbilon_version"):
            setattr(self, name, attributes[name])
        self.controllers = list(attributes["controllers"])
        self.lesions = list(attributes["lesions"])
        self.body_names = list(attributes["bodies"])
        self.neuron_counts = [int(n) for n in attributes["neuron_counts"]]
        self.seed = int(attributes["seed"])
        self.every = int(attributes["every"])
        self.time_step = float(attributes["time_step"])
        if not hasattr(self, "neuron_states"):
            self.neuron_states = np.empty((len(self.step), 0))
            self.neuron_firing = np.empty((len(self.step), 0))

    def __len__(self):
        return len(self.step)

    def __repr__(self):
        return (f"<Recording {self.path!r}: {len(self)} steps, {len(self.body_names)} bodies, "
                f"{self.inputs.shape[1]} agent(s){'' if self.complete else ', not closed by its writer'}>")

    def contacts_at(self, index):
        """The contacts of recorded step `index`, (k, 5): point x, y, normal
        x, y, force. ValueError when the recording kept none."""
        if not hasattr(self, "contact_ranges"):
            raise ValueError(f"{self.path}: this recording kept no contacts (record with contacts=True)")
        first, count = self.contact_ranges[index]
        return self.contacts[first:first + count]

    def table(self):
        """The per-step columns as a pandas DataFrame, one row per recorded
        step: step, time, reward, then each body's x, y, angle ("disc 1 x"),
        each agent's inputs, sensed values, outputs and pushes ("agent 0 input
        right eye 3", "agent 0 sensed ...", "agent 0 output length", "agent 0
        push left x") and the neurons ("agent 0 neuron 2 state", "... firing")."""
        import pandas as pd

        columns = {"step": self.step, "time": self.time, "reward": self.reward}
        for b, name in enumerate(self.body_names):
            for c, part in enumerate(("x", "y", "angle")):
                columns[f"{name} {part}"] = self.poses[:, b, c]
        names = {key: list(self.attrs["columns"][key]) for key in ("inputs", "outputs", "pushes")}
        for a in range(self.inputs.shape[1]):
            for kind, array, labels in (("input", self.inputs, names["inputs"]),
                                        ("sensed", self.sensed, names["inputs"]),
                                        ("output", self.outputs, names["outputs"]),
                                        ("push", self.pushes, names["pushes"])):
                for c, label in enumerate(labels):
                    columns[f"agent {a} {kind} {label}"] = array[:, a, c]
        neuron = 0
        for a, count in enumerate(self.neuron_counts):
            for j in range(count):
                columns[f"agent {a} neuron {j} state"] = self.neuron_states[:, neuron]
                columns[f"agent {a} neuron {j} firing"] = self.neuron_firing[:, neuron]
                neuron += 1
        return pd.DataFrame(columns)


def _text(value):
    return value.decode() if isinstance(value, bytes) else str(value)


def load_recording(path):
    """Reads a recording (also a PATH.partial left by a run that stopped
    without closing it) into a Recording. A file that is not a recording, is
    damaged or truncated, or was written in another format version raises
    ValueError naming the file and what is wrong."""
    import h5py

    path = os.fspath(path)
    checked = _orbilon._check_recording(path)  # the reader the window uses refuses what it cannot read
    n = int(checked["steps"])
    try:
        handle = h5py.File(path, "r")
    except OSError:
        handle = h5py.File(path, "r", swmr=True)
    with handle as f:
        attributes = {}
        for key, value in f.attrs.items():
            if isinstance(value, np.ndarray) and value.dtype.kind in "OSU":
                attributes[key] = [_text(v) for v in value]
            elif isinstance(value, (bytes, str)):
                attributes[key] = _text(value)
            else:
                attributes[key] = value
        arrays = {name: f[name][:n] for name in _PER_STEP if name in f}
        attributes["columns"] = {name: [_text(c) for c in f[name].attrs["columns"]] for name in arrays
                                 if "columns" in f[name].attrs}
        attributes["units"] = {name: [_text(u) for u in f[name].attrs["units"]] for name in arrays
                               if "units" in f[name].attrs}
        if "contact_ranges" in f:
            arrays["contact_ranges"] = f["contact_ranges"][:n]
            used = int(arrays["contact_ranges"][-1].sum()) if n > 0 else 0
            arrays["contacts"] = f["contacts"][:used]
    return Recording(path, arrays, attributes, bool(checked["complete"]))


def frame_indices(times, fps):
    """For a film at `fps` frames a second from the first recorded time to the
    last: the recorded step each frame shows, the last one at or before the
    frame's time."""
    times = np.asarray(times, dtype=np.float64)
    if len(times) == 0:
        return np.empty(0, dtype=np.int64)
    frames = int(math.floor((times[-1] - times[0]) * fps + 1e-6)) + 1
    at = times[0] + np.arange(frames) / fps
    # Times within a nanosecond count as the same: the recorded ones are sums
    # of 0.02 s steps, the frames' multiples of 1 / fps.
    return np.maximum(np.searchsorted(times, at + 1e-9, side="right") - 1, 0)
