"""The experiments' settings that the command line shows in its help, in a
module that imports nothing: `--help` loads neither Dask nor the simulator."""

TASKS = ("explore", "forward")
LINEAR, CTRNN = "linear", "ctrnn"
KINDS = (LINEAR, CTRNN)
DEFAULT_NEURONS = 10
# The search starts from a controller that ignores its inputs and holds every
# output halfway, so each drive and the spring have room to move both ways:
# a linear one through its biases, a network through zero output weights
# (each output the logistic of 0). Its neurons start slow enough to carry a
# memory over many steps (tau of 1 s is 50 world steps) and with unit gain.
START_BIAS = 0.5
START_TAU = 1.0
START_GAIN = 1.0
# Episodes per Dask task. A 1000-step episode takes about 1 ms here, a task's
# round trip through Dask a few milliseconds, and on a machine whose every
# core runs a worker the scheduler's and the client's share of each task is
# taken from the workers. In bench/experiments_bench.py (1,024 episodes) the
# overhead against a plain process fell from about +330 % at 1 episode per task
# to +16 % at 32 and +10 % at 128, and the client's CPU time per run with two
# workers from 0.27 s at 32 to 0.17 s at 128. batch_size_for() makes tasks
# smaller when a run would give a worker fewer than four.
DEFAULT_BATCH = 128
