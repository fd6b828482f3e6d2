"""scallop, stepover and profile against the command line."""

import csv
import io
import json
import os
import subprocess
import warnings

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
    # Zig-zag's higher cusp on the other side; a flat end mill; a short
    # shank whose side the passes meet on.
    (
        ["--diameter", "10", "--corner-radius", "2", "--lead", "10",
         "--tilt", "-5", "--pattern", "zigzag"],
        {"diameter": 10, "corner_radius": 2, "lead": 10, "tilt": -5,
         "pattern": "zigzag"},
    ),
    (
        ["--major-radius", "4", "--minor-radius", "0", "--lead", "10",
         "--tilt", "5", "--flute-length", "6"],
        {"major_radius": 4, "minor_radius": 0, "lead": 10, "tilt": 5,
         "flute_length": 6},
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
        assert doc["flute_length"] == keywords.get("flute_length", 20)
        back = ts.stepover(doc["scallop_height"], **keywords)
        doc = json.loads(
            program("scallop", *args, "--height", repr(doc["scallop_height"]),
                    "--format", "json"))
        assert back.stepover == doc["stepover"]
        assert back.height == doc["scallop_height"]
        assert abs(back.stepover - s) < 1e-7 * 5


@needs_program
@pytest.mark.parametrize("args, keywords", CASES[:1] + CASES[2:3] + CASES[5:])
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
         "R >= 0, r >= 0 and R"),
        (lambda: ts.scallop(1.0, major_radius=0, minor_radius=0),
         "R >= 0, r >= 0 and R"),
        (lambda: ts.scallop(1.0, minor_radius=2, flute_length=1),
         "flute_length is shorter than the corner radius"),
        (lambda: ts.scallop(1.0, flute_length=0), "flute_length takes a"),
        (lambda: ts.scallop(1.0, diameter=10, major_radius=3),
         "diameter and corner_radius, or the two radii"),
        # Wrong for every element: refused before any is solved, even for
        # none at all.
        (lambda: ts.scallop(np.array([]), lead=200), "lead must lie within"),
        (lambda: ts.stepover(np.zeros((0, 3)), pattern="spiral"),
         "unknown pattern"),
    ],
)
def test_bad_input_raises(call, message):
    with pytest.raises(ValueError, match=message):
        call()


def test_elements_with_no_answer_are_nan_with_one_warning():
    stepovers = np.array([[1.0, 100.0], [4.0, 200.0]])
    with pytest.warns(RuntimeWarning) as caught:
        got = ts.scallop(stepovers, lead=5, major_radius=3, minor_radius=2)
    assert len(caught) == 1
    message = str(caught[0].message)
    assert message.startswith("2 of 4 stepovers have no answer")
    assert "element 1 " in message and "never meet" in message
    for column in got:
        assert column.shape == (2, 2)
        assert np.isnan(column[:, 1]).all()
    each = [ts.scallop(s, lead=5, major_radius=3, minor_radius=2).height
            for s in (1.0, 4.0)]
    assert got.height[:, 0].tolist() == each
    # A scalar alike.
    with pytest.warns(RuntimeWarning, match="the stepover has no answer"):
        one = ts.scallop(100.0, lead=5, major_radius=3, minor_radius=2)
    assert all(np.isnan(x) for x in one)
    # Passes that meet only on the shank above the flute length.
    with pytest.warns(RuntimeWarning, match="only on the shank above"):
        ts.scallop(5.0, tilt=5, diameter=10, corner_radius=1,
                   pattern="zigzag", flute_length=18)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        wall = ts.scallop(5.0, tilt=5, diameter=10, corner_radius=1,
                          pattern="zigzag")
        assert abs(wall.height - 18.10141751123351) < 1e-9
        with pytest.raises(RuntimeWarning):
            ts.scallop([1.0, 100.0], lead=5, major_radius=3, minor_radius=2)


def test_a_gouge_leaves_every_element_nan_naming_the_depth():
    with pytest.warns(RuntimeWarning,
                      match=r"gouges: 0\.09365862\d* mm deep") as caught:
        got = ts.stepover([0.01, 0.02], major_radius=3, minor_radius=2,
                          surface_radius=-50)
    assert len(caught) == 1
    assert str(caught[0].message).startswith("2 of 2 heights")
    assert np.isnan(got.stepover).all()


def test_zigzag_scallop_is_the_higher_cusp_either_way():
    cutter = {"diameter": 10, "corner_radius": 2, "lead": 10,
              "pattern": "zigzag"}
    plus = ts.scallop(4.0, tilt=5, **cutter)
    minus = ts.scallop(4.0, tilt=-5, **cutter)
    assert plus.height == minus.height
    assert abs(plus.height - 0.2242) < 5e-5
    assert (plus.cusp_across, minus.cusp_across) == (2.0, 6.0)


def test_docstrings_name_only_what_each_call_takes():
    for name in ("surface_radius", "pattern", "stepover"):
        assert name not in ts.profile.__doc__
    for call in (ts.scallop, ts.stepover, ts.profile):
        assert "flute_length" in call.__doc__
