"""Tasks by name: a built-in one ("forward", "explore", "discriminate"), or a
Python task class named as module:Class (see orbilon.Env's TASK OBJECTS),
imported and made with Class() wherever episodes run, on every worker too.

A scene file travels as its text: a worker on another machine has no such
file."""

import importlib
import os
import re
import tempfile
import traceback

from .defaults import DISCRIMINATE, DISCRIMINATE_STEPS, TASKS

_CLASS = re.compile(r"^[A-Za-z_]\w*(\.[A-Za-z_]\w*)*:[A-Za-z_]\w*(\.[A-Za-z_]\w*)*$")


def is_python_task(name):
    return name not in TASKS


def task_class(name):
    """The class named by module:Class (Class may be dotted)."""
    module, qualified = name.split(":")
    found = importlib.import_module(module)
    for part in qualified.split("."):
        found = getattr(found, part)
    return found


def task_object(name):
    """What orbilon.Env takes as its task: the built-in's name, or a new
    instance of the named class."""
    return name if name in TASKS else task_class(name)()


def _error(e):
    return f"{type(e).__name__}: {e}"


def check_task(name):
    """Refuses, with ValueError, a name that is neither a built-in task nor a
    class that imports, builds with no arguments and has a reward method."""
    if name in TASKS:
        return
    if not isinstance(name, str) or not _CLASS.match(name):
        raise ValueError(f"unknown task {name!r}: expected one of {', '.join(TASKS)}, or "
                         "module:Class for a Python task class")
    try:
        made = task_object(name)
    except Exception as e:  # whatever its module raises while importing
        raise ValueError(f"cannot use the task {name}: {_error(e)}") from None
    if not callable(getattr(made, "reward", None)):
        raise ValueError(f"the task {name} has no method reward(env, observation, action)")


def check_steps(task, steps):
    """Refuses episodes too short for the task to decide them."""
    if steps < 1:
        raise ValueError(f"steps must be at least 1, got {steps}")
    if task == DISCRIMINATE and steps < DISCRIMINATE_STEPS:
        raise ValueError(f"a {DISCRIMINATE} trial is decided within {DISCRIMINATE_STEPS} steps: "
                         f"--steps {steps} would end it undecided")


def read_scene(path, task):
    """The text of a scene file that `task` can run in; ValueError says why
    it cannot (unreadable, malformed, or a task that brings its own scene)."""
    import orbilon
    check_task(task)
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    except (OSError, UnicodeDecodeError) as e:
        raise ValueError(f"cannot read scene file {path}: "
                         f"{getattr(e, 'strerror', None) or e}") from None
    try:
        orbilon.Env(task=task_object(task), max_episode_steps=1, scene=path)
    except (OSError, ValueError) as e:
        message = str(e)
        raise ValueError(message if path in message else f"scene file {path}: {message}") from None
    return text


def environment(task, steps, scene_text):
    """An orbilon.Env for these; the scene given as a file's text."""
    import orbilon
    if scene_text is None:
        return orbilon.Env(task=task_object(task), max_episode_steps=steps)
    # orbilon.Env reads its scene from a file: one that lives as long as this call.
    with tempfile.NamedTemporaryFile("w", suffix=".scene", encoding="utf-8",
                                     delete=False) as f:
        f.write(scene_text)
    try:
        return orbilon.Env(task=task_object(task), max_episode_steps=steps, scene=f.name)
    finally:
        os.unlink(f.name)


def probe(name):
    """On a worker: None when the task can be used there, else why not."""
    try:
        made = task_object(name)
    except Exception as e:
        return f"cannot import {name}: {_error(e)}"
    if not callable(getattr(made, "reward", None)):
        return f"{name} has no method reward(env, observation, action)"
    return None


class TaskError(Exception):
    """A Python task raised while an episode ran."""


def describe_failure(name, seed, error):
    """The task's error and the last line of its traceback (where it was
    raised), in one line."""
    # One line, whatever the message holds.
    text = f"the task {name} raised {' '.join(_error(error).split())} in the episode of seed {seed}"
    frames = traceback.extract_tb(error.__traceback__)
    if frames:
        last = frames[-1]
        text += f' (File "{last.filename}", line {last.lineno}, in {last.name}'
        text += f": {last.line})" if last.line else ")"
    return text
