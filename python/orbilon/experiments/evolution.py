"""Evolving a controller (linear or a CTRNN) on the cluster, generation by
generation: one run, or several independent runs side by side."""

import hashlib
import json
import os

import numpy as np
import pandas as pd

import orbilon

from .controllers import START_BIAS, Architecture
from .defaults import DEFAULT_SELECTION_EPISODES, SELECTION_START
from .episodes import Work, check_workers_can_run, progress_bar, run_round
from .es import EvolutionStrategy
from .results import ResultsError, ResultsTable
from .seeds import selection_seeds
from .tasks import check_steps, check_task, read_scene

EPISODES_FILE = "episodes.csv"
SELECTION_FILE = "selection.csv"
FITNESS_FILE = "fitness.csv"
BEST_FILE = "best.controller"
STUDY_FILE = "study.json"
RUN_FOLDER = "run-{}"


def start_vector(architecture=None):
    """Where the search starts (see Architecture.start)."""
    return np.asarray((architecture or Architecture()).start().parameters, dtype=np.float64)


def _rate(success):
    """The share of successes, NaN when the task reports none."""
    success = np.asarray(success, dtype=np.float64)
    return np.nan if np.isnan(success).all() else float(np.nanmean(success))


def fitness_row(generation, member_fitness):
    population = member_fitness[1:]
    return {"generation": generation, "mean": population.mean(), "std": population.std(),
            "min": population.min(), "max": population.max(), "centre": member_fitness[0]}


def _write_atomically(path, write):
    temporary = path + ".part"
    write(temporary)
    os.replace(temporary, path)


def _write_text(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def scene_digest(text):
    return hashlib.sha256(text.encode("utf-8")).hexdigest()[:16]


class Evolution:
    """One evolution's arguments and its results tables, opened before any work.

    The strategy searches the controller's parameter vector (its
    `parameters`), starting from Architecture.start(): a linear controller
    with zero weights and biases 0.5, or a network with tau 1 s, gain 1 and
    every other number 0 (all outputs 0.5). Every member is clipped into the
    controller's `parameter_bounds` before it is judged, and the centre after
    each step: a network's time constants stay at or above its Euler step.

    Seeds: every member of a generation is judged on the same `episodes`
    training seeds, drawn from the run's generator (below 2**31 - 1); the
    generation's best member by that fitness (the centre included) is then
    judged again on `selection_episodes` selection seeds, one fixed set from
    2**31 up (see orbilon.experiments.defaults), and the run keeps, as
    best.controller, the member best there: by its success rate for a task
    that reports success, else by its mean return (ties: the mean return,
    then the earlier generation).

    `task`: a built-in task's name or module:Class. `scene`: a scene file's
    path (not for a task that brings its own scene). `architecture`: an
    Architecture, or None for a linear controller. All are part of the run's
    arguments: a run resumes only with the same ones.

    Writes out_dir/episodes.csv (every training episode, resumable),
    out_dir/selection.csv (every selection episode, resumable),
    out_dir/fitness.csv (per generation: the population's mean, spread, least
    and best fitness, the centre's, the best so far, the population's
    success rate, the best member and its selection score and success rate,
    and the generation and selection score of the controller kept so far)
    and out_dir/best.controller (the kept controller, in its own kind's
    file). The number of generations may grow between runs: earlier ones are
    reused.
    """

    def __init__(self, out_dir, task="explore", population=32, episodes=4, steps=1000,
                 sigma=0.1, learning_rate=0.1, seed=0, architecture=None, scene=None,
                 selection_episodes=DEFAULT_SELECTION_EPISODES):
        check_task(task)
        check_steps(task, steps)
        for name, value in (("episodes", episodes), ("selection episodes", selection_episodes)):
            if value < 1:
                raise ValueError(f"{name} must be at least 1, got {value}")
        if not sigma > 0:
            raise ValueError(f"sigma must be positive, got {sigma}")
        self.scene = None if scene is None else read_scene(scene, task)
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
        # Absent for a linear controller and the program's scene: runs from
        # before these choices resume.
        shape = self.architecture.arguments()
        if shape is not None:
            del arguments["start_bias"]
            arguments["controller"] = shape
        if self.scene is not None:
            arguments["scene"] = scene_digest(self.scene)
        self.table = ResultsTable(os.path.join(out_dir, EPISODES_FILE), arguments)
        self.selection_seeds = selection_seeds(task, selection_episodes)
        self.selection = ResultsTable(
            os.path.join(out_dir, SELECTION_FILE),
            {"kind": "selection", "run": arguments, "selection_episodes": selection_episodes,
             "first_seed": SELECTION_START})
        self._restart()

    def _restart(self):
        """Back to generation 0: the tables tell every step again."""
        start = self.architecture.start()
        self.strategy.centre = self.strategy.clip(np.array(start.parameters, dtype=np.float64))
        self._candidates, self._rows, self._best_so_far = {}, [], -np.inf
        self._kept = None  # (key, generation, member vector)

    @property
    def per_generation(self):
        """Training and selection episodes of one generation."""
        return self.members * self.episodes, len(self.selection_seeds)

    def training(self, generation):
        """The generation's training episodes."""
        candidates = self.strategy.ask(generation)
        self._candidates[generation] = candidates
        seeds = self.strategy.episode_seeds(generation, self.episodes)
        count = self.members * self.episodes
        first = generation * count
        plan = pd.DataFrame({
            "episode": np.arange(first, first + count, dtype=np.int64),
            "generation": generation, "task": self.task,
            "controller": np.repeat(np.arange(self.members), self.episodes),
            "seed": np.tile(seeds, self.members)})
        return Work(self.table, plan, candidates, self.steps, self.architecture, self.scene)

    def trained(self, generation, done):
        """Takes the generation's training outcomes: the strategy steps."""
        fitness = done["fitness"].to_numpy().reshape(self.members, self.episodes).mean(axis=1)
        self.strategy.tell(generation, fitness)
        winner = int(np.argmax(fitness))
        self._best_so_far = max(self._best_so_far, fitness[winner])
        row = fitness_row(generation, fitness)
        row.update(best_so_far=self._best_so_far, success=_rate(done["success"]),
                   best_member=winner)
        self._rows.append(row)

    def selecting(self, generation):
        """The selection episodes of the generation's best member."""
        winner = self._rows[generation]["best_member"]
        count = len(self.selection_seeds)
        plan = pd.DataFrame({
            "episode": np.arange(generation * count, (generation + 1) * count, dtype=np.int64),
            "generation": generation, "task": self.task, "controller": winner,
            "seed": self.selection_seeds})
        return Work(self.selection, plan, self._candidates[generation], self.steps,
                    self.architecture, self.scene)

    def selected(self, generation, done):
        """Takes the selection outcomes of the generation's best member; keeps
        it when it is the best there so far, and writes fitness.csv and
        best.controller."""
        row = self._rows[generation]
        score, success = float(done["fitness"].mean()), _rate(done["success"])
        key = (score,) if np.isnan(success) else (success, score)
        if self._kept is None or key > self._kept[0]:
            member = self._candidates[generation][row["best_member"]]
            self._kept = (key, generation, member, score, success)
        del self._candidates[generation]
        _, kept_generation, member, kept_score, kept_success = self._kept
        row.update(selection=score, selection_success=success, kept_generation=kept_generation,
                   kept_selection=kept_score, kept_selection_success=kept_success)
        summary = self.summary()
        _write_atomically(os.path.join(self.out_dir, FITNESS_FILE),
                          lambda p: summary.to_csv(p, index=False, lineterminator="\n"))
        _write_atomically(os.path.join(self.out_dir, BEST_FILE),
                          lambda p: self.architecture.build(member).save(p))

    def summary(self):
        """fitness.csv as it stands: the generations whose selection is in."""
        return pd.DataFrame([r for r in self._rows if "selection" in r])

    def run(self, cluster, generations, batch_size=None, progress=True):
        """Runs the generations not yet in the tables; returns fitness.csv's rows."""
        return Study.of([self]).run(cluster, generations, batch_size, progress)[0]


class Study:
    """Independent evolutions with the same arguments but their seeds, run
    side by side: each generation of every run, and the selection episodes
    of the generation before, go to the cluster together.

    Study(out_dir, runs=None, seed=0, **arguments): runs None is one run in
    out_dir itself (as Evolution); runs K puts run i in out_dir/run-i with
    seed + i, and notes in out_dir/study.json how many runs and generations
    the study has. A resume with other arguments is refused, naming the
    first that differs, except that --runs and --generations may grow: more
    runs are added, more generations continue every run; neither may shrink.
    """

    def __init__(self, out_dir, runs=None, seed=0, **arguments):
        self.out_dir, self.runs = out_dir, runs
        if runs is None:
            self.evolutions = [Evolution(out_dir, seed=seed, **arguments)]
            return
        if runs < 1:
            raise ValueError(f"--runs must be at least 1, got {runs}")
        self.noted = self._noted()
        if runs < self.noted.get("runs", 0):
            raise ResultsError(f"{out_dir} holds a study of {self.noted['runs']} runs: --runs "
                               f"may add runs, not leave some out (got --runs {runs})")
        self.evolutions = [Evolution(os.path.join(out_dir, RUN_FOLDER.format(i)), seed=seed + i,
                                     **arguments) for i in range(runs)]

    @classmethod
    def of(cls, evolutions):
        study = cls.__new__(cls)
        study.out_dir, study.runs, study.evolutions = None, None, list(evolutions)
        return study

    def _noted(self):
        path = os.path.join(self.out_dir, STUDY_FILE)
        if not os.path.exists(path):
            return {}
        try:
            with open(path, encoding="utf-8") as f:
                noted = json.load(f)
            return {"runs": int(noted["runs"]), "generations": int(noted["generations"])}
        except (OSError, ValueError, KeyError, TypeError):
            raise ResultsError(f"{path} is not a study file of orbilon.experiments") from None

    def check(self, generations):
        """Refuses a number of generations this study cannot run."""
        if generations < 1:
            raise ValueError(f"generations must be at least 1, got {generations}")
        if self.runs is not None and generations < self.noted.get("generations", 0):
            raise ResultsError(f"{self.out_dir} holds a study of {self.noted['generations']} "
                               "generations: --generations may add generations, not drop "
                               f"them (got --generations {generations})")

    def run(self, cluster, generations, batch_size=None, progress=True):
        """Runs what the tables lack; returns each run's fitness.csv rows."""
        self.check(generations)
        evolutions = self.evolutions
        check_workers_can_run(cluster, [evolutions[0].task])
        if self.runs is not None:
            os.makedirs(self.out_dir, exist_ok=True)
            note = {"runs": self.runs, "generations": generations}
            _write_atomically(os.path.join(self.out_dir, STUDY_FILE),
                              lambda p: _write_text(p, json.dumps(note) + "\n"))
        for evolution in evolutions:
            evolution._restart()
        total = done = 0
        for e in evolutions:
            training, selection = e.per_generation
            total += generations * (training + selection)
            done += min(len(e.table.done_episodes()), generations * training) + \
                min(len(e.selection.done_episodes()), generations * selection)
        with progress_bar(total, done, progress is True, f"evolve {evolutions[0].task}") \
                if not hasattr(progress, "update") else _Given(progress) as bar:
            for generation in range(generations + 1):
                works = [e.training(generation) for e in evolutions] \
                    if generation < generations else []
                if generation > 0:
                    works += [e.selecting(generation - 1) for e in evolutions]
                results = run_round(cluster, works, batch_size, bar)
                if generation < generations:
                    for e, done in zip(evolutions, results[:len(evolutions)]):
                        e.trained(generation, done)
                    results = results[len(evolutions):]
                for e, done in zip(evolutions, results):
                    e.selected(generation - 1, done)
                if generation > 0:
                    rows = [e.summary().iloc[-1] for e in evolutions]
                    bar.set_postfix(generation=generation - 1,
                                    mean=f"{np.median([r['mean'] for r in rows]):.2f}",
                                    selection=f"{np.median([r['selection'] for r in rows]):.2f}")
        return [e.summary() for e in evolutions]


class _Given:
    """A progress object of the caller's (anything with update(n)), as a bar."""

    def __init__(self, progress):
        self.progress = progress

    def update(self, count):
        self.progress.update(count)

    def set_postfix(self, **values):
        pass

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        return False


RECORDINGS_FOLDER = "recordings"


def record_best(evolution, count):
    """Records `count` episodes of the run's kept controller, on selection
    seeds (held out from training; for discriminate as many discs as
    capsules, a disc first), here rather than on the cluster, to
    out_dir/recordings/episode-NNNNNN.h5; returns the files."""
    from .tasks import environment
    folder = os.path.join(evolution.out_dir, RECORDINGS_FOLDER)
    controller = orbilon.load_controller(os.path.join(evolution.out_dir, BEST_FILE))
    env = environment(evolution.task, evolution.steps, evolution.scene)
    with orbilon.Recorder(env, folder) as recorder:
        for seed in selection_seeds(evolution.task, count):
            env.rollout(controller, seed=int(seed))
    return recorder.files


def evolve(cluster, out_dir, generations=30, batch_size=None, progress=True, runs=None,
           **arguments):
    """Runs (or resumes) an evolution, or `runs` of them (see Study); returns
    fitness.csv's rows, or a list of them per run when `runs` is given."""
    summaries = Study(out_dir, runs=runs, **arguments).run(cluster, generations, batch_size,
                                                            progress)
    return summaries if runs is not None else summaries[0]
