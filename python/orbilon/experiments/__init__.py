"""Many episodes of orbilon.Env as Dask tasks, and an evolution strategy on top.

    from orbilon.experiments import Architecture, Cluster, evolve
    with Cluster() as cluster:          # or Cluster(scheduler="tls://host:8786")
        table = evolve(cluster, "runs/explore", task="explore", generations=30)
        # a recurrent network instead of the linear controller:
        table = evolve(cluster, "runs/memory", architecture=Architecture.of("ctrnn", neurons=6))

Run `python3 -m orbilon.experiments --help` for the command line.
"""

from .cluster import Cluster, ClusterError, check_scheduler_address, check_worker_versions
from .controllers import (PARAMETERS, Architecture, controller_from_vector, load_controller,
                          vector_from_controller)
from .episodes import DEFAULT_BATCH, TASKS, grid, run_batch, run_episodes
from .es import EvolutionStrategy, centred_ranks
from .evolve import Evolution, evolve
from .results import ResultsError, ResultsTable

__all__ = ["Architecture", "Cluster", "ClusterError", "DEFAULT_BATCH", "Evolution",
           "EvolutionStrategy", "PARAMETERS", "ResultsError", "ResultsTable", "TASKS", "centred_ranks", "check_scheduler_address",
           "check_worker_versions", "controller_from_vector", "evolve", "grid", "load_controller",
           "plot_learning_curve", "run_batch", "run_episodes", "vector_from_controller"]


def __getattr__(name):
    # matplotlib is slow to import and only plotting needs it.
    if name == "plot_learning_curve":
        from .plot import plot_learning_curve
        return plot_learning_curve
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")
