"""The experiments' settings that the command line shows in its help, in a
module that imports nothing: `--help` loads neither Dask nor the simulator."""

# Built-in tasks; a Python task class is named as module:Class.
TASKS = ("explore", "forward", "discriminate")
DISCRIMINATE = "discriminate"
# A "discriminate" trial is decided by its 500th step: shorter episodes end
# undecided.
DISCRIMINATE_STEPS = 500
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

# Three disjoint sets of episode seeds, ranges of the seed space:
#   training   [0, 2**31 - 1): each generation's seeds, drawn from the run's
#              generator (EvolutionStrategy.episode_seeds); evolution judges
#              members on these alone;
#   selection  from 2**31 up: one fixed set on which each generation's best
#              member is judged again; a run keeps the controller best there;
#   report     from 2**32 up: never used by a run; the evaluation measures
#              the kept controllers there.
# For "discriminate" a held-out set of N seeds holds the first ceil(N / 2)
# seeds from its start that give a disc and the first floor(N / 2) that give
# a capsule; for other tasks it is N consecutive seeds from its start.
TRAINING_END = 2**31 - 1
SELECTION_START = 2**31
REPORT_START = 2**32
DEFAULT_SELECTION_EPISODES = 200
DEFAULT_REPORT_EPISODES = 1000  # 500 discs and 500 capsules
# What the evaluation runs every controller with.
CONDITIONS = (("intact", "none"), ("eyes lesioned", "eyes"), ("touch lesioned", "touch"))
