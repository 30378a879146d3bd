"""Ctrl+C in long calls (a benchmark, not a test).

    PYTHONPATH=build/release/python /usr/bin/python3 bench/interrupt_bench.py \
        [--tries N] [--baseline PYTHON_FOLDER]

For each long call, the time from SIGINT to KeyboardInterrupt over N tries
(default 5, 0 for none; goal: about 0.2 s at most): a child process starts the call, and
once it has used 0.3 s of CPU time in it and a random 0 to 0.1 s later, is
sent SIGINT and reports when KeyboardInterrupt reached it.

Scene.step() against orbilon_headless (--headless, default
build/release/orbilon_headless), whose loop over the same scene's steps does
not poll, taking turns five times, the best of each.

With --baseline, the python folder of a build whose long calls do not poll
for signals (an earlier commit's), steps per second of the same calls with
the package on PYTHONPATH and with the baseline, in child processes taking
turns five times; the best of each is compared.
"""

import argparse
import os
import random
import signal
import statistics
import subprocess
import sys
import time

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
NETWORK = os.path.join(ROOT, "controllers", "ctrnn-10.txt")

SETUP = f"""
import time
import numpy as np
import orbilon
network = orbilon.load_controller({NETWORK!r})
def python_walk(inputs):
    return np.float32([1, 0, 1, 0, 0.5 + 0.5 * inputs[0]])
def world():
    w = orbilon.World(5, 4)
    w.add_disc(0.3, 1.0, 1.0)
    w.add_capsule(0.4, 0.1, 3.5, 3.0, 0.5)
    w.add_agent(2.5, 2.0, 0.3, seed=7)
    return w
"""

# (name, subject, call with {n} steps, n for the rate (None: no rate), scenes)
CALLS = [
    ("Scene.step, random walk", "orbilon.Scene(seed=1)", "subject.step({n})", 200_000, 1),
    ("Scene.step, ctrnn-10", "orbilon.Scene(seed=1, controller=network)", "subject.step({n})",
     200_000, 1),
    ("Scene.step, Python controller", "orbilon.Scene(seed=1, controller=python_walk)",
     "subject.step({n})", None, 1),
    ("World.step", "world()", "subject.step({n})", 200_000, 1),
    ("Env.rollout, ctrnn-10", "orbilon.Env(max_episode_steps={n})", "subject.rollout(network, seed=3)",
     200_000, 1),
    ("Env.rollout, Python controller", "orbilon.Env(max_episode_steps={n})",
     "subject.rollout(python_walk, seed=3)", None, 1),
    ("SceneBatch(64) ctrnn-10, 1 thread", "orbilon.SceneBatch(range(1, 65), network, threads=1)",
     "subject.step({n})", 3_000, 64),
    ("SceneBatch(64) ctrnn-10, 2 threads", "orbilon.SceneBatch(range(1, 65), network, threads=2)",
     "subject.step({n})", 3_000, 64),
    ("SceneBatch(8) ctrnn-10, 4 threads", "orbilon.SceneBatch(range(1, 9), network, threads=4)",
     "subject.step({n})", 20_000, 8),
]

LATENCY_CHILD = SETUP + """
subject = {subject}
print("ready", flush=True)
try:
    {call}
except KeyboardInterrupt:
    print("interrupted", time.monotonic(), flush=True)
"""

RATE_CHILD = SETUP + """
best = float("inf")
for _ in range(3):
    subject = {subject}
    start = time.perf_counter()
    {call}
    best = min(best, time.perf_counter() - start)
print({steps} / best)
"""


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def latency(subject, call):
    """Seconds from SIGINT to KeyboardInterrupt in one try."""
    huge = 10**12
    script = LATENCY_CHILD.format(subject=subject.format(n=huge), call=call.format(n=huge))
    child = subprocess.Popen([sys.executable, "-c", script], stdout=subprocess.PIPE, text=True)
    try:
        if child.stdout.readline().strip() != "ready":
            raise RuntimeError("the child did not start")
        start = cpu_seconds(child.pid)
        while cpu_seconds(child.pid) - start < 0.3:
            time.sleep(0.01)
        # Anywhere between two of the call's looks for a signal.
        time.sleep(random.uniform(0, 0.1))
        sent = time.monotonic()
        child.send_signal(signal.SIGINT)
        words = child.stdout.readline().split()
        if not words or words[0] != "interrupted":
            raise RuntimeError("no KeyboardInterrupt")
        return float(words[1]) - sent
    finally:
        child.kill()
        child.wait()


def rate(python_folder, subject, call, steps, scenes):
    script = RATE_CHILD.format(subject=subject.format(n=steps), call=call.format(n=steps),
                               steps=steps * scenes)
    env = dict(os.environ, PYTHONPATH=python_folder)
    out = subprocess.run([sys.executable, "-c", script], env=env, check=True, capture_output=True,
                         text=True).stdout
    return float(out)


def main():
    options = argparse.ArgumentParser()
    options.add_argument("--tries", type=int, default=5)
    options.add_argument("--baseline")
    options.add_argument("--headless", default=os.path.join(ROOT, "build", "release", "orbilon_headless"))
    args = options.parse_args()
    print(f"load average: {os.getloadavg()[0]:.1f} on {os.cpu_count()} processors")

    if args.tries > 0:
        print(f"SIGINT to KeyboardInterrupt, {args.tries} tries (goal: about 0.2 s at most):")
    for name, subject, call, _, _ in CALLS if args.tries > 0 else []:
        times = [latency(subject, call) for _ in range(args.tries)]
        print(f"  {name:36} median {statistics.median(times) * 1e3:6.1f} ms, "
              f"max {max(times) * 1e3:6.1f} ms")

    if os.path.exists(args.headless):
        steps = 200_000
        best = {"Scene.step": 0.0, "orbilon_headless": 0.0}
        for _ in range(5):
            best["Scene.step"] = max(best["Scene.step"], rate(os.environ.get("PYTHONPATH", ""),
                                                              "orbilon.Scene(seed=1)", "subject.step({n})",
                                                              steps, 1))
            out = subprocess.run([args.headless, str(steps), "1"], check=True, capture_output=True,
                                 text=True).stdout
            best["orbilon_headless"] = max(best["orbilon_headless"], float(
                next(l for l in out.splitlines() if l.startswith("steps per second")).split(":")[1]))
        print(f"steps per second, best of five turns: Scene.step {best['Scene.step']:.0f}, "
              f"orbilon_headless {best['orbilon_headless']:.0f}: "
              f"{(best['Scene.step'] / best['orbilon_headless'] - 1) * 100:+.1f} %")

    if not args.baseline:
        return
    current = os.environ.get("PYTHONPATH", "")
    print("steps per second (scene steps for a batch), best of five turns each:")
    for name, subject, call, steps, scenes in CALLS:
        if steps is None:
            continue
        best = {"polling": 0.0, "baseline": 0.0}
        for _ in range(5):
            for which, folder in (("polling", current), ("baseline", args.baseline)):
                best[which] = max(best[which], rate(folder, subject, call, steps, scenes))
        print(f"  {name:36} polling {best['polling']:10.0f}, baseline {best['baseline']:10.0f}: "
              f"{(best['polling'] / best['baseline'] - 1) * 100:+5.1f} %")
    print(f"load average: {os.getloadavg()[0]:.1f}")


if __name__ == "__main__":
    main()
