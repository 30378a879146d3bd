"""Many episodes of orbilon.Env as Dask tasks, and an evolution strategy on top.

    from orbilon.experiments import Architecture, Cluster, Evaluation, evolve, table_text
    with Cluster() as cluster:          # or Cluster(scheduler="tls://host:8786")
        table = evolve(cluster, "runs/explore", task="explore", generations=30)
        # a recurrent network instead of the linear controller:
        table = evolve(cluster, "runs/memory", architecture=Architecture.of("ctrnn", neurons=6))
        # five independent runs, then their kept controllers on the report set:
        evolve(cluster, "runs/d", task="discriminate", runs=5, generations=100)
        print(table_text(Evaluation(["runs/d"]).run(cluster)))

Run `python3 -m orbilon.experiments --help` for the command line.
"""

from importlib import import_module

# Each name loads its module on first use: Dask, pandas and matplotlib take
# most of a second to import, and the command line's --help needs none.
_MODULES = {
    "cluster": ["Cluster", "ClusterError", "check_scheduler_address", "check_worker_versions"],
    "controllers": ["PARAMETERS", "Architecture", "controller_from_vector", "load_controller",
                    "vector_from_controller"],
    "defaults": ["DEFAULT_BATCH", "DEFAULT_REPORT_EPISODES", "DEFAULT_SELECTION_EPISODES",
                 "REPORT_START", "SELECTION_START", "TASKS", "TRAINING_END"],
    "episodes": ["Job", "Work", "check_workers_can_run", "grid", "run_batch", "run_episodes",
                 "run_round"],
    "es": ["EvolutionStrategy", "centred_ranks"],
    "evaluation": ["Evaluation", "summarise", "table_text", "wilson"],
    "evolution": ["Evolution", "Study", "evolve"],
    "plot": ["plot_learning_curve", "plot_report", "plot_study"],
    "results": ["ResultsError", "ResultsTable"],
    "seeds": ["held_out", "report_seeds", "selection_seeds"],
    "tasks": ["TaskError", "check_task", "read_scene"],
}
_WHERE = {name: module for module, names in _MODULES.items() for name in names}

__all__ = sorted(_WHERE)


def __getattr__(name):
    module = _WHERE.get(name)
    if module is None:
        raise AttributeError(f"module {__name__!r} has no attribute {name!r}")
    value = getattr(import_module(f".{module}", __name__), name)
    globals()[name] = value
    return value


def __dir__():
    return sorted(set(globals()) | set(__all__))
