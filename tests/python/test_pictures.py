"""Pictures of scenes and worlds: the window's drawing, on Cairo."""
import os
import shutil
import subprocess
import xml.etree.ElementTree as ElementTree

import matplotlib.image
import numpy as np
import pytest

import orbilon

WHITE = (255, 255, 255)


def pixel(picture, x, y, scale=100):
    """The pixel of world point (x, y), truncated as the painter does."""
    height = picture.shape[0]
    return tuple(int(c) for c in picture[int(height - y * scale), int(x * scale)])


def darkest(picture, x, y, scale=100):
    """The darkest grey value in the 3 x 3 pixels around world point (x, y)."""
    height = picture.shape[0]
    row, column = int(height - y * scale), int(x * scale)
    return int(picture[row - 1:row + 2, column - 1:column + 2].min())


def test_scene_picture_has_the_window_size_and_shows_the_bodies():
    scene = orbilon.Scene(seed=3)
    picture = scene.render()
    assert picture.shape == (400, 600, 3)
    assert picture.dtype == np.uint8
    # Free disc 1 (radius 0.1 at (5, 3)): white inside, black outline.
    assert pixel(picture, 5.0, 3.0) == WHITE
    assert darkest(picture, 5.0, 3.1) < 64
    # The agent's axis is a green line between its disc centres.
    assert pixel(picture, 2.5, 1.5) == (0, 128, 0)
    scene.step(50)
    moved = scene.render()
    assert (moved != picture).any()
    assert scene.render(scale=50).shape == (200, 300, 3)


def test_world_pictures_fit_the_box():
    world = orbilon.World(2.5, 1.25)
    world.add_disc(0.2, 1.0, 0.6)
    picture = world.render(scale=40)
    assert picture.shape == (50, 100, 3)
    assert pixel(picture, 1.0, 0.6, scale=40) == WHITE
    assert darkest(picture, 1.0, 0.8, scale=40) < 64
    assert darkest(picture, 1.2, 0.6, scale=40) < 64
    assert darkest(picture, 1.5, 0.6, scale=40) == 255


def test_png_holds_the_rendered_pixels(tmp_path):
    scene = orbilon.Scene(seed=5)
    scene.step(100)
    scene.save_png(tmp_path / "scene.png")
    stored = matplotlib.image.imread(str(tmp_path / "scene.png"))
    assert stored.shape[:2] == (400, 600)
    stored = np.rint(stored[:, :, :3] * 255).astype(np.uint8)
    np.testing.assert_array_equal(stored, scene.render())


@pytest.mark.skipif(shutil.which("rsvg-convert") is None, reason="needs rsvg-convert")
def test_svg_parses_and_renders_as_the_picture(tmp_path):
    scene = orbilon.Scene(seed=5)
    scene.step(100)
    scene.save_svg(str(tmp_path / "scene.svg"))
    root = ElementTree.parse(tmp_path / "scene.svg").getroot()
    assert root.tag.endswith("svg")
    assert root.get("width").startswith("600") and root.get("height").startswith("400")
    subprocess.run(["rsvg-convert", "--background-color=white", "-o",
                    str(tmp_path / "svg.png"), str(tmp_path / "scene.svg")], check=True)
    drawn = np.rint(matplotlib.image.imread(str(tmp_path / "svg.png"))[:, :, :3] * 255)
    picture = scene.render().astype(float)
    assert drawn.shape == picture.shape
    close = (np.abs(drawn - picture) <= 48).all(axis=2).mean()
    assert close >= 0.99


@pytest.mark.parametrize("scale", [0, -1, float("nan"), float("inf"), 1e6, "100", None])
def test_bad_scales_are_value_errors(scale):
    scene = orbilon.Scene(seed=1)
    with pytest.raises(ValueError, match="scale"):
        scene.render(scale=scale)


def test_unwritable_files_are_os_errors(tmp_path):
    scene = orbilon.Scene(seed=1)
    for save in (scene.save_png, scene.save_svg):
        with pytest.raises(OSError, match="no-such-directory"):
            save(os.path.join(tmp_path, "no-such-directory", "picture"))
