"""Films a recording with the window's drawing.

    python -m orbilon.video FILE OUT.mp4 [--fps 30] [--scale 100]

Frames run from the first recorded step's time to the last's, one every
1/fps seconds of simulated time; the frame at time t shows the last recorded
step at or before t (a recording of every k-th step repeats a step until the
next one is due, and at 50 fps or more every step of a full recording
shows). Each picture is the one the window drew then, at `scale` pixels per
world unit (100: the window's 600 x 400); Debian's ffmpeg encodes them as
H.264 (yuv420p). A progress bar goes to stderr. A file that is no recording
ends the command with its reason and status 2; a failing ffmpeg with status 1.
"""

import argparse
import shutil
import subprocess
import sys

_USAGE_STATUS = 2


def _parser():
    parser = argparse.ArgumentParser(prog="python -m orbilon.video",
                                     description="Films a recording as the window drew it, through ffmpeg.")
    parser.add_argument("file", help="the recording (FILE.partial of a stopped run too)")
    parser.add_argument("output", help="the film, e.g. run.mp4")
    parser.add_argument("--fps", type=float, default=30.0, help="frames per second of simulated time (default 30)")
    parser.add_argument("--scale", type=float, default=100.0, help="pixels per world unit (default 100)")
    return parser


def film(path, output, fps=30.0, scale=100.0, progress=True):
    """Writes the film of the recording at `path` to `output`; returns the
    number of frames."""
    from tqdm import tqdm

    from . import _orbilon
    from .recording import frame_indices, load_recording

    if not fps > 0:
        raise ValueError(f"fps must be positive, got {fps}")
    ffmpeg = shutil.which("ffmpeg")
    if ffmpeg is None:
        raise OSError("ffmpeg is not installed (Debian: apt-get install ffmpeg)")
    recording = load_recording(path)
    if len(recording) == 0:
        raise ValueError(f"{path}: the recording holds no steps")
    pictures = _orbilon._RecordedPictures(path, scale)
    indices = frame_indices(recording.time, fps)
    first = pictures.render(int(indices[0]))
    height, width = first.shape[:2]
    # H.264 in yuv420p needs even sides: the last row or column is dropped.
    even = (height - height % 2, width - width % 2)
    command = [ffmpeg, "-y", "-loglevel", "error", "-f", "rawvideo", "-pix_fmt", "rgb24",
               "-s", f"{even[1]}x{even[0]}", "-r", f"{fps:g}", "-i", "-", "-c:v", "libx264",
               "-preset", "veryfast", "-pix_fmt", "yuv420p", output]
    encoder = subprocess.Popen(command, stdin=subprocess.PIPE, stderr=subprocess.PIPE)
    shown, frame = int(indices[0]), first
    try:
        for index in tqdm(indices, desc="frames", unit="frame", disable=not progress, file=sys.stderr):
            if index != shown:
                shown, frame = int(index), pictures.render(int(index))
            encoder.stdin.write(frame[:even[0], :even[1]].tobytes())
        encoder.stdin.close()
    except BrokenPipeError:
        pass
    finally:
        status = encoder.wait()
    if status != 0:
        raise OSError(f"ffmpeg failed with status {status}: {encoder.stderr.read().decode(errors='replace').strip()}")
    return len(indices)


def main(argv=None):
    args = _parser().parse_args(argv)
    try:
        frames = film(args.file, args.output, args.fps, args.scale)
    except ValueError as e:
        print(f"python -m orbilon.video: {e}", file=sys.stderr)
        return _USAGE_STATUS
    except OSError as e:
        print(f"python -m orbilon.video: {e}", file=sys.stderr)
        return 1
    print(f"{args.output}: {frames} frames")
    return 0


if __name__ == "__main__":
    sys.exit(main())
