"""A local cluster of two worker processes, and Dask processes started by hand."""

import pytest

# Until the build stages the subpackage next to the compiled module.
pytest.importorskip("orbilon.experiments")

from orbilon.experiments import Cluster  # noqa: E402

from .support import DaskProcesses  # noqa: E402


@pytest.fixture(scope="session")
def cluster():
    with Cluster(workers=2) as c:
        yield c


@pytest.fixture
def dask_processes(tmp_path):
    processes = DaskProcesses(tmp_path)
    yield processes
    processes.stop()
