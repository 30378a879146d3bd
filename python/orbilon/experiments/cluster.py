"""Where episodes run: a private local cluster, or an existing Dask cluster.

Dask workers run whatever their scheduler sends them, so the local cluster
listens on the loopback interface only and serves no dashboard unless asked.
"""

import os
import re

import dask
from distributed import Client, LocalCluster
from distributed.security import Security

import orbilon

# Connection attempts to a scheduler give up after this; with the interpreter's
# start-up the whole refusal stays within ten seconds, also on a busy machine.
CONNECT_TIMEOUT_S = 3
# An existing cluster must show a worker within this time.
WORKER_WAIT_S = 20

_ADDRESS = re.compile(r"^(tcp|tls)://(\[[0-9A-Fa-f:.]+\]|[A-Za-z0-9_.-]+):([0-9]{1,5})$")


class ClusterError(Exception):
    """The cluster cannot be used: bad address, unreachable, foreign workers."""


def check_scheduler_address(address):
    """Refuses anything but tcp://HOST:PORT or tls://HOST:PORT."""
    match = _ADDRESS.match(address or "")
    if not match or not 0 < int(match.group(3)) < 65536:
        raise ClusterError(
            f"malformed scheduler address {address!r}: expected tcp://HOST:PORT or tls://HOST:PORT")
    return match.group(1)


def _security(tls_ca_file, tls_cert, tls_key):
    """Dask's own TLS settings (distributed.comm.tls.*), overridden by options."""
    given = {k: v for k, v in (("tls_ca_file", tls_ca_file), ("tls_client_cert", tls_cert),
                                ("tls_client_key", tls_key)) if v}
    for name in given.values():
        if not os.access(name, os.R_OK):
            raise ClusterError(f"cannot read TLS file {name}")
    security = Security(require_encryption=True, **given)
    if not (security.tls_ca_file and security.tls_client_cert):
        raise ClusterError(
            "a tls:// scheduler needs a CA file and a client certificate: give --tls-ca-file, "
            "--tls-cert and --tls-key, or set Dask's distributed.comm.tls.ca-file, "
            "distributed.comm.tls.client.cert and distributed.comm.tls.client.key")
    return security


def _version_probe():
    # Built inside a function so that it travels by value and also runs on a
    # worker that cannot import orbilon at all.
    def probe():
        try:
            import orbilon as o
            return str(o.__version__)
        except Exception as e:  # reported, not raised: the caller names the worker
            return f"<cannot import orbilon: {type(e).__name__}: {e}>"
    return probe


def check_worker_versions(client):
    """Refuses a cluster whose workers import another Orbilon than this one."""
    expected = orbilon.__version__
    found = client.run(_version_probe(), on_error="return")
    foreign = {w: v for w, v in found.items() if v != expected}
    if foreign:
        listed = "; ".join(f"{w} has {v if isinstance(v, str) else repr(v)}"
                           for w, v in sorted(foreign.items()))
        raise ClusterError(f"workers with another Orbilon than {expected}: {listed}")
    return sorted(found)


class Cluster:
    """A Dask client on a local cluster (default) or on `scheduler`.

    The local cluster has one single-threaded worker process per core, all on
    127.0.0.1. Use as a context manager; closing stops a cluster it started.
    """

    def __init__(self, scheduler=None, workers=None, dashboard=None,
                 tls_ca_file=None, tls_cert=None, tls_key=None):
        self.local = None
        if scheduler:
            protocol = check_scheduler_address(scheduler)
            security = _security(tls_ca_file, tls_cert, tls_key) if protocol == "tls" else None
            try:
                self.client = Client(scheduler, timeout=CONNECT_TIMEOUT_S,
                                     security=security, set_as_default=False)
            except (OSError, TimeoutError) as e:
                detail = "" if "Timed out" in str(e) else f" ({e})"
                raise ClusterError(f"cannot reach the scheduler at {scheduler} "
                                   f"within {CONNECT_TIMEOUT_S} s{detail}") from None
            try:
                self.client.wait_for_workers(1, timeout=WORKER_WAIT_S)
            except (OSError, TimeoutError):
                self.close()
                raise ClusterError(f"the scheduler at {scheduler} has no workers") from None
        else:
            if workers is not None and workers < 1:
                raise ClusterError("the number of workers must be at least 1")
            # Every task goes to a worker at once (no queue at the scheduler):
            # episodes are independent and small, and a worker then never
            # waits for a round trip before its next batch.
            with dask.config.set({"distributed.scheduler.worker-saturation": float("inf")}):
                self.local = LocalCluster(
                    n_workers=workers or os.cpu_count() or 1, threads_per_worker=1,
                    processes=True, host="127.0.0.1", dashboard_address=dashboard,
                    # Without a dashboard the scheduler still serves its small
                    # health page; keep it on loopback at a free port.
                    scheduler_kwargs=None if dashboard else {"dashboard_address": "127.0.0.1:0"},
                    silence_logs=50)
            self.client = Client(self.local, set_as_default=False)
        try:
            self.workers = check_worker_versions(self.client)
        except Exception:
            self.close()
            raise

    @property
    def address(self):
        return self.client.scheduler.address

    def worker_count(self):
        return max(1, len(self.client.scheduler_info()["workers"]))

    def close(self):
        self.client.close()
        if self.local is not None:
            self.local.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
