"""Speed of the Python package (a benchmark, not a test).

    PYTHONPATH=build/release/python /usr/bin/python3 bench/python_bench.py [build/release]

Prints Scene.step() and Env.step() calls per second, the Python overhead of one
Env.step() over the same step in C++, and SceneBatch's speed-up from one to
two threads with the per-scene step cost against orbilon_headless's running the
same scene with the same controller (its --controller option) for as many steps,
with a linear controller and then with the 10-neuron network of
controllers/ctrnn-10.txt.
"""

import os
import subprocess
import sys
import tempfile
import time

import numpy as np

import orbilon

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")


def best_of(runs, work):
    """The shortest of `runs` timings of work(), in seconds."""
    best = float("inf")
    for _ in range(runs):
        start = time.perf_counter()
        work()
        best = min(best, time.perf_counter() - start)
    return best


def headless_seconds_per_step(build, steps, controller):
    """The shortest of five timings of orbilon_headless's own stepping loop."""
    program = os.path.join(build, "orbilon_headless")
    best = float("inf")
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "controller.txt")
        controller.save(path)
        outs = [subprocess.run([program, "--controller", path, str(steps), "1"], check=True,
                               capture_output=True, text=True).stdout for _ in range(5)]
    for out in outs:
        rate = float(next(l for l in out.splitlines() if l.startswith("steps per second"))
                     .split(":")[1])
        best = min(best, 1.0 / rate)
    return best


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build/release"
    calls = 100_000

    scene = orbilon.Scene(seed=1)
    t = best_of(3, lambda: [scene.step() for _ in range(calls)])
    print(f"Scene.step():            {calls / t:12.0f} calls/s  ({t / calls * 1e6:.2f} us per call)")

    scene = orbilon.Scene(seed=1)
    t_many = best_of(3, lambda: scene.step(calls))
    print(f"Scene.step({calls}):     {calls / t_many:12.0f} steps/s ({t_many / calls * 1e6:.2f} us per step)")

    weights = np.random.default_rng(0).normal(0, 0.5, (5, 35))
    linear = orbilon.LinearController(weights, np.full(5, 0.5))
    env = orbilon.Env(max_episode_steps=calls)
    env.reset(seed=0)
    action = np.array([1, 0, 1, 0, 1], dtype=np.float32)
    step = env.step

    def env_loop():
        env.reset(seed=0)
        for _ in range(calls):
            step(action)

    t_env = best_of(3, env_loop)
    # The same steps in C++: a controller whose outputs are that action, whatever it sees.
    constant = orbilon.LinearController(np.zeros((5, 35)), action.astype(np.float64))
    t_native = best_of(3, lambda: env.rollout(constant, seed=0))
    per_env_step = t_env / calls
    per_native_step = t_native / calls
    print(f"Env.step(action):        {calls / t_env:12.0f} calls/s  ({per_env_step * 1e6:.2f} us per call)")
    print(f"Env.rollout (C++ loop):  {calls / t_native:12.0f} steps/s ({per_native_step * 1e6:.2f} us per step)")
    print(f"Python overhead per Env.step: {(per_env_step - per_native_step) * 1e6:.2f} us (goal: under 5)")

    scenes, steps = 64, 20_000
    seconds = {}
    for threads in (1, 2):
        batch = orbilon.SceneBatch(range(1, scenes + 1), controller=linear, threads=threads)
        seconds[threads] = best_of(3, lambda: batch.step(steps))
        per_scene_step = seconds[threads] / (scenes * steps)
        print(f"SceneBatch({scenes}) threads={threads}: {seconds[threads]:.3f} s for {steps} steps"
              f" ({per_scene_step * 1e6:.2f} us per scene step)")
    print(f"SceneBatch speed-up 1 -> 2 threads: {seconds[1] / seconds[2]:.2f}x (goal: 1.7x or more)")

    headless = headless_seconds_per_step(build, steps, linear)
    per_scene_step = seconds[1] / (scenes * steps)
    print(f"orbilon_headless: {headless * 1e6:.2f} us per step; batch on one thread / headless: "
          f"{per_scene_step / headless:.2f} (goal: 1.2 or less)")

    # The same with the 10-neuron network reading all 35 inputs: the
    # network's own work is per scene, so it should spread as well. One and
    # two threads take turns, five times each, so that a change in the
    # machine's load falls on both.
    network = orbilon.load_controller(os.path.join(ROOT, "controllers", "ctrnn-10.txt"))
    print(f"load average before the network's batches: {os.getloadavg()[0]:.1f} "
          f"on {os.cpu_count()} processors")
    batches = {threads: orbilon.SceneBatch(range(1, scenes + 1), controller=network, threads=threads)
               for threads in (1, 2)}
    seconds = {threads: float("inf") for threads in batches}
    for _ in range(5):
        for threads, batch in batches.items():
            seconds[threads] = min(seconds[threads], best_of(1, lambda: batch.step(steps)))
    for threads in batches:
        per_scene_step = seconds[threads] / (scenes * steps)
        print(f"SceneBatch({scenes}) ctrnn-10 threads={threads}: {seconds[threads]:.3f} s for {steps} steps"
              f" ({per_scene_step * 1e6:.2f} us per scene step)")
    print(f"SceneBatch ctrnn-10 speed-up 1 -> 2 threads: {seconds[1] / seconds[2]:.2f}x (goal: 1.8x or more)")
    headless = headless_seconds_per_step(build, steps, network)
    per_scene_step = seconds[1] / (scenes * steps)
    print(f"orbilon_headless ctrnn-10: {headless * 1e6:.2f} us per step; batch on one thread / headless: "
          f"{per_scene_step / headless:.2f}")


if __name__ == "__main__":
    main()
