"""What recording costs: orbilon_headless's scene with and without --record
(every step), in turns as the machine's load changes, wall and processor
time per step; the file's size for a million steps; and filming 10 s of the
run at 30 frames per second.

    PYTHONPATH=$PWD/build/release/python /usr/bin/python3 bench/recording_bench.py \
        [--headless build/release/orbilon_headless] [--steps 1000000] [--turns 5]
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time


def run(command):
    """Wall seconds of the stepping loop as the program reports it, the
    process's wall seconds and its processor seconds (user + system)."""
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.PIPE, text=True)
    output = process.stdout.read()
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    if status != 0:
        sys.exit(f"{command} failed: {output}")
    loop = float(next(line.split()[1] for line in output.splitlines() if line.startswith("seconds:")))
    return loop, wall, usage.ru_utime + usage.ru_stime


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument("--headless", default=os.path.join(here, "build", "release", "orbilon_headless"))
    parser.add_argument("--steps", type=int, default=1_000_000)
    parser.add_argument("--turns", type=int, default=5)
    args = parser.parse_args()
    steps = args.steps

    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "bench.h5")
        plain, recorded = [], []
        for _ in range(args.turns):
            plain.append(run([args.headless, str(steps), "1"]))
            recorded.append(run([args.headless, "--record", path, str(steps), "1"]))
        size = os.path.getsize(path)
        print(f"scene, {steps} steps, {args.turns} turns taking turns (median; lowest to highest):")
        for name, turns in (("without recording", plain), ("recording every step", recorded)):
            loops = [t[0] / steps * 1e6 for t in turns]
            cpus = [t[2] / steps * 1e6 for t in turns]
            print(f"  {name:22s} wall {statistics.median(loops):.3f} us/step ({min(loops):.3f} to "
                  f"{max(loops):.3f}), processor {statistics.median(cpus):.3f} us/step")
        ratios = [r[0] / p[0] for p, r in zip(plain, recorded)]
        print(f"  recording's wall time per step over the plain run's, turn by turn: median "
              f"{statistics.median(ratios):.3f} ({min(ratios):.3f} to {max(ratios):.3f})")
        cpu = [r[2] / p[2] for p, r in zip(plain, recorded)]
        print(f"  processor time over the plain run's: median {statistics.median(cpu):.2f}")
        print(f"  file: {size / 1e6:.1f} MB for {steps} steps ({size / steps:.1f} bytes a step)")

        import orbilon
        from orbilon.video import film

        scene = orbilon.Scene(seed=1)
        short = os.path.join(folder, "ten-seconds.h5")
        with orbilon.Recorder(scene, short):
            scene.step(500)  # 10 s
        times = []
        for _ in range(3):
            start = time.perf_counter()
            frames = film(short, os.path.join(folder, "film.mp4"), fps=30, progress=False)
            times.append(time.perf_counter() - start)
        print(f"filming 10 s at 30 fps ({frames} frames, 600 x 400): median {statistics.median(times):.2f} s "
              f"({min(times):.2f} to {max(times):.2f})")
    print(f"load average: {os.getloadavg()[0]:.1f} on {os.cpu_count()} processors")


if __name__ == "__main__":
    main()
