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

REFUSED = 2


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

    e = commands.add_parser("evolve", help="evolve a LinearController with an evolution strategy")
    e.add_argument("--task", default="explore")
    e.add_argument("--out", required=True, help="folder for episodes.csv, fitness.csv, "
                                                 "best.controller (an existing run resumes)")
    e.add_argument("--generations", type=int, default=30)
    e.add_argument("--population", type=int, default=32, help="even: mirrored pairs")
    e.add_argument("--episodes", type=int, default=4, help="episodes (seeds) per member")
    e.add_argument("--steps", type=int, default=1000, help="steps per episode")
    e.add_argument("--sigma", type=float, default=0.1)
    e.add_argument("--learning-rate", type=float, default=0.1)
    e.add_argument("--seed", type=int, default=0)
    _cluster_options(e)

    g = commands.add_parser("grid", help="every controller on every seed and task")
    g.add_argument("--results", required=True, help="CSV results table (an existing one resumes)")
    source = g.add_mutually_exclusive_group(required=True)
    source.add_argument("--controller", action="append", metavar="FILE",
                        help="a LinearController file (repeatable)")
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
    from .episodes import INPUTS, OUTPUTS
    rng = np.random.default_rng(seed)
    weights = rng.normal(0.0, 0.3, size=(count, OUTPUTS * INPUTS))
    return np.hstack([weights, rng.uniform(0.0, 1.0, size=(count, OUTPUTS))])


def _open_grid(args):
    import orbilon
    from .episodes import check_task, vector_from_controller
    from .results import ResultsTable
    tasks = args.task or ["explore"]
    for task in tasks:
        check_task(task)
    if args.steps < 1:
        raise ValueError(f"steps must be at least 1, got {args.steps}")
    if args.random is not None:
        if args.random < 1:
            raise ValueError(f"--random needs at least 1 controller, got {args.random}")
        vectors = random_controllers(args.random, args.controller_seed)
    else:
        vectors = []
        for path in args.controller:
            try:
                vectors.append(vector_from_controller(orbilon.LinearController.load(path)))
            except (OSError, ValueError) as e:
                raise ValueError(f"cannot read controller file {path}: {e}") from None
        vectors = np.array(vectors)
    digest = lambda a: hashlib.sha256(np.ascontiguousarray(a).tobytes()).hexdigest()[:16]
    arguments = {"kind": "grid", "tasks": tasks, "steps": args.steps,
                 "controllers": [len(vectors), digest(vectors)],
                 "seeds": [len(args.seeds), digest(np.array(args.seeds, dtype=np.int64))],
                 "orbilon": orbilon.__version__}
    return ResultsTable(args.results, arguments), vectors, tasks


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
            from .evolve import Evolution
            if args.generations < 1:
                raise ValueError(f"generations must be at least 1, got {args.generations}")
            evolution = Evolution(args.out, task=args.task, population=args.population,
                                  episodes=args.episodes, steps=args.steps, sigma=args.sigma,
                                  learning_rate=args.learning_rate, seed=args.seed)
        else:
            table, vectors, tasks = _open_grid(args)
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
                done = grid(cluster, table, vectors, args.seeds, tasks, args.steps,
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
