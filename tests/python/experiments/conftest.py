"""A local cluster of two worker processes, and Dask processes started by hand."""

import pytest

from orbilon.experiments import Cluster

from .support import DaskProcesses


@pytest.fixture(scope="session")
def cluster():
    with Cluster(workers=2) as c:
        yield c


@pytest.fixture
def dask_processes(tmp_path):
    processes = DaskProcesses(tmp_path)
    yield processes
    processes.stop()
