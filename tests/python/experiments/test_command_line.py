"""The command line as a person meets it: one line on stderr whatever ends a
run, help that tells every default and comes at once."""

import os
import re
import signal
import subprocess
import sys

import pytest

from orbilon.experiments.__main__ import _parser

from .support import WAIT_S, cli_command, press_ctrl_c, start_cli, wait_until

# The command line with another wait for workers (its first argument), so
# that a scheduler without any refuses in seconds.
WAITING = ("import sys; import orbilon.experiments.cluster as c; "
           "c.WORKER_WAIT_S = float(sys.argv.pop(1)); "
           "from orbilon.experiments.__main__ import program; sys.exit(program())")


def _grid(tmp_path, *options):
    return ["grid", "--results", tmp_path / "r.csv", "--random", "1", "--seeds", "0:2",
            "--steps", "50", "--no-progress", *options]


def _malformed_dashboard(address):
    def run(tmp_path, dask_processes, start):
        return start(cli_command(*_grid(tmp_path, "--dashboard", address)))
    return run


def _no_workers(tmp_path, dask_processes, start):
    address = dask_processes.scheduler()
    return start([sys.executable, "-c", WAITING, "2",
                      *map(str, _grid(tmp_path, "--scheduler", address))])


def _scheduler_lost(tmp_path, dask_processes, start):
    address = dask_processes.scheduler()
    run = start([sys.executable, "-c", WAITING, str(WAIT_S),
                     *map(str, _grid(tmp_path, "--scheduler", address))])
    wait_until(lambda: "Receive client connection" in dask_processes.log(0),
               "the command did not reach the scheduler", run)
    dask_processes.processes[0].terminate()
    return run


def _scheduler_frozen(tmp_path, dask_processes, start):
    # As a scheduler whose machine hangs: connections stay open, nothing answers.
    address = dask_processes.scheduler()
    run = start([sys.executable, "-c", WAITING, "5",
                     *map(str, _grid(tmp_path, "--scheduler", address))])
    # Once the client is connected and waits for workers.
    wait_until(lambda: "Starting established connection" in dask_processes.log(0),
               "the command did not reach the scheduler", run)
    dask_processes.processes[0].send_signal(signal.SIGSTOP)
    return run


def _ctrl_c_mid_run(tmp_path, dask_processes, start):
    out = tmp_path / "run"
    run = start(cli_command("evolve", "--out", out, "--workers", 2, "--generations", 50,
                                "--population", 8, "--episodes", 2, "--steps", 400,
                                "--batch-size", 2, "--no-progress"))
    episodes = out / "episodes.csv"
    wait_until(lambda: episodes.exists() and len(episodes.read_text().splitlines()) > 3,
               "no batch finished", run)
    press_ctrl_c(run)
    return run


@pytest.fixture
def start():
    """Starts the command line; whatever still runs at the end is killed."""
    started = []

    def run(command):
        started.append(start_cli(command))
        return started[-1]
    yield run
    for process in started:
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGKILL)
            process.communicate()


@pytest.mark.parametrize("scenario, status, line", [
    (_malformed_dashboard("nonsense"), 2, "malformed dashboard address 'nonsense'"),
    (_malformed_dashboard("host:notaport"), 2, "malformed dashboard address 'host:notaport'"),
    (_malformed_dashboard(":99999"), 2, "malformed dashboard address ':99999'"),
    (_no_workers, 2, "the scheduler at tcp://127.0.0.1:"),
    (_scheduler_lost, 2, "the scheduler at tcp://127.0.0.1:"),
    (_scheduler_frozen, 2, "the scheduler at tcp://127.0.0.1:"),
    (_ctrl_c_mid_run, 130, "stopped; finished batches are saved, the same command resumes"),
], ids=["dashboard nonsense", "dashboard without a port", "dashboard port too large",
        "a scheduler without workers", "the scheduler lost while waiting",
        "the scheduler frozen while waiting", "Ctrl+C mid-run"])
def test_each_end_of_a_run_is_one_line(scenario, status, line, tmp_path, dask_processes, start):
    process = scenario(tmp_path, dask_processes, start)
    try:
        _, err = process.communicate(timeout=WAIT_S)
    except subprocess.TimeoutExpired:
        pytest.fail(f"still running after {WAIT_S} s")
    assert process.returncode == status, err
    assert len(err.splitlines()) == 1 and line in err, err


def _options(parser):
    """Every option of the command and its subcommands, with its parser."""
    for action in parser._actions:
        if isinstance(action, type(parser._subparsers._group_actions[0])):
            for name, sub in action.choices.items():
                for option in sub._actions:
                    yield name, sub, option


def test_every_option_has_a_description_and_says_its_default():
    for command, sub, option in _options(_parser()):
        if option.dest == "help" or not option.option_strings:
            continue
        text = sub._get_formatter()._get_help_string(option) or ""
        assert len(text) > 10, (command, option.option_strings)
        assert re.search(r"default|required", text), (command, option.option_strings, text)


HEAVY = ("dask", "distributed", "pandas", "matplotlib", "tqdm", "orbilon._orbilon")


@pytest.mark.parametrize("command", [[], ["evolve"], ["grid"], ["evaluate"], ["plot"]],
                         ids=["top", "evolve", "grid", "evaluate", "plot"])
def test_help_imports_nothing_heavy(command):
    done = subprocess.run([sys.executable, "-X", "importtime", "-m", "orbilon.experiments",
                           *command, "--help"], capture_output=True, text=True, timeout=WAIT_S)
    assert done.returncode == 0, done.stderr
    assert done.stdout.startswith("usage:"), done.stdout
    imported = {line.split("|")[-1].strip() for line in done.stderr.splitlines()
                if line.startswith("import time:")}
    assert imported, done.stderr
    assert not [m for m in imported if m.split(".")[0] in HEAVY or m in HEAVY], \
        sorted(m for m in imported if m.split(".")[0] in HEAVY or m in HEAVY)
