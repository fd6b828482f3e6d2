"""scallop, stepover and profile against the command line."""

import csv
import io
import json
import os
import subprocess

import numpy as np
import pytest

import torus_silhouette as ts

PROGRAM = os.environ.get("TORUS_SILHOUETTE")
needs_program = pytest.mark.skipif(
    not PROGRAM, reason="the program is not built"
)

# Passes as the command line takes them, and as keywords.
CASES = [
    (
        ["--diameter", "10", "--corner-radius", "2", "--lead", "10",
         "--tilt", "5"],
        {"diameter": 10, "corner_radius": 2, "lead": 10, "tilt": 5},
    ),
    (
        ["--diameter", "10", "--corner-radius", "2", "--lead", "10",
         "--tilt", "5", "--pattern", "zigzag"],
        {"diameter": 10, "corner_radius": 2, "lead": 10, "tilt": 5,
         "pattern": "zigzag"},
    ),
    (
        ["--major-radius", "3", "--minor-radius", "2", "--tilt", "20",
         "--surface-radius", "30"],
        {"major_radius": 3, "minor_radius": 2, "tilt": 20,
         "surface_radius": 30},
    ),
    (
        ["--major-radius", "3", "--minor-radius", "2", "--lead", "30",
         "--tilt", "30", "--surface-radius", "-40", "--pattern", "zigzag"],
        {"major_radius": 3, "minor_radius": 2, "lead": 30, "tilt": 30,
         "surface_radius": -40, "pattern": "zigzag"},
    ),
]


def program(*args):
    return subprocess.run(
        [PROGRAM, *args], capture_output=True, text=True, check=True
    ).stdout


@needs_program
@pytest.mark.parametrize("args, keywords", CASES)
def test_scallop_and_stepover_equal_the_json(args, keywords):
    stepovers = np.array([0.5, 2.0, 3.5])
    got = ts.scallop(stepovers, **keywords)
    for i, s in enumerate(stepovers):
        doc = json.loads(
            program("scallop", *args, "--stepover", repr(s), "--format",
                    "json"))
        assert got.height[i] == doc["scallop_height"]
        assert got.cusp_across[i] == doc["cusp"]["across"]
        assert got.cusp_up[i] == doc["cusp"]["up"]
        back = ts.stepover(doc["scallop_height"], **keywords)
        doc = json.loads(
            program("scallop", *args, "--height", repr(doc["scallop_height"]),
                    "--format", "json"))
        assert back.stepover == doc["stepover"]
        assert back.height == doc["scallop_height"]
        assert abs(back.stepover - s) < 1e-7 * 5


@needs_program
@pytest.mark.parametrize("args, keywords", CASES[:1] + CASES[2:3])
def test_profile_is_the_csv(args, keywords):
    rows = list(csv.reader(io.StringIO(program("profile", *args))))
    assert rows[0] == ["across", "up"]
    got = ts.profile(**{k: v for k, v in keywords.items()
                        if k not in ("surface_radius", "pattern")})
    assert [float(r[0]) for r in rows[1:]] == got.across.tolist()
    assert [float(r[1]) for r in rows[1:]] == got.up.tolist()


def test_shapes_scalars_and_the_zigzag_cusp():
    one = ts.scallop(4.0, lead=10, tilt=5, diameter=10, corner_radius=2)
    assert all(isinstance(x, float) for x in one)
    grid = np.linspace(0.5, 4, 12).reshape(3, 4)
    many = ts.scallop(grid, pattern="zigzag", lead=10, tilt=5,
                      diameter=10, corner_radius=2)
    for column in many:
        assert column.shape == (3, 4) and column.dtype == np.float64
    np.testing.assert_array_equal(many.cusp_across, grid / 2)
    assert np.all(np.diff(many.height.ravel()) > 0)
    # An upright ball end: r - sqrt(r^2 - s^2/4).
    s = np.array([0.5, 1.0, 3.0])
    ball = ts.scallop(s, major_radius=0, minor_radius=2)
    np.testing.assert_allclose(ball.height, 2 - np.sqrt(4 - s * s / 4),
                               rtol=0, atol=1e-12)
    heights = ts.stepover(ball.height, major_radius=0, minor_radius=2)
    np.testing.assert_allclose(heights.stepover, s, rtol=0, atol=1e-9)


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: ts.scallop(1.0, lead=90), "lead must lie within"),
        (lambda: ts.scallop(1.0, tilt=-95), "tilt must lie within"),
        (lambda: ts.scallop(1.0, surface_radius=0), "surface_radius must"),
        (lambda: ts.scallop(1.0, pattern="spiral"), "unknown pattern"),
        (lambda: ts.scallop(np.array([1.0, 0.0])), "stepover must be above"),
        (lambda: ts.scallop(np.nan), "stepover takes a number"),
        (lambda: ts.stepover(-1.0), "height must not be below 0"),
        (lambda: ts.scallop(1.0, major_radius=-1, minor_radius=1),
         "R >= 0 and r > 0"),
        (lambda: ts.scallop(100.0, lead=5, major_radius=3, minor_radius=2),
         "never meet"),
        (lambda: ts.scallop(1.0, diameter=10, major_radius=3),
         "diameter and corner_radius, or the two radii"),
    ],
)
def test_bad_input_raises(call, message):
    with pytest.raises(ValueError, match=message):
        call()


def test_gouging_raises_naming_the_depth():
    with pytest.raises(ValueError, match=r"gouges: 0\.09365862\d* mm deep"):
        ts.scallop(1.0, major_radius=3, minor_radius=2, surface_radius=-50)
    with pytest.raises(ValueError, match="gouges"):
        ts.stepover([0.01, 0.02], major_radius=3, minor_radius=2,
                    surface_radius=-50)
