"""Many episodes of orbilon.Env as Dask tasks, and an evolution strategy on top.

    from orbilon.experiments import Architecture, Cluster, evolve
    with Cluster() as cluster:          # or Cluster(scheduler="tls://host:8786")
        table = evolve(cluster, "runs/explore", task="explore", generations=30)
        # a recurrent network instead of the linear controller:
        table = evolve(cluster, "runs/memory", architecture=Architecture.of("ctrnn", neurons=6))

Run `python3 -m orbilon.experiments --help` for the command line.
"""

from importlib import import_module

# Each name loads its module on first use: Dask, pandas and matplotlib take
# most of a second to import, and the command line's --help needs none.
_MODULES = {
    "cluster": ["Cluster", "ClusterError", "check_scheduler_address", "check_worker_versions"],
    "controllers": ["PARAMETERS", "Architecture", "controller_from_vector", "load_controller",
                    "vector_from_controller"],
    "defaults": ["DEFAULT_BATCH", "TASKS"],
    "episodes": ["grid", "run_batch", "run_episodes"],
    "es": ["EvolutionStrategy", "centred_ranks"],
    "evolution": ["Evolution", "evolve"],
    "plot": ["plot_learning_curve"],
    "results": ["ResultsError", "ResultsTable"],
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
