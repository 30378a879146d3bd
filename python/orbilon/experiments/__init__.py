"""Many episodes of orbilon.Env as Dask tasks, and an evolution strategy on top.

    from orbilon.experiments import Cluster, evolve
    with Cluster() as cluster:          # or Cluster(scheduler="tls://host:8786")
        table = evolve(cluster, "runs/explore", task="explore", generations=30)

Run `python3 -m orbilon.experiments --help` for the command line.
"""

from .cluster import Cluster, ClusterError, check_scheduler_address, check_worker_versions
from .episodes import (DEFAULT_BATCH, PARAMETERS, TASKS, controller_from_vector, grid,
                       run_batch, run_episodes, vector_from_controller)
from .es import EvolutionStrategy, centred_ranks
from .evolve import Evolution, evolve
from .results import ResultsError, ResultsTable

__all__ = ["Cluster", "ClusterError", "DEFAULT_BATCH", "Evolution", "EvolutionStrategy", "PARAMETERS",
           "ResultsError", "ResultsTable", "TASKS", "centred_ranks", "check_scheduler_address",
           "check_worker_versions", "controller_from_vector", "evolve", "grid",
           "plot_learning_curve", "run_batch", "run_episodes", "vector_from_controller"]


def __getattr__(name):
    # matplotlib is slow to import and only plotting needs it.
    if name == "plot_learning_curve":
        from .plot import plot_learning_curve
        return plot_learning_curve
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")
