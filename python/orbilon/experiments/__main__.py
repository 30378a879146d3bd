"""python3 -m orbilon.experiments {evolve,grid,evaluate,plot} ...

Exit status: 0 done, 1 failed while running, 2 refused before any work
(bad arguments or results file, unusable scheduler or workers) or a Python
task that raised on a worker, 130 stopped.
"""

import argparse
import logging
import os
import signal
import sys
import threading
from contextlib import contextmanager

# Only what the help shows: Dask, pandas, NumPy and the simulator load once
# the arguments are read.
from .defaults import (CONDITIONS, DEFAULT_BATCH, DEFAULT_NEURONS, DEFAULT_REPORT_EPISODES,
                       DEFAULT_SELECTION_EPISODES, KINDS, LINEAR, START_BIAS, START_GAIN,
                       START_TAU, TASKS)

REFUSED = 2
STOPPED = 130
# Past the end of the hook that takes a dropped Ctrl+C again.
RETAKE_S = 0.05

EVOLVE_DESCRIPTION = f"""\
Evolves a controller with an evolution strategy (mirrored Gaussian
perturbations, rank-shaped fitness) on its parameter vector.

The search starts from a controller that holds every output at 0.5:
  linear  zero weights, biases {START_BIAS:g}
  ctrnn   tau {START_TAU:g} s, gain {START_GAIN:g}, every other number 0
Each member is clipped into the controller's parameter bounds before it is
judged, and so is the centre after each step: a network's time constants
stay at or above its Euler step.

Seeds, three disjoint sets:
  training   [0, 2**31 - 1): each generation's --episodes seeds, drawn from
             the run's generator (--seed); every member is judged on them;
  selection  from 2**31 up, one fixed set of --selection-episodes seeds: each
             generation's best member by training fitness is judged again
             there, and the run keeps as best.controller the member best
             there (by success rate when the task reports success, else by
             mean return);
  report     from 2**32 up: never used by a run; `evaluate` measures there.
For "discriminate" a held-out set of N seeds is the first ceil(N/2) seeds
from its start giving a disc and the first floor(N/2) giving a capsule.

Writes episodes.csv (training episodes), selection.csv, fitness.csv and
best.controller (in its kind's file format; `orbilon --controller FILE`
runs it) to --out, or, with --runs K, to --out/run-0 ... run-K-1 (run i with
seed --seed + i; --out/study.json notes the runs and generations). The
same command again resumes. A resume with other arguments is refused,
naming the first that differs; only --generations and --runs may grow
(more generations continue every run, more runs are added), never shrink.

A Python task (--task module:Class) must import on every worker, or the
run is refused before any work, naming the worker; a task that raises on a
worker ends the run with its error and where it was raised (status 2),
keeping every finished episode: the same command resumes."""

TASK_HELP = ("what is done: " + ", ".join(TASKS) + ", or module:Class, a Python task class "
             "(see orbilon.Env's TASK OBJECTS) importable here and on every worker")
SCENE_HELP = ("a scene file (docs/scene-format.md) for the episodes, sent to the workers as "
              "its text; not for a task that brings its own scene such as discriminate "
              "(default: the task's own or the program's scene)")

EVALUATE_DESCRIPTION = f"""\
Runs every kept controller (best.controller) of the given studies, and the
--controller files, on the report set, intact and lesioned:
{chr(10).join(f"  {name:16}as grid's --lesion {held}" for name, held in CONDITIONS)}
The report set is never used by a run: --report-episodes seeds from 2**32
up; for "discriminate" the first half (rounded up) giving a disc and the
first half giving a capsule (default: 500 of each).

Writes every episode to --results (resumable: the same command again does
only what is missing) and the summary beside it (NAME-summary.csv), and
prints a table: per controller and condition the success rate overall, of
discs caught and of capsules avoided, in % with Wilson's 95 % score
interval, and the median over each study's runs (for a task without
success, the mean return with its 95 % interval)."""


class _Help(argparse.RawDescriptionHelpFormatter):
    """Each option's default after its description, unless the description
    already tells it (a default of None or False means something to say)."""

    def _get_help_string(self, action):
        text = action.help or ""
        if "default" in text or action.required or not action.option_strings or \
                any(action.default is nothing for nothing in (None, False, argparse.SUPPRESS)):
            return text
        return text + " (default: %(default)s)"


def _seeds(text):
    """'0:100' (a range) or '3,5,8' (a list)."""
    try:
        if ":" in text:
            first, last = (int(x) for x in text.split(":"))
            seeds = list(range(first, last))
        else:
            seeds = [int(x) for x in text.split(",")]
    except ValueError:
        raise argparse.ArgumentTypeError(f"expected FIRST:END or a comma list, got {text!r}") from None
    if not seeds or min(seeds) < 0:
        raise argparse.ArgumentTypeError(f"seeds must be a non-empty list of non-negative integers, got {text!r}")
    return seeds


def _cluster_options(parser):
    group = parser.add_argument_group("cluster")
    group.add_argument("--scheduler", metavar="ADDRESS",
                       help="tcp://HOST:PORT or tls://HOST:PORT of a running Dask scheduler "
                            "(default: a local cluster on 127.0.0.1)")
    group.add_argument("--workers", type=int, metavar="N",
                       help="worker processes of the local cluster, each single-threaded "
                            f"(default: one per core, {os.cpu_count()} here)")
    group.add_argument("--dashboard", metavar="HOST:PORT",
                       help="serve the local cluster's dashboard there, e.g. 127.0.0.1:8787 "
                            "(default: none)")
    group.add_argument("--tls-ca-file", metavar="FILE",
                       help="CA certificate for a tls:// scheduler "
                            "(default: Dask's distributed.comm.tls.ca-file)")
    group.add_argument("--tls-cert", metavar="FILE",
                       help="this client's certificate for a tls:// scheduler "
                            "(default: Dask's distributed.comm.tls.client.cert)")
    group.add_argument("--tls-key", metavar="FILE",
                       help="this client's private key for a tls:// scheduler "
                            "(default: Dask's distributed.comm.tls.client.key)")
    group.add_argument("--batch-size", type=int, metavar="N",
                       help=f"episodes per Dask task (default: {DEFAULT_BATCH}, fewer when a "
                            "run would give a worker fewer than four tasks)")
    group.add_argument("--no-progress", action="store_true",
                       help="no progress bar (default: one on stderr)")


def _parser():
    parser = argparse.ArgumentParser(
        prog="python3 -m orbilon.experiments", formatter_class=_Help,
        description="Orbilon episodes on a Dask cluster.",
        epilog="Exit status: 0 done, 1 failed while running, 2 refused before any work,\n"
               "130 stopped with Ctrl+C (finished batches are kept: the same command resumes).")
    commands = parser.add_subparsers(dest="command", required=True)

    e = commands.add_parser(
        "evolve", help="evolve a controller (linear or a CTRNN) with an evolution strategy",
        formatter_class=_Help, description=EVOLVE_DESCRIPTION)
    e.add_argument("--task", default="explore", help=TASK_HELP)
    e.add_argument("--scene", metavar="FILE", help=SCENE_HELP)
    e.add_argument("--out", required=True, metavar="FOLDER",
                   help="folder for episodes.csv, fitness.csv, best.controller; an existing "
                        "run there resumes (required)")
    e.add_argument("--generations", type=int, default=30, metavar="N",
                   help="generations in all: more than a finished run had continues it")
    e.add_argument("--population", type=int, default=32, metavar="N",
                   help="members per generation besides the centre, even: mirrored pairs")
    e.add_argument("--episodes", type=int, default=4, metavar="N",
                   help="episodes (seeds) per member; its fitness is their mean")
    e.add_argument("--steps", type=int, default=1000, metavar="N",
                   help="steps per episode, 0.02 s each")
    e.add_argument("--sigma", type=float, default=0.1, metavar="X",
                   help="spread of the search around the centre")
    e.add_argument("--learning-rate", type=float, default=0.1, metavar="X",
                   help="how far the centre moves along the estimated gradient per generation")
    e.add_argument("--seed", type=int, default=0, metavar="N",
                   help="seed of the search's perturbations and the training seeds (run i of "
                        "--runs: this + i)")
    e.add_argument("--runs", type=int, metavar="K",
                   help="K independent runs in --out/run-0 ... run-K-1, side by side on the "
                        "cluster (default: one run in --out itself)")
    e.add_argument("--selection-episodes", type=int, default=DEFAULT_SELECTION_EPISODES,
                   metavar="N",
                   help="held-out selection seeds each generation's best member is judged on")
    e.add_argument("--record-best", type=int, default=0, metavar="N",
                   help="once the run is done, record N held-out episodes of the kept controller "
                        "(selection seeds; for discriminate half discs, half capsules) to "
                        "recordings/episode-NNNNNN.h5 in each "
                        "run's folder, for `orbilon --replay`, orbilon.plot and orbilon.video "
                        "(not part of the run's arguments)")
    shape = e.add_argument_group("controller (part of the run's arguments: a run resumes only "
                                 "with the same)")
    shape.add_argument("--controller", choices=KINDS, default=LINEAR,
                       help="linear: outputs an affine map of the 35 inputs; ctrnn: a "
                            "continuous-time recurrent network, with memory (default: %(default)s)")
    shape.add_argument("--neurons", type=int, metavar="N",
                       help=f"the network's neurons, 1 to 64 (default: {DEFAULT_NEURONS}; "
                            "ctrnn only)")
    shape.add_argument("--inputs", metavar="LIST",
                       help="the inputs the network reads: names and indices, e.g. "
                            "eyes,touch,30 (default: all 35; ctrnn only)")
    shape.add_argument("--symmetric", action="store_true",
                       help="one set of numbers for both halves of the body: neuron i + N/2 "
                            "mirrors neuron i (N even, the inputs closed under mirroring; "
                            "default: off; ctrnn only)")
    _cluster_options(e)

    g = commands.add_parser("grid", help="every controller on every seed and task",
                            formatter_class=_Help,
                            description="Runs every controller on every seed for every task "
                                        "and lesion and\nwrites each episode's return and "
                                        "outcome to --results.")
    g.add_argument("--results", required=True, metavar="FILE",
                   help="CSV results table; an existing one resumes (required)")
    source = g.add_mutually_exclusive_group(required=True)
    source.add_argument("--controller", action="append", metavar="FILE",
                        help="a controller file of any kind, linear or ctrnn (repeatable; "
                             "kinds may be mixed; this or --random is required)")
    source.add_argument("--random", type=int, metavar="N",
                        help="N random linear controllers: weights normal with spread 0.3, "
                             "biases uniform in [0, 1] (this or --controller is required)")
    g.add_argument("--controller-seed", type=int, default=0, metavar="SEED",
                   help="seed of --random's controllers")
    g.add_argument("--seeds", type=_seeds, default=list(range(10)), metavar="SEEDS",
                   help="episode seeds: FIRST:END or a comma list (default: 0:10)")
    g.add_argument("--task", action="append",
                   help=TASK_HELP.replace("what is done", "what is done (repeatable)") +
                   " (default: explore)")
    g.add_argument("--lesion", action="append", metavar="LIST",
                   help="inputs held at 0, as orbilon's lesion=: names (eyes, touch, left-eye, "
                        "...) and indices, comma-separated, or none for intact (repeatable: "
                        "every controller runs with each; default: none)")
    g.add_argument("--clamp", action="append", metavar="LIST",
                   help="neurons whose firing is held, as orbilon's clamp=: 3 (at 0) or 3=0.5, "
                        "comma-separated (repeatable: every controller also runs with each, "
                        "beside the --lesion ones or intact; the table's lesion reads "
                        "\"neurons LIST\"; networks only; default: none)")
    g.add_argument("--scene", metavar="FILE", help=SCENE_HELP)
    g.add_argument("--steps", type=int, default=1000, metavar="N", help="steps per episode, 0.02 s each")
    _cluster_options(g)

    v = commands.add_parser("evaluate", help="kept controllers on the report set, intact and "
                            "lesioned", formatter_class=_Help, description=EVALUATE_DESCRIPTION)
    v.add_argument("study", nargs="*",
                   help="an evolution's --out folder: a single run or a study of --runs "
                        "(default: none; this or --controller is required)")
    v.add_argument("--controller", action="append", metavar="FILE",
                   help="another controller file to evaluate on the same set (repeatable; "
                        "default: none)")
    v.add_argument("--results", metavar="FILE",
                   help="CSV of every episode, resumable (default: report.csv in the first "
                        "study's folder; required without one)")
    v.add_argument("--report-episodes", type=int, default=DEFAULT_REPORT_EPISODES,
                   metavar="N", help="seeds of the report set")
    v.add_argument("--clamp", action="append", metavar="LIST",
                   help="also each controller with these neurons' firing held, as grid's "
                        "--clamp: 3 (at 0) or 3=0.5, comma-separated (repeatable, a condition "
                        "each, \"neurons LIST\"; networks only; default: none)")
    v.add_argument("--task", help="the task (default: the studies'; required without one)")
    v.add_argument("--steps", type=int, metavar="N",
                   help="steps per episode (default: the studies', else 1000)")
    v.add_argument("--scene", metavar="FILE",
                   help="the scene file the studies ran in (default: none)")
    _cluster_options(v)

    p = commands.add_parser("plot", help="the learning curve of an evolution, or an "
                            "evaluation's conditions, as a PNG", formatter_class=_Help,
                            description="Plots an evolution's fitness per generation; for a "
                                        "study of --runs,\nthe median and quartiles across "
                                        "runs of the training and\nheld-out selection scores. "
                                        "Given an evaluation's summary, the\nsuccess per "
                                        "condition (intact, lesioned, neurons clamped).")
    p.add_argument("run", help="an evolution's --out folder (one run or a study of --runs) or "
                               "its fitness.csv, or evaluate's NAME-summary.csv")
    p.add_argument("-o", "--output", metavar="PNG",
                   help="the picture (default: learning-curve.png beside fitness.csv, or "
                        "NAME.png beside NAME-summary.csv)")
    p.add_argument("--title",
                   help="the plot's title (default: the run's task, controller and sizes)")
    return parser


def random_controllers(count, seed):
    """Parameter vectors of `count` random linear controllers."""
    import numpy as np
    from .controllers import INPUTS, OUTPUTS
    rng = np.random.default_rng(seed)
    weights = rng.normal(0.0, 0.3, size=(count, OUTPUTS * INPUTS))
    return np.hstack([weights, rng.uniform(0.0, 1.0, size=(count, OUTPUTS))])


def check_lesions(lesions):
    """The --lesion lists, each "none" or what orbilon's lesion= takes."""
    import numpy as np
    import orbilon
    from .controllers import INPUTS, OUTPUTS
    from .results import INTACT
    for i, lesion in enumerate(lesions):
        if lesion in lesions[:i]:
            raise ValueError(f"--lesion {lesion} is given twice")
        if lesion == INTACT:
            continue
        if not lesion.strip():
            raise ValueError("--lesion needs input names or indices, or none for intact")
        try:
            orbilon.LinearController(np.zeros((OUTPUTS, INPUTS)), np.zeros(OUTPUTS), lesion=lesion)
        except ValueError as e:
            raise ValueError(f"--lesion {lesion}: {e}") from None
    return lesions


def _scene(path, tasks):
    """The scene file's text, checked against every task; None without one."""
    from .tasks import read_scene
    if path is None:
        return None
    return [read_scene(path, task) for task in tasks][0]


def _open_grid(args):
    import numpy as np
    import orbilon
    from .controllers import clamp_lesions, digest_of, load_controller
    from .evolution import scene_digest
    from .results import INTACT, ResultsTable
    from .tasks import check_steps, check_task
    tasks = args.task or ["explore"]
    for task in tasks:
        check_task(task)
        check_steps(task, args.steps)
    lesions = check_lesions(args.lesion or [INTACT])
    scene = _scene(args.scene, tasks)
    if args.random is not None:
        if args.random < 1:
            raise ValueError(f"--random needs at least 1 controller, got {args.random}")
        controllers = random_controllers(args.random, args.controller_seed)
        identity = digest(controllers)
    else:
        controllers = [load_controller(path) for path in args.controller]
        identity = digest_of(controllers)
    if args.clamp and args.random is not None:
        raise ValueError("--clamp holds neurons' firing: --random makes linear controllers, "
                         "which have none; give network files with --controller")
    lesions += clamp_lesions(args.clamp or [], controllers, args.controller or [])
    arguments = {"kind": "grid", "tasks": tasks, "steps": args.steps,
                 "controllers": [len(controllers), identity],
                 "seeds": [len(args.seeds), digest(np.array(args.seeds, dtype=np.int64))],
                 "orbilon": orbilon.__version__}
    # Absent when intact and in the program's scene: grids from before resume.
    if lesions != [INTACT]:
        arguments["lesions"] = lesions
    if scene is not None:
        arguments["scene"] = scene_digest(scene)
    return ResultsTable(args.results, arguments), controllers, tasks, lesions, scene


def digest(array):
    import hashlib
    import numpy as np
    return hashlib.sha256(np.ascontiguousarray(array).tobytes()).hexdigest()[:16]


def _prepare(args):
    """Checks everything that can be refused before a cluster starts; returns
    what runs the work on a cluster and prints its summary."""
    from .cluster import check_dashboard_address, check_scheduler_address
    if args.scheduler:
        check_scheduler_address(args.scheduler)
    if args.dashboard is not None:
        check_dashboard_address(args.dashboard)
    if args.batch_size is not None and args.batch_size < 1:
        raise ValueError(f"--batch-size must be at least 1, got {args.batch_size}")
    return {"evolve": _prepare_evolve, "grid": _prepare_grid,
            "evaluate": _prepare_evaluate}[args.command](args)


def _prepare_evolve(args):
    from .controllers import Architecture
    from .evolution import BEST_FILE, Study
    if args.generations < 1:
        raise ValueError(f"generations must be at least 1, got {args.generations}")
    architecture = Architecture.of(args.controller, args.neurons, args.inputs, args.symmetric)
    study = Study(args.out, runs=args.runs, seed=args.seed, task=args.task,
                  population=args.population, episodes=args.episodes, steps=args.steps,
                  sigma=args.sigma, learning_rate=args.learning_rate,
                  architecture=architecture, scene=args.scene,
                  selection_episodes=args.selection_episodes)
    study.check(args.generations)
    if args.record_best < 0:
        raise ValueError(f"--record-best must be 0 or more, got {args.record_best}")

    def run(cluster):
        import numpy as np
        from .evolution import record_best
        summaries = study.run(cluster, args.generations, args.batch_size, not args.no_progress)
        recorded = [record_best(e, args.record_best) for e in study.evolutions] \
            if args.record_best else []
        last = [s.iloc[-1] for s in summaries]
        kept = [e.out_dir for e in study.evolutions]
        said = {"generations": len(summaries[0]), "mean": last[0]["mean"],
                "best_so_far": last[0]["best_so_far"],
                "kept_generation": int(last[0]["kept_generation"]),
                "kept_selection": last[0]["kept_selection"],
                "best_controller": os.path.join(kept[0], BEST_FILE)}
        if recorded:
            said["recordings"] = [path for paths in recorded for path in paths]
        if args.runs is None:
            return said
        return {"runs": len(summaries), "generations": len(summaries[0]),
                "median_mean": float(np.median([r["mean"] for r in last])),
                "median_kept_selection": float(np.median([r["kept_selection"] for r in last])),
                "best_controllers": [os.path.join(k, BEST_FILE) for k in kept],
                **({"recordings": said["recordings"]} if recorded else {})}
    return run


def _prepare_grid(args):
    from .episodes import grid
    from .evaluation import grid_text
    table, controllers, tasks, lesions, scene = _open_grid(args)
    labels = args.controller or [f"random {i}" for i in range(len(controllers))]

    def run(cluster):
        done = grid(cluster, table, controllers, args.seeds, tasks, args.steps,
                    args.batch_size, not args.no_progress, lesions=lesions, scene=scene)
        print(grid_text(done, labels))
        return {"episodes": len(done), "mean": float(done["fitness"].mean()),
                "results": args.results}
    return run


def _prepare_evaluate(args):
    from .evaluation import Evaluation, table_text
    if not args.study and args.results is None:
        raise ValueError("--results FILE is needed when no study is given")
    evaluation = Evaluation(args.study, args.controller or [], task=args.task,
                            steps=args.steps, scene=args.scene, results=args.results,
                            report_episodes=args.report_episodes, clamps=args.clamp or [])

    def run(cluster):
        summary = evaluation.run(cluster, args.batch_size, not args.no_progress)
        print(table_text(summary))
        return {"episodes": len(evaluation.table.done_episodes()),
                "results": evaluation.results, "summary": evaluation.summary_path}
    return run


def _cluster(args):
    from .cluster import Cluster
    return Cluster(scheduler=args.scheduler, workers=args.workers, dashboard=args.dashboard,
                   tls_ca_file=args.tls_ca_file, tls_cert=args.tls_cert, tls_key=args.tls_key)


@contextmanager
def _ctrl_c_ignored():
    """After a Ctrl+C the cluster still shuts down in order: another one
    would only cut that short."""
    try:
        previous = signal.signal(signal.SIGINT, signal.SIG_IGN)
    except ValueError:  # not the main thread, where no Ctrl+C arrives
        yield
        return
    try:
        yield
    finally:
        signal.signal(signal.SIGINT, previous)


def _say(message):
    print(f"orbilon.experiments: {message}", file=sys.stderr)


def main(argv=None):
    args = _parser().parse_args(argv)
    from .cluster import ClusterError
    from .results import ResultsError
    from .tasks import TaskError
    try:
        if args.command == "plot":
            from .evaluation import SUMMARY_SUFFIX
            from .plot import is_report_summary, plot_learning_curve, plot_report
            if os.path.isfile(args.run) and is_report_summary(args.run):
                stem = args.run[:-len(SUMMARY_SUFFIX)] if args.run.endswith(SUMMARY_SUFFIX) \
                    else os.path.splitext(args.run)[0]
                print(plot_report(args.run, args.output or stem + ".png", args.title))
                return 0
            base = args.run if os.path.isdir(args.run) else os.path.dirname(args.run)
            png = args.output or os.path.join(base, "learning-curve.png")
            print(plot_learning_curve(args.run, png, args.title))
            return 0
        run = _prepare(args)
    except (ValueError, ResultsError, ClusterError, OSError) as e:
        _say(e)
        return REFUSED
    except KeyboardInterrupt:
        _say("stopped before any work")
        return STOPPED

    import json
    cluster, status, message = None, 0, None
    try:
        cluster = _cluster(args)
        print(json.dumps(run(cluster)))
    except ClusterError as e:  # unreachable, no workers, foreign workers
        status, message = REFUSED, str(e)
    except TaskError as e:  # the user's task, not the run, is at fault
        status, message = REFUSED, (f"{e}; finished episodes are saved, the same command "
                                    "resumes")
    except KeyboardInterrupt:
        if _ctrl_c is not None:
            _ctrl_c.taken = True
        status, message = STOPPED, ("stopped; finished batches are saved, the same command "
                                    "resumes")
    except Exception as e:  # a task that failed on a worker, a lost scheduler
        status, message = 1, (f"failed: {type(e).__name__}: {e}; finished batches are saved, "
                              "the same command resumes")
    finally:
        if cluster is not None:
            with _ctrl_c_ignored():
                cluster.close()
    if message:
        _say(message)
    return status


class _CtrlC:
    """Ctrl+C in the program. Its KeyboardInterrupt may land in a finalizer
    (a Dask future's __del__, a garbage collector's callback), where Python
    prints and drops it and the run would go on: it is raised again where
    the run can stop. After it, what finalizers of objects it left half-built
    report is dropped as well."""

    def __init__(self):
        self.pressed = self.taken = False
        self.hook = sys.unraisablehook

    def on_signal(self, signum, frame):
        self.pressed = True
        raise KeyboardInterrupt

    def on_unraisable(self, unraisable):
        if not self.pressed:
            self.hook(unraisable)
        elif isinstance(unraisable.exc_value, KeyboardInterrupt) and not self.taken:
            # A little later, from another thread: sent at once, it would
            # land in this hook and be dropped again.
            again = threading.Timer(RETAKE_S, self._again)
            again.daemon = True
            again.start()

    def _again(self):
        if not self.taken:
            os.kill(os.getpid(), signal.SIGINT)


_ctrl_c = None  # the program's, once program() runs


def program():
    """The command line as a program: Dask's and asyncio's own logs (a
    connection closing, a future dropped at exit) would bury the one line
    that tells how the run ended."""
    global _ctrl_c
    logging.disable(logging.CRITICAL)
    # Started with Ctrl+C ignored (from a background shell), it stays so.
    if signal.getsignal(signal.SIGINT) is signal.default_int_handler:
        _ctrl_c = _CtrlC()
        signal.signal(signal.SIGINT, _ctrl_c.on_signal)
        sys.unraisablehook = _ctrl_c.on_unraisable
    return main()


if __name__ == "__main__":
    sys.exit(program())
