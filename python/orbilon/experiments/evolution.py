"""Evolving a controller (linear or a CTRNN) on the cluster, generation by
generation."""

import os

import numpy as np
import pandas as pd

import orbilon

from .controllers import START_BIAS, Architecture
from .episodes import check_task, progress_bar, run_episodes
from .es import EvolutionStrategy
from .results import ResultsTable

EPISODES_FILE = "episodes.csv"
FITNESS_FILE = "fitness.csv"
BEST_FILE = "best.controller"


def start_vector(architecture=None):
    """Where the search starts (see Architecture.start)."""
    return np.asarray((architecture or Architecture()).start().parameters, dtype=np.float64)


def fitness_row(generation, member_fitness):
    population = member_fitness[1:]
    return {"generation": generation, "mean": population.mean(), "std": population.std(),
            "min": population.min(), "max": population.max(), "centre": member_fitness[0]}


def _write_atomically(path, write):
    temporary = path + ".part"
    write(temporary)
    os.replace(temporary, path)


class Evolution:
    """An evolution's arguments and its results table, opened before any work.

    The strategy searches the controller's parameter vector (its
    `parameters`), starting from Architecture.start(): a linear controller
    with zero weights and biases 0.5, or a network with tau 1 s, gain 1 and
    every other number 0 (all outputs 0.5). Every member is clipped into the
    controller's `parameter_bounds` before it is judged, and the centre after
    each step: a network's time constants stay at or above its Euler step.

    `architecture`: an Architecture, or None for a linear controller. It is
    part of the run's arguments: a run resumes only with the same one.

    Writes out_dir/episodes.csv (every episode, resumable), out_dir/fitness.csv
    and out_dir/best.controller (the member with the best mean fitness so far,
    in its own kind's controller file). The number of generations may grow
    between runs: earlier ones are reused.
    """

    def __init__(self, out_dir, task="explore", population=32, episodes=4, steps=1000,
                 sigma=0.1, learning_rate=0.1, seed=0, architecture=None):
        check_task(task)
        for name, value in (("episodes", episodes), ("steps", steps)):
            if value < 1:
                raise ValueError(f"{name} must be at least 1, got {value}")
        if not sigma > 0:
            raise ValueError(f"sigma must be positive, got {sigma}")
        self.architecture = architecture or Architecture()
        start = self.architecture.start()
        self.strategy = EvolutionStrategy(start.parameters, population, sigma, learning_rate,
                                          seed, bounds=start.parameter_bounds)
        self.out_dir, self.task, self.episodes, self.steps = out_dir, task, episodes, steps
        self.members = population + 1
        arguments = {"kind": "evolve", "task": task, "population": population,
                     "episodes": episodes, "steps": steps, "sigma": sigma,
                     "learning_rate": learning_rate, "seed": seed, "start_bias": START_BIAS,
                     "orbilon": orbilon.__version__}
        # Absent for a linear controller: runs from before the choice resume.
        shape = self.architecture.arguments()
        if shape is not None:
            del arguments["start_bias"]
            arguments["controller"] = shape
        self.table = ResultsTable(os.path.join(out_dir, EPISODES_FILE), arguments)

    def run(self, cluster, generations, batch_size=None, progress=True):
        """Runs the generations not yet in the table; returns fitness per generation."""
        if generations < 1:
            raise ValueError(f"generations must be at least 1, got {generations}")
        strategy, table, members, episodes = self.strategy, self.table, self.members, self.episodes
        per_generation = members * episodes
        total = generations * per_generation
        rows, best = [], (-np.inf, None, None)
        with progress_bar(total, min(len(table.done), total), progress,
                          f"evolve {self.task}") as bar:
            for generation in range(generations):
                candidates = strategy.ask(generation)
                seeds = strategy.episode_seeds(generation, episodes)
                first = generation * per_generation
                plan = pd.DataFrame({
                    "episode": np.arange(first, first + per_generation, dtype=np.int64),
                    "generation": generation, "task": self.task,
                    "controller": np.repeat(np.arange(members), episodes),
                    "seed": np.tile(seeds, members)})
                done = run_episodes(cluster, table, plan, candidates, self.steps, batch_size, bar,
                                    self.architecture)
                fitness = done["fitness"].to_numpy().reshape(members, episodes).mean(axis=1)
                strategy.tell(generation, fitness)
                winner = int(np.argmax(fitness))
                if fitness[winner] > best[0]:
                    best = (fitness[winner], generation, candidates[winner])
                row = fitness_row(generation, fitness)
                row["best_so_far"] = best[0]
                rows.append(row)
                summary = pd.DataFrame(rows)
                _write_atomically(os.path.join(self.out_dir, FITNESS_FILE),
                                  lambda p: summary.to_csv(p, index=False, lineterminator="\n"))
                _write_atomically(os.path.join(self.out_dir, BEST_FILE),
                                  lambda p: self.architecture.build(best[2]).save(p))
                bar.set_postfix(generation=generation, mean=f"{row['mean']:.2f}",
                                best=f"{best[0]:.2f}")
        return pd.DataFrame(rows)


def evolve(cluster, out_dir, generations=30, batch_size=None, progress=True, **arguments):
    """Runs (or resumes) an evolution; see Evolution for the arguments."""
    return Evolution(out_dir, **arguments).run(cluster, generations, batch_size, progress)
