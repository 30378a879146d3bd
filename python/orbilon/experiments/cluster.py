"""Where episodes run: a private local cluster, or an existing Dask cluster.

Dask workers run whatever their scheduler sends them, so the local cluster
listens on the loopback interface only and serves no dashboard unless asked.
"""

import contextlib
import os
import re
import signal
import time
from multiprocessing import resource_tracker

import dask
from distributed import Client, LocalCluster, Nanny
from distributed.security import Security

import orbilon

# Connection attempts to a scheduler give up after this; with the interpreter's
# start-up the whole refusal stays within ten seconds, also on a busy machine.
CONNECT_TIMEOUT_S = 3
# An existing cluster must show a worker within this time.
WORKER_WAIT_S = 20

_ADDRESS = re.compile(r"^(tcp|tls)://(\[[0-9A-Fa-f:.]+\]|[A-Za-z0-9_.-]+):([0-9]{1,5})$")
# Dask reads a dashboard's address as HOST:PORT split at its one colon.
_DASHBOARD = re.compile(r"^[A-Za-z0-9_.-]+:([0-9]{1,5})$")
LOOPBACK_ANY_PORT = "127.0.0.1:0"


class ClusterError(Exception):
    """The cluster cannot be used: bad address, unreachable, foreign workers."""


def check_scheduler_address(address):
    """Refuses anything but tcp://HOST:PORT or tls://HOST:PORT."""
    match = _ADDRESS.match(address or "")
    if not match or not 0 < int(match.group(3)) < 65536:
        raise ClusterError(
            f"malformed scheduler address {address!r}: expected tcp://HOST:PORT or tls://HOST:PORT")
    return match.group(1)


def check_dashboard_address(address):
    """Refuses anything but HOST:PORT (a name or an IPv4 address; port 0 takes
    any free one)."""
    match = _DASHBOARD.match(address or "")
    if not match or int(match.group(1)) > 65535:
        raise ClusterError(
            f"malformed dashboard address {address!r}: expected HOST:PORT, a host name or IPv4 "
            "address and a port from 0 (any free one) to 65535, e.g. 127.0.0.1:8787")
    return address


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


def _wait_for_a_worker(client, seconds):
    """Whether the scheduler shows a running worker within `seconds`. Unlike
    Dask's own wait, each question has a time-out too: a scheduler that
    stops answering (its machine frozen or cut off) raises TimeoutError."""
    deadline = time.monotonic() + seconds
    while True:
        left = max(deadline - time.monotonic(), 0.0)
        info = client.sync(client.scheduler.identity, callback_timeout=left + CONNECT_TIMEOUT_S)
        if any(w.get("status") == "running" for w in info["workers"].values()):
            return True
        if left == 0.0:
            return False
        time.sleep(min(0.1, left))


class _LoopbackNanny(Nanny):
    """A nanny whose worker serves its HTTP pages (health, metrics) on the
    loopback interface: given no address, a worker serves them on every
    interface, IPv6 as well."""

    def __init__(self, *args, **kwargs):
        kwargs["dashboard_address"] = LOOPBACK_ANY_PORT
        super().__init__(*args, **kwargs)


@contextlib.contextmanager
def _ctrl_c_held():
    """Ctrl+C waits while the local cluster starts, and never reaches its
    workers: a terminal sends it to the whole process group, and a worker
    that took it would die printing a traceback while this process shuts the
    cluster down in order. The workers inherit the signal mask of the thread
    that starts them, and that thread this one's."""
    if not hasattr(signal, "pthread_sigmask"):
        yield
        return
    # Started later, multiprocessing's resource tracker would unblock Ctrl+C
    # in the thread that starts the workers.
    resource_tracker.ensure_running()
    unblocked = signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGINT})
    try:
        yield
    finally:
        signal.pthread_sigmask(signal.SIG_SETMASK, unblocked)


# Dask's housekeeping, every 20 ms to 500 ms in each worker, nanny and the
# scheduler: idle, a worker took 35 to 48 ms of processor time a second here,
# taken from the episodes on its processor, and this process (scheduler,
# nannies, client) 47 to 50 ms; with these settings 4 to 5 ms and 17 to 30 ms.
QUIET = {"distributed.admin.tick.interval": "1s",  # checks of the event loop
         "distributed.worker.memory.monitor-interval": "1s"}
# What only a dashboard shows: a profile of each worker sampled every 10 ms,
# and each process's system figures every 500 ms.
QUIET_WITHOUT_DASHBOARD = {"distributed.worker.profile.enabled": False,
                           "distributed.admin.system-monitor.interval": "1s"}


# Every task goes to a worker at once (no queue at the scheduler): episodes
# are independent and small, and a worker then never waits for a round trip
# before its next batch.
WORKER_SATURATION = float("inf")


def _local_cluster(workers, dashboard):
    settings = {"distributed.scheduler.worker-saturation": WORKER_SATURATION, **QUIET,
                **({} if dashboard else QUIET_WITHOUT_DASHBOARD)}
    try:
        with dask.config.set(settings):
            return LocalCluster(
                n_workers=workers or os.cpu_count() or 1, threads_per_worker=1,
                processes=True, host="127.0.0.1", worker_class=_LoopbackNanny,
                dashboard_address=dashboard,
                # Without a dashboard the scheduler still serves its small
                # health page; keep it on loopback at a free port.
                scheduler_kwargs=None if dashboard else {"dashboard_address": LOOPBACK_ANY_PORT},
                silence_logs=50)
    except (OSError, RuntimeError) as e:  # Dask wraps what stopped the start
        where = f" with its dashboard at {dashboard}" if dashboard else ""
        raise ClusterError(f"cannot start the local cluster{where}: {e.__cause__ or e}") from None


class Cluster:
    """A Dask client on a local cluster (default) or on `scheduler`.

    The local cluster has one single-threaded worker process per core, all on
    127.0.0.1; its workers ignore Ctrl+C, which stops this process, and
    closing stops them. Use as a context manager; closing stops a cluster it
    started.
    """

    def __init__(self, scheduler=None, workers=None, dashboard=None,
                 tls_ca_file=None, tls_cert=None, tls_key=None):
        self.local = self.client = None
        try:
            if scheduler:
                self._connect(scheduler, _security(tls_ca_file, tls_cert, tls_key)
                              if check_scheduler_address(scheduler) == "tls" else None)
            else:
                if workers is not None and workers < 1:
                    raise ClusterError("the number of workers must be at least 1")
                if dashboard is not None:
                    check_dashboard_address(dashboard)
                with _ctrl_c_held():  # a Ctrl+C meanwhile comes once self.local is set
                    self.local = _local_cluster(workers, dashboard)
                self.client = Client(self.local, set_as_default=False)
            self.workers = check_worker_versions(self.client)
        except BaseException:  # Ctrl+C as well: nothing started is left running
            self.close()
            raise

    def _connect(self, scheduler, security):
        try:
            self.client = Client(scheduler, timeout=CONNECT_TIMEOUT_S,
                                 security=security, set_as_default=False)
        except (OSError, TimeoutError) as e:
            detail = "" if "Timed out" in str(e) else f" ({e})"
            raise ClusterError(f"cannot reach the scheduler at {scheduler} "
                               f"within {CONNECT_TIMEOUT_S} s{detail}") from None
        try:
            found = _wait_for_a_worker(self.client, WORKER_WAIT_S)
        except TimeoutError:
            raise ClusterError(f"the scheduler at {scheduler} stopped answering") from None
        except OSError:
            raise ClusterError(f"lost the scheduler at {scheduler} while waiting for its "
                               "workers") from None
        if not found:
            raise ClusterError(f"the scheduler at {scheduler} has no workers")

    @property
    def address(self):
        return self.client.scheduler.address

    def worker_count(self):
        return max(1, len(self.client.scheduler_info()["workers"]))

    def close(self):
        if self.client is not None:
            try:
                self.client.close()
            except (OSError, TimeoutError):  # a scheduler that is gone or does not answer
                pass
        if self.local is not None:
            self.local.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
