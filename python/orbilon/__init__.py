"""Orbilon from Python: the creature in its box as a scene, a learning
environment, your own controllers and worlds, and batches of scenes.

state() of a Scene or World is a dict of NumPy arrays:

  "position"          float64 (m, 2)  x, y of each moving body
  "angle"             float64 (m,)    radians, counter-clockwise
  "velocity"          float64 (m, 2)  velocity of the last step
  "angular_velocity"  float64 (m,)
  "agent_position"    float64 (a, 2)  midpoint of each agent's two discs
  "agent_angle"       float64 (a,)    direction from left to right disc, [0, 2 pi)
  "agent_axis_length" float64 (a,)    distance of the two disc centres
  "agent_inputs"      float32 (a, 35) what each agent's controller saw last
  "agent_outputs"     float32 (a, 5)  what it answered
  "step"              int64 ()        steps taken
  "time"              float64 ()      simulated seconds

The m rows are the world's bodies in the order they were added, without the
walls, each agent as its left disc then its right disc; ``body_names`` names
them. In the program's Scene: agent 0 left disc, agent 0 right disc, disc 1
to disc 6, capsule 1.
"""

from . import _orbilon
from ._orbilon import (  # noqa: F401
    INPUT_COUNT,
    OUTPUT_COUNT,
    Controller,
    LinearController,
    Scene,
    SceneBatch,
    Snapshot,
    World,
    __version__,
)
from .env import Env  # noqa: F401
from .spaces import Box  # noqa: F401

__all__ = ["Scene", "SceneBatch", "Snapshot", "World", "Env", "Box", "Controller", "LinearController", "INPUT_COUNT", "OUTPUT_COUNT",
           "__version__"]
