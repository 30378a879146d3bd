"""Orbilon from Python: the creature in its box as a scene, a learning
environment (Env, and VectorEnv: n of them stepped together in C++ threads,
with Gymnasium's vector API), your own controllers and worlds, and batches of
scenes.

state() of a Scene or World is a dict of NumPy arrays:

  "position"          float64 (m, 2)  x, y of each moving body
  "angle"             float64 (m,)    radians, counter-clockwise
  "velocity"          float64 (m, 2)  velocity of the last step
  "angular_velocity"  float64 (m,)
  "agent_position"    float64 (a, 2)  midpoint of each agent's two discs
  "agent_angle"       float64 (a,)    direction from left to right disc, [0, 2 pi)
  "agent_axis_length" float64 (a,)    distance of the two disc centres
  "agent_inputs"      float32 (a, 35) what each agent's controller received last,
                                      its lesion's inputs held at 0
  "agent_sensed"      float32 (a, 35) what each agent itself sensed then, whatever
                                      the lesion
  "agent_outputs"     float32 (a, 5)  what it answered
  "step"              int64 ()        steps taken
  "time"              float64 ()      simulated seconds

The m rows are the world's bodies in the order they were added, without the
walls, each agent as its left disc then its right disc; ``body_names`` names
them. In the program's Scene: agent 0 left disc, agent 0 right disc, disc 1
to disc 6, capsule 1.

Controllers: LinearController and CtrnnController (a recurrent network with
memory) run in C++ with no Python call per step; both are ParametricController,
with one genome interface (parameters, parameter_names, parameter_bounds,
with_parameters, from_parameters), files (save, load, load_controller for any
kind) and pickles. Given to Scene, World.add_agent, World.load, SceneBatch or
Env.rollout, each scene runs its own copy from the controller's initial state.

Lesions: lesion= holds inputs at 0 in what the controller receives (None,
"eyes,touch,12" or a sequence of names and indices; names: eyes, left-eye,
right-eye, touch, left-touch, right-touch, axis, push, left-push, right-push)
and clamp= holds neurons' firing (None, "3,5=0.5", a sequence of neuron
indices held at 0 or a dict {neuron: firing}), wherever a controller is
given; World.set_lesion changes them mid-run and World.lesion tells them.
World.neurons(agent) gives a network's {"state", "firing"} (float64 (N,)),
and snapshots hold the neurons' states.

Recordings: `with Recorder(scene, "run.h5"): scene.step(n)` keeps every step
in an HDF5 file (an Env's episodes go to a folder, one file each);
load_recording(path) reads one back as NumPy arrays and a pandas table. See
orbilon.recording for the file's layout.
"""

# Each name loads its module on first use: NumPy and the compiled module take
# a tenth of a second, and a command line that only prints its help needs
# neither.
_COMPILED = ["INPUT_COUNT", "OUTPUT_COUNT", "Controller", "CtrnnController", "EpisodeRandom",
             "LinearController",
             "ParametricController", "Scene", "SceneBatch", "Snapshot", "World", "__version__",
             "load_controller"]
_WHERE = {**{name: "._orbilon" for name in _COMPILED},
          "Env": ".env", "VectorEnv": ".vector_env", "Box": ".spaces",
          "Recorder": ".recording", "Recording": ".recording", "load_recording": ".recording"}

__all__ = ["Scene", "SceneBatch", "Snapshot", "World", "Env", "VectorEnv", "Box", "Controller", "ParametricController",
           "LinearController", "CtrnnController", "EpisodeRandom", "load_controller", "INPUT_COUNT", "OUTPUT_COUNT",
           "Recorder", "Recording", "load_recording", "__version__"]


def __getattr__(name):
    from importlib import import_module
    if name == "_orbilon":
        return import_module("._orbilon", __name__)
    where = _WHERE.get(name)
    if where is None:
        raise AttributeError(f"module {__name__!r} has no attribute {name!r}")
    value = getattr(import_module(where, __name__), name)
    globals()[name] = value
    return value


def __dir__():
    return sorted(set(globals()) | set(_WHERE))
