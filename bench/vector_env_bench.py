"""Speed of orbilon.VectorEnv (a benchmark, not a test).

    PYTHONPATH=build/release/python /usr/bin/python3 bench/vector_env_bench.py [ROUNDS]

A VectorEnv of 64 sub-environments, stepped with the same actions on one and
on two threads, which take turns ROUNDS times (default 15) so that a change in
the machine's load falls on both; each turn times 1000 steps. Prints the best
turn of each and the speed-up between them (goal: 1.8x or more), the median
turn's too, the load average, and the
Python overhead per sub-environment step: the time of VectorEnv.step minus the
C++ time of its threaded part (measured inside the binding), over the number
of sub-environments (goal: under 1 us). For comparison, the same steps as a
Python loop over 64 orbilon.Env.
"""

import os
import sys
import time

import numpy as np

import orbilon

SUB_ENVIRONMENTS = 64
STEPS = 1000


def timed_turn(vec, actions):
    """Wall seconds of STEPS calls of vec.step, and the C++ seconds among them."""
    step = vec.step
    inside = np.empty(STEPS)
    start = time.perf_counter()
    for k in range(STEPS):
        step(actions)
        inside[k] = vec._last_seconds
    wall = time.perf_counter() - start
    return wall, float(inside.sum())


def bare_turn(vec, actions):
    """Wall seconds of STEPS calls of vec.step alone."""
    step = vec.step
    start = time.perf_counter()
    for _ in range(STEPS):
        step(actions)
    return time.perf_counter() - start


def env_loop_turn(envs, actions):
    """Wall seconds of STEPS rounds of one Env.step per environment."""
    steps = [env.step for env in envs]
    start = time.perf_counter()
    for _ in range(STEPS):
        for step, row in zip(steps, actions):
            step(row)
    return time.perf_counter() - start


def main():
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 15
    n = SUB_ENVIRONMENTS
    actions = np.random.default_rng(0).uniform(0, 1, (n, 5)).astype(np.float32)
    envs = {threads: orbilon.VectorEnv(n, threads=threads) for threads in (1, 2)}
    for vec in envs.values():
        vec.reset(seed=0)
        bare_turn(vec, actions)  # warm up
    load_before = os.getloadavg()[0]
    turns = {threads: [] for threads in envs}
    overhead = {threads: float("inf") for threads in envs}
    for _ in range(rounds):
        for threads, vec in envs.items():
            turns[threads].append(bare_turn(vec, actions))
            wall, inside = timed_turn(vec, actions)
            # Reading _last_seconds each step is counted as overhead too.
            overhead[threads] = min(overhead[threads], (wall - inside) / (STEPS * n))
    singles = [orbilon.Env(max_episode_steps=10**9) for _ in range(n)]
    for i, env in enumerate(singles):
        env.reset(seed=i)
    loop = min(env_loop_turn(singles, actions) for _ in range(3))
    load_after = os.getloadavg()[0]
    print(f"load average {load_before:.1f} before, {load_after:.1f} after, "
          f"on {os.cpu_count()} processors")
    best = {threads: min(t) for threads, t in turns.items()}
    median = {threads: float(np.median(t)) for threads, t in turns.items()}
    for threads in envs:
        per_step = best[threads] / STEPS
        print(f"VectorEnv({n}) threads={threads}: {per_step * 1e6:7.1f} us per step "
              f"({per_step / n * 1e6:.2f} us per sub-environment step), best of {rounds} turns "
              f"of {STEPS} steps")
    print(f"{n} Env.step calls in a Python loop: {loop / STEPS * 1e6:7.1f} us per round "
          f"({loop / STEPS / n * 1e6:.2f} us per step)")
    print(f"VectorEnv({n}) speed-up 1 -> 2 threads: {best[1] / best[2]:.2f}x (goal: 1.8x or more); "
          f"median turns {median[1] / STEPS * 1e6:.1f} and {median[2] / STEPS * 1e6:.1f} us per "
          f"step, {median[1] / median[2]:.2f}x")
    for threads in envs:
        print(f"Python overhead per sub-environment step, threads={threads}: "
              f"{overhead[threads] * 1e6:.3f} us (goal: under 1)")


if __name__ == "__main__":
    main()
