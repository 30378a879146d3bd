"""Helpers of the experiments tests: serial reference runs, the command line,
Dask processes started by hand."""

import ipaddress
import json
import math
import os
import signal
import subprocess
import sys
import time
from pathlib import Path

import numpy as np
from distributed import Client

import orbilon
from orbilon.experiments import controller_from_vector

WAIT_S = 120  # generous: the machine is shared
ROOT = Path(__file__).resolve().parents[3]
# Where this module's top package is found: what workers and commands of the
# tests need on their path to import the task classes below.
IMPORT_ROOT = Path(__file__).resolve().parents[__name__.count(".")]
RAISE_FLAG = "ORBILON_TEST_TASK_RAISES"


class ForwardTask:
    """The built-in "forward" task written as a Python task class: each step
    rewards the midpoint's advance along the heading it had before."""

    def reset(self, env):
        self._remember(env.state())

    def _remember(self, state):
        self.x, self.y = state["agent_position"][0]
        angle = state["agent_angle"][0]
        self.heading = (-math.sin(angle), math.cos(angle))

    def reward(self, env, observation, action):
        state = env.state()
        x, y = state["agent_position"][0]
        advance = (x - self.x) * self.heading[0] + (y - self.y) * self.heading[1]
        self._remember(state)
        return advance


class RaisingTask(ForwardTask):
    """ForwardTask, except that where RAISE_FLAG is set in the environment,
    episodes starting with the agent's midpoint left of RAISE_LEFT_OF raise
    at their tenth step."""

    RAISE_LEFT_OF = 1.5

    def reset(self, env):
        super().reset(env)
        self.raises = RAISE_FLAG in os.environ and self.x < self.RAISE_LEFT_OF

    def reward(self, env, observation, action):
        if self.raises and env.elapsed_steps == 10:
            raise RuntimeError(f"no reward left of x = {self.RAISE_LEFT_OF}")
        return super().reward(env, observation, action)


def task_name(cls):
    return f"{cls.__module__}:{cls.__qualname__}"


def with_tasks_importable(env=None):
    """The environment for a command whose workers import the task classes."""
    env = dict(os.environ if env is None else env)
    env["PYTHONPATH"] = os.pathsep.join(p for p in (str(IMPORT_ROOT), env.get("PYTHONPATH")) if p)
    return env


def serial_returns(controllers, rows, steps, lesions=None, infos=None, scene=None):
    """The same episodes one after another in this process, each in a fresh
    Env; `controllers`: linear parameter vectors or controllers; `lesions`:
    each row's lesion ("none": intact, "neurons LIST": those neurons clamped);
    `infos`: a list that gets each
    episode's last info."""
    out = []
    for i, (task, controller, seed) in enumerate(rows):
        env = orbilon.Env(task=task, max_episode_steps=steps, scene=scene)
        c = controllers[controller]
        if not isinstance(c, orbilon.Controller):
            c = controller_from_vector(c)
        lesion = None if lesions is None or lesions[i] == "none" else lesions[i]
        clamp = None
        if lesion is not None and lesion.startswith("neurons "):
            lesion, clamp = None, lesion[len("neurons "):]
        out.append(env.rollout(c, seed=int(seed), lesion=lesion, clamp=clamp))
        if infos is not None:
            infos.append(env.last_info)
    return np.array(out)


def run_cli(*args, env=None, timeout=600):
    started = time.monotonic()
    done = subprocess.run([sys.executable, "-m", "orbilon.experiments", *map(str, args)],
                          capture_output=True, text=True, env=env, timeout=timeout)
    return done, time.monotonic() - started


def cli_command(*args):
    return [sys.executable, "-m", "orbilon.experiments", *map(str, args)]


def start_cli(command):
    """The command in a process group of its own, taking Ctrl+C as from a
    terminal (a child of a background shell inherits it ignored)."""
    return subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                            start_new_session=True,
                            preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))


def press_ctrl_c(process):
    """What a terminal does: SIGINT to every process of the foreground group."""
    os.killpg(process.pid, signal.SIGINT)


def wait_until(condition, what, process=None):
    deadline = time.monotonic() + WAIT_S
    while not condition():
        if process is not None:
            assert process.poll() is None, process.communicate()
        assert time.monotonic() < deadline, what
        time.sleep(0.05)


def _socket_inodes(pid):
    inodes = set()
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            target = os.readlink(f"/proc/{pid}/fd/{fd}")
        except OSError:  # closed meanwhile
            continue
        if target.startswith("socket:["):
            inodes.add(target[len("socket:["):-1])
    return inodes


def _address(hexadecimal):
    # /proc/net/tcp* write each 32-bit word of the address in host order.
    raw = bytes.fromhex(hexadecimal)
    host = b"".join(raw[i:i + 4][::-1] for i in range(0, len(raw), 4))
    return str(ipaddress.ip_address(host))


def listening_addresses(pids):
    """(address, port) of every TCP socket listening in these processes, as
    the kernel has them (IPv4 and IPv6)."""
    inodes = set().union(*(_socket_inodes(p) for p in pids))
    found = set()
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        with open(table) as f:
            for line in f.readlines()[1:]:
                fields = line.split()
                local, state, inode = fields[1], fields[3], fields[9]
                if state == "0A" and inode in inodes:  # LISTEN
                    host, port = local.split(":")
                    found.add((_address(host), int(port, 16)))
    return found


class DaskProcesses:
    """dask-scheduler and dask-worker processes of one test; stopped by their ids."""

    def __init__(self, tmp_path):
        self.tmp_path, self.processes = tmp_path, []

    def scheduler(self, *options, env=None):
        path = self.tmp_path / f"scheduler-{len(self.processes)}.json"
        self._start(["distributed.cli.dask_scheduler", "--host", "127.0.0.1", "--port", "0",
                     "--dashboard-address", "127.0.0.1:0", "--scheduler-file", str(path),
                     *options], env)
        deadline = time.monotonic() + WAIT_S
        while True:
            try:
                return json.loads(path.read_text())["address"]
            except (OSError, ValueError, KeyError):
                assert time.monotonic() < deadline, "the scheduler did not start"
                time.sleep(0.1)

    def worker(self, address, *options, env=None):
        self._start(["distributed.cli.dask_worker", address, "--host", "127.0.0.1",
                     "--nthreads", "1", "--no-nanny", "--no-dashboard", *options], env)

    def _start(self, arguments, env):
        log = open(self.tmp_path / f"dask-{len(self.processes)}.log", "w")
        # In their own folder: "-m" puts the working folder on the module path.
        self.processes.append(subprocess.Popen([sys.executable, "-m", *arguments], cwd=self.tmp_path,
                                               stdout=log, stderr=subprocess.STDOUT, env=env))

    def log(self, index):
        """What the index-th process started so far wrote."""
        return (self.tmp_path / f"dask-{index}.log").read_text()

    def wait_for_workers(self, address, count, security=None):
        with Client(address, security=security, timeout=WAIT_S, set_as_default=False) as c:
            c.wait_for_workers(count, timeout=WAIT_S)
            return sorted(c.scheduler_info()["workers"])

    def stop(self):
        for p in reversed(self.processes):
            p.send_signal(signal.SIGCONT)  # a test may have frozen it
            p.terminate()
        for p in self.processes:
            try:
                p.wait(timeout=30)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
