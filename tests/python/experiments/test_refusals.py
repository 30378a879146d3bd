"""What is refused, and that it is refused before any work: bad arguments, bad
results files, unusable schedulers, workers with another Orbilon; and TLS."""

import os
import socket
import subprocess
import time

import numpy as np
import pandas as pd
import pytest
from distributed.security import Security

from orbilon.experiments import Cluster, ClusterError
from orbilon.experiments.__main__ import main, random_controllers

from .support import ROOT, run_cli, serial_returns

FOREIGN_TABLE = "# orbilon.experiments {\"kind\":\"grid\"}\nepisode,generation,task,controller,seed,fitness\n"


def _prepare(tmp_path, kind):
    if kind == "directory":
        (tmp_path / "r.csv").mkdir()
    elif kind == "garbage":
        (tmp_path / "r.csv").write_bytes(b"\x00\xff not a table\n")
    elif kind == "foreign":
        (tmp_path / "r.csv").write_text(FOREIGN_TABLE)
    elif kind == "cut header":
        (tmp_path / "r.csv").write_text("# orbilon.experiments {\"ki")
    elif kind == "bad network":
        (tmp_path / "bad.controller").write_text("ctrnn-controller\nneurons two\n")
    elif kind == "bad scene":
        (tmp_path / "bad.scene").write_text("box 6 4\nagent 1 1 0\ndisc -0.1 2 2\n")


GRID = ["grid", "--results", "{r}", "--random", "2", "--seeds", "0:3", "--no-progress"]
NETWORK_GRID = ["grid", "--results", "{r}", "--controller", "{root}/controllers/ctrnn-10.txt",
                "--seeds", "0:3", "--no-progress"]
EVOLVE = ["evolve", "--out", "{d}", "--generations", "2", "--no-progress"]


@pytest.mark.parametrize("argv, prepared, message", [
    (EVOLVE + ["--population", "0"], None, "population must be an even number"),
    (EVOLVE + ["--population", "5"], None, "population must be an even number"),
    (EVOLVE + ["--task", "swim"], None, "unknown task 'swim'"),
    (EVOLVE + ["--episodes", "0"], None, "episodes must be at least 1"),
    (GRID + ["--task", "swim"], None, "unknown task 'swim'"),
    (GRID, "directory", "cannot read results file"),
    (GRID, "garbage", "is not a results table"),
    (GRID, "cut header", "is not a results table"),
    (GRID, "foreign", "written by a run with other arguments"),
    (GRID + ["--scheduler", "localhost:8786"], None, "malformed scheduler address"),
    (GRID + ["--scheduler", "http://localhost:8786"], None, "malformed scheduler address"),
    (GRID + ["--scheduler", "tcp://localhost"], None, "malformed scheduler address"),
    (GRID + ["--scheduler", "tcp://localhost:99999"], None, "malformed scheduler address"),
    (GRID + ["--batch-size", "0"], None, "--batch-size must be at least 1"),
    (["grid", "--results", "{r}", "--controller", "{d}/missing.controller"], None,
     "cannot read controller file {d}/missing.controller"),
    # A good file first: nothing runs before every file is read.
    (["grid", "--results", "{r}", "--controller", "{root}/controllers/forward.txt",
      "--controller", "{t}/bad.controller"], "bad network",
     "cannot read controller file {t}/bad.controller"),
    (EVOLVE + ["--neurons", "3"], None, "--neurons only for --controller ctrnn"),
    (EVOLVE + ["--inputs", "eyes", "--symmetric"], None,
     "--inputs, --symmetric only for --controller ctrnn"),
    (EVOLVE + ["--controller", "ctrnn", "--neurons", "0"], None, "at least 1 neuron, got 0"),
    (EVOLVE + ["--controller", "ctrnn", "--neurons", "65"], None, "1 to 64 of them, got 65"),
    (EVOLVE + ["--controller", "ctrnn", "--inputs", "nose"], None, "unknown input 'nose'"),
    (EVOLVE + ["--controller", "ctrnn", "--inputs", "eyes,3"], None, "named twice"),
    (EVOLVE + ["--controller", "ctrnn", "--neurons", "3", "--symmetric"], None,
     "needs an even number of neurons"),
    (EVOLVE + ["--controller", "ctrnn", "--inputs", "left-eye", "--symmetric"], None,
     "must read both sides"),
    (EVOLVE + ["--task", "no_such_module:Task"], None,
     "cannot use the task no_such_module:Task: ModuleNotFoundError: No module named "
     "'no_such_module'"),
    (EVOLVE + ["--task", "datetime:date"], None, "cannot use the task datetime:date: TypeError"),
    (EVOLVE + ["--task", "orbilon.experiments.results:MARK.x"], None, "AttributeError"),
    (EVOLVE + ["--task", "collections:OrderedDict"], None,
     "the task collections:OrderedDict has no method reward"),
    (EVOLVE + ["--task", "discriminate", "--scene", "{root}/scenes/orbilon.txt"], None,
     "the task 'discriminate' brings its own scene: it takes no scene file"),
    (EVOLVE + ["--scene", "{t}/missing.txt"], None, "cannot read scene file {t}/missing.txt"),
    (EVOLVE + ["--scene", "{t}/bad.scene"], "bad scene", "bad.scene"),
    (EVOLVE + ["--runs", "0"], None, "--runs must be at least 1"),
    (EVOLVE + ["--steps", "0"], None, "steps must be at least 1, got 0"),
    (EVOLVE + ["--task", "discriminate", "--steps", "499"], None,
     "a discriminate trial is decided within 500 steps: --steps 499 would end it undecided"),
    (GRID + ["--task", "discriminate", "--steps", "100"], None, "--steps 100 would end it"),
    (EVOLVE + ["--selection-episodes", "0"], None, "selection episodes must be at least 1"),
    (GRID + ["--lesion", "nose"], None, "--lesion nose: unknown input 'nose'"),
    (GRID + ["--lesion", "eyes", "--lesion", "eyes"], None, "--lesion eyes is given twice"),
    (GRID + ["--lesion", ""], None, "--lesion needs input names or indices"),
    (GRID + ["--clamp", "0"], None, "--random makes linear controllers, which have none"),
    (NETWORK_GRID + ["--clamp", "12"], None,
     "--clamp 12: {root}/controllers/ctrnn-10.txt: neuron 12 is out of range"),
    (NETWORK_GRID + ["--controller", "{root}/controllers/forward.txt", "--clamp", "0"], None,
     "--clamp 0: {root}/controllers/forward.txt: this controller has no neurons to clamp"),
    (NETWORK_GRID + ["--clamp", "0=2"], None, "--clamp 0=2: {root}/controllers/ctrnn-10.txt: the firing"),
    (NETWORK_GRID + ["--clamp", "3", "--clamp", "3"], None, "--clamp 3 is given twice"),
    (["evaluate", "--controller", "{root}/controllers/forward.txt", "--results", "{r}",
      "--task", "forward", "--clamp", "0"], None,
     "--clamp 0: {root}/controllers/forward.txt: this controller has no neurons to clamp"),
    (GRID + ["--task", "discriminate", "--scene", "{root}/scenes/orbilon.txt"], None,
     "brings its own scene"),
    (["evaluate", "--controller", "{root}/controllers/forward.txt", "--task", "forward"], None,
     "--results FILE is needed when no study is given"),
    (["evaluate", "{d}"], None, "{d} is not a folder"),
    (["evaluate", "{t}"], None, "{t} holds no evolution run"),
    (["evaluate", "--controller", "{root}/controllers/forward.txt", "--results", "{r}"], None,
     "--task is needed when no study is given"),
    (["evaluate", "--controller", "{root}/controllers/forward.txt", "--results", "{r}",
      "--task", "forward", "--report-episodes", "0"], None,
     "--report-episodes must be at least 1"),
])
def test_bad_input_is_refused_before_any_work(argv, prepared, message, tmp_path, capsys):
    _prepare(tmp_path, prepared)
    before = sorted(os.listdir(tmp_path))
    names = dict(r=tmp_path / "r.csv", d=tmp_path / "run", t=tmp_path, root=ROOT)
    argv = [a.format(**names) for a in argv]
    assert main(argv) == 2
    assert message.format(**names) in capsys.readouterr().err
    # Nothing written, no cluster started (a started one would have needed the address).
    assert sorted(os.listdir(tmp_path)) == before


def _free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def test_an_unreachable_scheduler_fails_within_ten_seconds(tmp_path):
    address = f"tcp://127.0.0.1:{_free_port()}"
    started = time.monotonic()
    with pytest.raises(ClusterError, match=f"cannot reach the scheduler at {address}"):
        Cluster(scheduler=address)
    assert time.monotonic() - started < 10
    # The command line says so with status 2, well before Dask's own 30 s time-out.
    done, elapsed = run_cli("grid", "--results", tmp_path / "r.csv", "--random", "1",
                            "--scheduler", address, "--no-progress")
    assert done.returncode == 2, done.stderr
    assert f"cannot reach the scheduler at {address} within" in done.stderr
    assert elapsed < 25


PRELOAD = "import orbilon\norbilon.__version__ = '0.0.0-other'\n"


def test_workers_with_another_orbilon_are_named_and_refused(dask_processes, tmp_path):
    address = dask_processes.scheduler()
    dask_processes.worker(address)
    (tmp_path / "other_version.py").write_text(PRELOAD)
    dask_processes.worker(address, "--preload", str(tmp_path / "other_version.py"),
                          env=dict(os.environ, PYTHONPATH=f"{tmp_path}:{os.environ['PYTHONPATH']}"))
    no_orbilon = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    dask_processes.worker(address, env=no_orbilon)
    workers = dask_processes.wait_for_workers(address, 3)

    done, _ = run_cli("grid", "--results", tmp_path / "r.csv", "--random", "1",
                      "--scheduler", address, "--no-progress")
    assert done.returncode == 2, done.stderr
    named = [w for w in workers if w in done.stderr]
    assert len(named) == 2, done.stderr
    assert "0.0.0-other" in done.stderr and "cannot import orbilon" in done.stderr
    assert not (tmp_path / "r.csv").exists() or len((tmp_path / "r.csv").read_text().splitlines()) == 2


def _throwaway_ca(folder):
    """A certificate authority and one certificate it signed, as openssl makes them."""
    def openssl(*args):
        subprocess.run(["openssl", *args], cwd=folder, check=True, capture_output=True)
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=test CA",
            "-keyout", "ca.key", "-out", "ca.pem")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1",
            "-keyout", "node.key", "-out", "node.csr")
    (folder / "ext.cnf").write_text("subjectAltName=IP:127.0.0.1,DNS:localhost\n")
    openssl("x509", "-req", "-in", "node.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
            "-CAcreateserial", "-days", "1", "-extfile", "ext.cnf", "-out", "node.pem")
    return [str(folder / n) for n in ("ca.pem", "node.pem", "node.key")]


def test_a_tls_scheduler_runs_episodes_for_a_client_with_certificates_only(dask_processes, tmp_path):
    ca, cert, key = _throwaway_ca(tmp_path)
    tls = ["--tls-ca-file", ca, "--tls-cert", cert, "--tls-key", key]
    address = dask_processes.scheduler("--protocol", "tls", *tls)
    assert address.startswith("tls://127.0.0.1:")
    dask_processes.worker(address, *tls)
    dask_processes.worker(address, *tls)
    security = Security(tls_ca_file=ca, tls_client_cert=cert, tls_client_key=key,
                        require_encryption=True)
    dask_processes.wait_for_workers(address, 2, security)

    # Certificates through Dask's own settings, as a user's configuration would give them.
    env = dict(os.environ, DASK_DISTRIBUTED__COMM__TLS__CA_FILE=ca,
               DASK_DISTRIBUTED__COMM__TLS__CLIENT__CERT=cert,
               DASK_DISTRIBUTED__COMM__TLS__CLIENT__KEY=key)
    results = tmp_path / "tls.csv"
    done, _ = run_cli("grid", "--results", results, "--random", "2", "--seeds", "0:3",
                      "--steps", "200", "--scheduler", address, "--no-progress", env=env)
    assert done.returncode == 0, done.stderr
    table = pd.read_csv(results, skiprows=1, float_precision="round_trip").sort_values("episode")
    rows = list(table[["task", "controller", "seed"]].itertuples(index=False))
    np.testing.assert_array_equal(table["fitness"], serial_returns(random_controllers(2, 0), rows, 200))

    # Without a certificate, or over plain TCP, nobody gets in.
    done, _ = run_cli("grid", "--results", tmp_path / "x.csv", "--random", "1",
                      "--scheduler", address, "--no-progress")
    assert done.returncode == 2 and "needs a CA file and a client certificate" in done.stderr
    started = time.monotonic()
    with pytest.raises(ClusterError, match="cannot reach the scheduler"):
        Cluster(scheduler=address.replace("tls://", "tcp://"))
    assert time.monotonic() - started < 10


def _contents(folder):
    return {p.relative_to(folder): None if p.is_dir() else p.read_bytes()
            for p in sorted(folder.rglob("*"))}


SMALL_EVOLVE = ["evolve", "--population", "2", "--episodes", "1", "--steps", "50", "--no-progress"]


def _stopped_run(cluster, out):
    assert main(SMALL_EVOLVE + ["--out", str(out), "--generations", "1",
                                "--scheduler", cluster.address]) == 0
    with open(out / "episodes.csv", "a") as f:
        f.write("9999,5,explo")  # a stop in the middle of a write


@pytest.mark.parametrize("refusal", [["--scheduler", "tcp://127.0.0.1:{port}"], ["--workers", "0"]],
                         ids=["unreachable scheduler", "no workers"])
@pytest.mark.parametrize("before", ["no folder", "an empty folder", "a stopped run"])
def test_a_run_refused_at_its_cluster_leaves_its_folder_as_it_was(refusal, before, cluster,
                                                                  tmp_path, capsys):
    out = tmp_path / "run"
    if before == "an empty folder":
        out.mkdir()
    elif before == "a stopped run":
        _stopped_run(cluster, out)
    was = _contents(tmp_path)
    refused = [a.format(port=_free_port()) for a in refusal]
    assert main(SMALL_EVOLVE + ["--out", str(out), "--generations", "2", *refused]) == 2
    assert len(capsys.readouterr().err.splitlines()) == 1
    assert _contents(tmp_path) == was
    # The corrected command is not taken for another run's.
    assert main(SMALL_EVOLVE + ["--out", str(out), "--generations", "2",
                                "--scheduler", cluster.address]) == 0, capsys.readouterr().err
    assert len((out / "fitness.csv").read_text().splitlines()) == 3


def test_a_grid_refused_at_its_cluster_writes_no_results_file(tmp_path, capsys):
    results = tmp_path / "deep" / "r.csv"
    assert main(["grid", "--results", str(results), "--random", "1", "--workers", "0"]) == 2
    assert "at least 1" in capsys.readouterr().err
    assert not (tmp_path / "deep").exists()
