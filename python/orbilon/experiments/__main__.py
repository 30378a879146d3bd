"""python3 -m orbilon.experiments {evolve,grid,plot} ...

Exit status: 0 done, 1 failed while running, 2 refused before any work
(bad arguments or results file, unusable scheduler or workers), 130 stopped.
"""

import argparse
import hashlib
import json
import os
import sys

import numpy as np

from .controllers import DEFAULT_NEURONS, KINDS, LINEAR, START_BIAS, START_GAIN, START_TAU

REFUSED = 2

EVOLVE_DESCRIPTION = f"""\
Evolves a controller with an evolution strategy (mirrored Gaussian
perturbations, rank-shaped fitness) on its parameter vector.

The search starts from a controller that holds every output at 0.5:
  linear  zero weights, biases {START_BIAS:g}
  ctrnn   tau {START_TAU:g} s, gain {START_GAIN:g}, every other number 0
Each member is clipped into the controller's parameter bounds before it is
judged, and so is the centre after each step: a network's time constants
stay at or above its Euler step.

Writes episodes.csv, fitness.csv and best.controller (in its kind's file
format; `orbilon --controller FILE` runs it) to --out."""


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
                            "(default: a local cluster, one worker process per core)")
    group.add_argument("--workers", type=int, help="worker processes of the local cluster")
    group.add_argument("--dashboard", metavar="HOST:PORT",
                       help="serve the local cluster's dashboard there (default: none)")
    group.add_argument("--tls-ca-file", help="CA certificate for a tls:// scheduler")
    group.add_argument("--tls-cert", help="this client's certificate for a tls:// scheduler")
    group.add_argument("--tls-key", help="this client's private key for a tls:// scheduler")
    group.add_argument("--batch-size", type=int, help="episodes per Dask task")
    group.add_argument("--no-progress", action="store_true", help="no progress bar")


def _parser():
    parser = argparse.ArgumentParser(prog="python3 -m orbilon.experiments",
                                     description="Orbilon episodes on a Dask cluster.")
    commands = parser.add_subparsers(dest="command", required=True)

    e = commands.add_parser(
        "evolve", help="evolve a controller (linear or a CTRNN) with an evolution strategy",
        formatter_class=argparse.RawDescriptionHelpFormatter, description=EVOLVE_DESCRIPTION)
    e.add_argument("--task", default="explore", help="explore or forward (default: %(default)s)")
    e.add_argument("--out", required=True, help="folder for episodes.csv, fitness.csv, "
                                                 "best.controller (an existing run resumes)")
    e.add_argument("--generations", type=int, default=30, help="(default: %(default)s)")
    e.add_argument("--population", type=int, default=32,
                   help="even: mirrored pairs (default: %(default)s)")
    e.add_argument("--episodes", type=int, default=4,
                   help="episodes (seeds) per member (default: %(default)s)")
    e.add_argument("--steps", type=int, default=1000, help="steps per episode (default: %(default)s)")
    e.add_argument("--sigma", type=float, default=0.1,
                   help="spread of the search around the centre (default: %(default)s)")
    e.add_argument("--learning-rate", type=float, default=0.1, help="(default: %(default)s)")
    e.add_argument("--seed", type=int, default=0, help="(default: %(default)s)")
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

    g = commands.add_parser("grid", help="every controller on every seed and task")
    g.add_argument("--results", required=True, help="CSV results table (an existing one resumes)")
    source = g.add_mutually_exclusive_group(required=True)
    source.add_argument("--controller", action="append", metavar="FILE",
                        help="a controller file of any kind, linear or ctrnn (repeatable; "
                             "kinds may be mixed)")
    source.add_argument("--random", type=int, metavar="N", help="N random controllers")
    g.add_argument("--controller-seed", type=int, default=0, help="seed of --random")
    g.add_argument("--seeds", type=_seeds, default=list(range(10)),
                   help="episode seeds: FIRST:END or a comma list (default 0:10)")
    g.add_argument("--task", action="append", help="explore or forward (repeatable)")
    g.add_argument("--steps", type=int, default=1000)
    _cluster_options(g)

    p = commands.add_parser("plot", help="the learning curve of an evolution as a PNG")
    p.add_argument("run", help="an evolution's --out folder or its fitness.csv")
    p.add_argument("-o", "--output", help="PNG file (default: learning-curve.png beside it)")
    p.add_argument("--title")
    return parser


def random_controllers(count, seed):
    """Parameter vectors of `count` random linear controllers."""
    from .controllers import INPUTS, OUTPUTS
    rng = np.random.default_rng(seed)
    weights = rng.normal(0.0, 0.3, size=(count, OUTPUTS * INPUTS))
    return np.hstack([weights, rng.uniform(0.0, 1.0, size=(count, OUTPUTS))])


def _open_grid(args):
    import orbilon
    from .controllers import digest_of, load_controller
    from .episodes import check_task
    from .results import ResultsTable
    tasks = args.task or ["explore"]
    for task in tasks:
        check_task(task)
    if args.steps < 1:
        raise ValueError(f"steps must be at least 1, got {args.steps}")
    if args.random is not None:
        if args.random < 1:
            raise ValueError(f"--random needs at least 1 controller, got {args.random}")
        controllers = random_controllers(args.random, args.controller_seed)
        identity = digest(controllers)
    else:
        controllers = [load_controller(path) for path in args.controller]
        identity = digest_of(controllers)
    arguments = {"kind": "grid", "tasks": tasks, "steps": args.steps,
                 "controllers": [len(controllers), identity],
                 "seeds": [len(args.seeds), digest(np.array(args.seeds, dtype=np.int64))],
                 "orbilon": orbilon.__version__}
    return ResultsTable(args.results, arguments), controllers, tasks


def digest(array):
    return hashlib.sha256(np.ascontiguousarray(array).tobytes()).hexdigest()[:16]


def _cluster(args):
    from .cluster import Cluster
    return Cluster(scheduler=args.scheduler, workers=args.workers, dashboard=args.dashboard,
                   tls_ca_file=args.tls_ca_file, tls_cert=args.tls_cert, tls_key=args.tls_key)


def main(argv=None):
    args = _parser().parse_args(argv)
    from .cluster import ClusterError, check_scheduler_address
    from .results import ResultsError
    try:
        if args.command == "plot":
            from .plot import plot_learning_curve
            base = args.run if os.path.isdir(args.run) else os.path.dirname(args.run)
            png = args.output or os.path.join(base, "learning-curve.png")
            print(plot_learning_curve(args.run, png, args.title))
            return 0
        # Everything that can be refused is checked before a cluster starts.
        if args.scheduler:
            check_scheduler_address(args.scheduler)
        if args.batch_size is not None and args.batch_size < 1:
            raise ValueError(f"--batch-size must be at least 1, got {args.batch_size}")
        if args.command == "evolve":
            from .controllers import Architecture
            from .evolve import Evolution
            if args.generations < 1:
                raise ValueError(f"generations must be at least 1, got {args.generations}")
            architecture = Architecture.of(args.controller, args.neurons, args.inputs,
                                           args.symmetric)
            evolution = Evolution(args.out, task=args.task, population=args.population,
                                  episodes=args.episodes, steps=args.steps, sigma=args.sigma,
                                  learning_rate=args.learning_rate, seed=args.seed,
                                  architecture=architecture)
        else:
            table, controllers, tasks = _open_grid(args)
    except (ValueError, ResultsError, ClusterError, OSError) as e:
        print(f"orbilon.experiments: {e}", file=sys.stderr)
        return REFUSED

    try:
        cluster = _cluster(args)
    except ClusterError as e:
        print(f"orbilon.experiments: {e}", file=sys.stderr)
        return REFUSED
    try:
        with cluster:
            if args.command == "evolve":
                summary = evolution.run(cluster, args.generations, args.batch_size,
                                        not args.no_progress)
                last = summary.iloc[-1]
                print(json.dumps({"generations": len(summary), "mean": last["mean"],
                                  "best_so_far": last["best_so_far"],
                                  "best_controller": os.path.join(args.out, "best.controller")}))
            else:
                from .episodes import grid
                done = grid(cluster, table, controllers, args.seeds, tasks, args.steps,
                            args.batch_size, not args.no_progress)
                print(json.dumps({"episodes": len(done), "mean": float(done["fitness"].mean()),
                                  "results": args.results}))
    except KeyboardInterrupt:
        print("orbilon.experiments: stopped; finished batches are saved, the same command "
              "resumes", file=sys.stderr)
        return 130
    except Exception as e:  # a task that failed on a worker, a lost scheduler
        print(f"orbilon.experiments: failed: {type(e).__name__}: {e}; finished batches are "
              "saved, the same command resumes", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
