"""Plots of a recording.

    python -m orbilon.plot traces FILE [-o OUT.png|OUT.svg] [--agent A]

draws, for one agent, its path over a picture of the box at the first
recorded step, its eye cells and touch cells as images over time (what it
sensed), its outputs, its neurons' firing (when it has neurons) and the
task's reward (when there is one). The picture is PNG or SVG by OUT's
extension (default: FILE with -traces.png). A file that is no recording, or
a damaged one, ends the command with its reason and status 2.
"""

import argparse
import os
import sys

_USAGE_STATUS = 2


def _parser():
    parser = argparse.ArgumentParser(prog="python -m orbilon.plot",
                                     description="Plots of a recording made by orbilon.Recorder, "
                                                 "orbilon_headless --record or the window.")
    commands = parser.add_subparsers(dest="command", required=True)
    traces = commands.add_parser("traces", help="path, senses, outputs, neurons and reward over time")
    traces.add_argument("file", help="the recording (FILE.partial of a stopped run too)")
    traces.add_argument("-o", "--output", help="the picture, .png or .svg (default FILE-traces.png)")
    traces.add_argument("--agent", type=int, default=0, help="the agent to plot (default 0)")
    return parser


def traces(recording, output, agent=0):
    """Draws the traces of `agent` in `recording` (a Recording) to `output`."""
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    import numpy as np

    from . import _orbilon

    if not 0 <= agent < recording.inputs.shape[1]:
        raise ValueError(f"{recording.path}: no agent {agent}: it holds {recording.inputs.shape[1]}")
    time = recording.time
    rewarded = bool(np.isfinite(recording.reward).any())
    first = sum(recording.neuron_counts[:agent])
    neurons = recording.neuron_firing[:, first:first + recording.neuron_counts[agent]]
    rows = 4 + (neurons.shape[1] > 0) + rewarded
    figure = plt.figure(figsize=(10, 2.2 * rows + 3.5), constrained_layout=True)
    grid = figure.add_gridspec(rows + 1, 1, height_ratios=[3.5] + [1.6] * rows)

    box = figure.add_subplot(grid[0])
    picture = _orbilon._RecordedPictures(recording.path, 100.0).render(0)
    height, width = picture.shape[0] / 100.0, picture.shape[1] / 100.0
    box.imshow(picture, extent=(0, width, 0, height))
    middle = recording.poses[:, 2 * agent:2 * agent + 2, :2].mean(axis=1)
    box.plot(middle[:, 0], middle[:, 1], color="tab:blue", linewidth=1.2, label="agent's midpoint")
    box.plot(*middle[0], "o", color="tab:green", label="first recorded step")
    box.plot(*middle[-1], "s", color="tab:red", label="last")
    box.set(xlim=(0, width), ylim=(0, height), aspect="equal", xlabel="x (world units)", ylabel="y",
            title=f"{os.path.basename(recording.path)}: agent {agent}, steps {recording.step[0] if len(recording) else 0}"
                  f" to {recording.step[-1] if len(recording) else 0}")
    box.legend(loc="upper right", fontsize=8)

    extent = (time[0], time[-1], None, None) if len(time) else (0, 1, None, None)
    axes = [figure.add_subplot(grid[i + 1]) for i in range(rows)]
    sensed = recording.sensed[:, agent]

    def image(ax, values, labels, title):
        ax.imshow(values.T, aspect="auto", origin="lower", interpolation="nearest", cmap="viridis",
                  vmin=0.0, vmax=1.0, extent=(extent[0], extent[1], -0.5, values.shape[1] - 0.5))
        ax.set_yticks(range(values.shape[1]))
        ax.set_yticklabels(labels, fontsize=6)
        ax.set_title(title, fontsize=9)

    image(axes[0], sensed[:, 0:14], [f"R{i}" for i in range(7)] + [f"L{i}" for i in range(7)],
          "eye cells (right eye R0-R6, left eye L0-L6), 0 to 1")
    image(axes[1], sensed[:, 14:30], [f"R{i}" for i in range(8)] + [f"L{i}" for i in range(8)],
          "touch cells (right disc, left disc), 0 to 1")
    names = recording.attrs["columns"]["outputs"]
    for c, name in enumerate(names):
        axes[2].plot(time, recording.outputs[:, agent, c], linewidth=0.8, label=name)
    axes[2].set(ylim=(-0.05, 1.05), title="outputs")
    axes[2].legend(fontsize=7, ncol=len(names), loc="upper right")
    for c, name in enumerate(("axis length", "right push fwd", "right push back", "left push fwd",
                              "left push back")):
        axes[3].plot(time, sensed[:, 30 + c], linewidth=0.8, label=name)
    axes[3].set_title("axis and pushes sensed", fontsize=9)
    axes[3].legend(fontsize=7, ncol=5, loc="upper right")
    row = 4
    if neurons.shape[1] > 0:
        image(axes[row], neurons, [str(j) for j in range(neurons.shape[1])], "neurons' firing, 0 to 1")
        row += 1
    if rewarded:
        axes[row].plot(time, recording.reward, color="tab:purple", linewidth=0.8)
        axes[row].set_title(f"reward ({recording.task or 'task'})", fontsize=9)
    axes[-1].set_xlabel("time (s)")
    for ax in axes:
        ax.set_xlim(extent[0], extent[1])
    figure.savefig(output)
    plt.close(figure)
    return output


def main(argv=None):
    args = _parser().parse_args(argv)
    output = args.output or os.path.splitext(args.file)[0] + "-traces.png"
    if os.path.splitext(output)[1].lower() not in (".png", ".svg"):
        print(f"python -m orbilon.plot: {output}: the picture must be .png or .svg", file=sys.stderr)
        return _USAGE_STATUS
    from .recording import load_recording

    try:
        recording = load_recording(args.file)
        if len(recording) == 0:
            raise ValueError(f"{args.file}: the recording holds no steps")
        traces(recording, output, args.agent)
    except ValueError as e:
        print(f"python -m orbilon.plot: {e}", file=sys.stderr)
        return _USAGE_STATUS
    except OSError as e:
        print(f"python -m orbilon.plot: {output}: {e.strerror or e}", file=sys.stderr)
        return 1
    print(output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
