"""What an experiment runs: a controller architecture and parameter vectors.

An Architecture is small and plain, so that it travels to a worker with a
batch of parameter vectors and the worker builds each controller there; a
controller read from a file travels pickled instead.
"""

import hashlib
import json
from dataclasses import dataclass

import numpy as np

import orbilon

from .defaults import CTRNN, DEFAULT_NEURONS, KINDS, LINEAR, START_BIAS, START_GAIN, START_TAU

INPUTS, OUTPUTS = orbilon.INPUT_COUNT, orbilon.OUTPUT_COUNT
# A linear controller as one vector: the weights row by row, then the bias.
PARAMETERS = OUTPUTS * INPUTS + OUTPUTS


def controller_from_vector(vector):
    """A LinearController from its 180 parameters."""
    vector = np.asarray(vector, dtype=np.float64)
    return orbilon.LinearController(vector[:OUTPUTS * INPUTS].reshape(OUTPUTS, INPUTS),
                                    vector[OUTPUTS * INPUTS:])


def vector_from_controller(controller):
    """A LinearController's 180 parameters."""
    return np.concatenate([np.asarray(controller.weights, dtype=np.float64).ravel(),
                           np.asarray(controller.bias, dtype=np.float64).ravel()])


def selected_inputs(inputs):
    """A CTRNN's inputs (None, "eyes,push,30" or a sequence of names and
    indices) as ascending indices, or None for all of them."""
    if inputs is None:
        return None
    if isinstance(inputs, str) and not inputs.strip():
        raise ValueError("--inputs needs at least one input name or index")
    # The agent's own parser, reached through a lesion of the same list.
    held = orbilon.LinearController(np.zeros((OUTPUTS, INPUTS)), np.zeros(OUTPUTS), lesion=inputs)
    chosen = tuple(sorted(int(i) for i in held.lesion["inputs"]))
    return None if chosen == tuple(range(INPUTS)) else chosen


@dataclass(frozen=True)
class Architecture:
    """A controller's shape apart from its parameters.

    kind "linear" (the 5 x 35 affine map; nothing else) or "ctrnn": `neurons`
    (1 to 64), `inputs` (ascending indices, None: all 35), `symmetric` (one
    set of numbers for both halves of the body), `substeps` (Euler steps per
    world step). Use Architecture.of() to build one from user input.
    """

    kind: str = LINEAR
    neurons: int = 0
    inputs: tuple = None
    symmetric: bool = False
    substeps: int = 1

    @classmethod
    def of(cls, kind=LINEAR, neurons=None, inputs=None, symmetric=False, substeps=1):
        """Checks and normalises; ValueError says what is wrong."""
        if kind not in KINDS:
            raise ValueError(f"unknown controller {kind!r}: expected one of {', '.join(KINDS)}")
        if kind == LINEAR:
            given = [name for name, value in (("--neurons", neurons), ("--inputs", inputs))
                     if value is not None] + (["--symmetric"] if symmetric else []) + \
                    (["substeps"] if substeps != 1 else [])
            if given:
                raise ValueError(f"{', '.join(given)} only for --controller ctrnn: a linear "
                                 "controller has no neurons")
            return cls()
        neurons = DEFAULT_NEURONS if neurons is None else neurons
        if int(neurons) != neurons or neurons < 1:
            raise ValueError(f"a network needs at least 1 neuron, got {neurons}")
        architecture = cls(CTRNN, int(neurons), selected_inputs(inputs), bool(symmetric),
                           int(substeps))
        try:
            architecture.start()  # refuses what the network refuses, before any work
        except ValueError as e:
            raise ValueError(f"cannot build a network of {neurons} neurons: {e}") from None
        return architecture

    @classmethod
    def of_controller(cls, controller):
        if isinstance(controller, orbilon.LinearController):
            return cls()
        chosen = tuple(int(i) for i in controller.inputs)
        return cls(CTRNN, int(controller.neurons),
                   None if chosen == tuple(range(INPUTS)) else chosen,
                   bool(controller.symmetric), int(controller.substeps))

    def build(self, vector):
        """The controller with these parameters (within parameter_bounds)."""
        if self.kind == LINEAR:
            return controller_from_vector(vector)
        return orbilon.CtrnnController.from_parameters(
            np.asarray(vector, dtype=np.float64), self.neurons,
            inputs=None if self.inputs is None else list(self.inputs),
            substeps=self.substeps, symmetric=self.symmetric)

    def start(self):
        """The controller the search starts from: linear, zero weights and
        biases START_BIAS; a network, tau START_TAU, gain START_GAIN and every
        other number 0, so that every output is 0.5."""
        if self.kind == LINEAR:
            vector = np.zeros(PARAMETERS)
            vector[-OUTPUTS:] = START_BIAS
            return controller_from_vector(vector)
        n, m = self.neurons, INPUTS if self.inputs is None else len(self.inputs)
        return orbilon.CtrnnController(
            np.full(n, START_TAU), np.zeros(n), np.full(n, START_GAIN), np.zeros((n, m)),
            np.zeros((n, n)), np.zeros((OUTPUTS, n)), np.zeros(OUTPUTS),
            inputs=None if self.inputs is None else list(self.inputs),
            substeps=self.substeps, symmetric=self.symmetric)

    def arguments(self):
        """What a results table records of it, beside the run's other
        arguments; None for a linear one, whose runs predate the choice."""
        if self.kind == LINEAR:
            return None
        return {"kind": self.kind, "neurons": self.neurons,
                "inputs": "all" if self.inputs is None else list(self.inputs),
                "symmetric": self.symmetric, "substeps": self.substeps,
                "start_tau": START_TAU, "start_gain": START_GAIN}


def load_controller(path):
    """Any controller file; ValueError names the file when it cannot be used."""
    try:
        return orbilon.load_controller(path)
    except (OSError, ValueError) as e:
        raise ValueError(f"cannot read controller file {path}: {e}") from None


def _identity(controller):
    # A linear controller's numbers alone, as before there were other kinds:
    # grids of linear files keep their digests and resume.
    numbers = np.ascontiguousarray(controller.parameters, dtype=np.float64).tobytes()
    if isinstance(controller, orbilon.LinearController):
        return numbers
    shape = Architecture.of_controller(controller).arguments()
    shape["initial_state"] = [float(x) for x in controller.initial_state]
    return json.dumps(shape, sort_keys=True).encode() + numbers


def digest_of(controllers):
    """A short digest of controllers of any kind (architecture and numbers)."""
    return hashlib.sha256(b"".join(_identity(c) for c in controllers)).hexdigest()[:16]


def clamp_lesions(clamps, controllers, names, option="--clamp"):
    """The clamp lists as lesions of a results table ("neurons LIST"), each
    one that every controller (a network with those neurons) can take;
    `names` name the controllers in a refusal."""
    from .results import CLAMPED
    env = orbilon.Env(task="forward", max_episode_steps=1) if clamps else None
    for i, clamp in enumerate(clamps):
        if clamp in clamps[:i]:
            raise ValueError(f"{option} {clamp} is given twice")
        if not clamp.strip():
            raise ValueError(f"{option} needs neuron indices, as 3 or 3=0.5")
        for controller, name in zip(controllers, names):
            # The workers' own way in: what a one-step episode takes, theirs do.
            try:
                env.rollout(controller, seed=0, clamp=clamp)
            except ValueError as e:
                raise ValueError(f"{option} {clamp}: {name}: {e}") from None
    return [CLAMPED + clamp for clamp in clamps]
