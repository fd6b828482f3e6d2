"""The curve's files as other programs read them, and its quiet plots."""

import csv
import io
import os
import stat
import subprocess

import ezdxf
import pytest
from ezdxf import recover

PROGRAM = os.environ["TORUS_SILHOUETTE"]
# A build without Qt refuses the plots (the refusal has its own test).
needs_pictures = pytest.mark.skipif(
    os.environ.get("TORUS_PICTURES") != "1", reason="a build without pictures"
)


def run(*args, env=None):
    return subprocess.run(
        [PROGRAM, "curve", *args], capture_output=True, env=env, check=False
    )


def csv_points(args):
    """The CSV's two branches for `args`: lists of (theta, point) pairs."""
    done = run(*args, "--format", "csv")
    assert done.returncode == 0, done.stderr
    rows = list(csv.reader(io.StringIO(done.stdout.decode())))[1:]
    cells = [[float(c) for c in row[:7]] for row in rows]
    return (
        [(c[0], tuple(c[1:4])) for c in cells],
        [(c[0], tuple(c[4:7])) for c in cells],
    )


# Requests, whether they cover the whole circle, and their first angle.
DXF_CASES = {
    "window defaults": (["--step", "5"], True, 0),
    "step that does not divide the turn": (["--step", "7"], True, 0),
    "bull-nose over a turn and a half": (
        [
            "--diameter", "20", "--corner-radius", "2.5", "--vector",
            "1,0.3,0.25", "--from", "-90", "--to", "450", "--step", "2.5",
        ],
        True,
        -90,
    ),
    "half a turn": (
        ["--from", "-90", "--to", "90", "--step", "7.5"], False, -90
    ),
    "a section left out": (
        ["--vector", "0,1,0", "--step", "30"], True, 0
    ),
}


@pytest.mark.parametrize("name", DXF_CASES)
def test_dxf_is_a_clean_release_12_drawing(name, tmp_path):
    args, closed, start = DXF_CASES[name]
    path = tmp_path / "contour.dxf"
    done = run(*args, "-o", str(path))
    assert done.returncode == 0, done.stderr

    doc = ezdxf.readfile(path)
    assert doc.dxfversion == "AC1009"
    auditor = doc.audit()
    assert not auditor.has_errors, [e.message for e in auditor.errors]
    assert not auditor.has_fixes, [f.message for f in auditor.fixes]
    _, recovered = recover.readfile(path)
    assert not recovered.has_errors, [e.message for e in recovered.errors]
    assert not recovered.has_fixes, [f.message for f in recovered.fixes]

    entities = list(doc.modelspace())
    assert [e.dxf.layer for e in entities] == ["silhouette", "opposite"]
    for polyline, branch in zip(entities, csv_points(args)):
        assert polyline.dxftype() == "POLYLINE"
        assert polyline.is_3d_polyline
        assert polyline.is_closed == closed
        # A closed branch holds one turn: the sections after it repeat the
        # first ones.
        expected = [
            p for theta, p in branch if not closed or theta < start + 360
        ]
        vertices = [tuple(v.dxf.location) for v in polyline.vertices]
        assert len(vertices) == len(expected)
        for got, want in zip(vertices, expected):
            assert got == pytest.approx(want, abs=1e-6)


@needs_pictures
@pytest.mark.parametrize("suffix", ["png", "svg"])
def test_plots_write_nothing_on_standard_error_without_a_runtime_folder(
    suffix, tmp_path
):
    temporary = tmp_path / "tmp"
    temporary.mkdir()
    env = {k: v for k, v in os.environ.items() if k != "XDG_RUNTIME_DIR"}
    env["TMPDIR"] = str(temporary)
    path = tmp_path / f"c.{suffix}"
    done = run("-o", str(path), env=env)
    assert done.returncode == 0
    assert done.stderr == b""
    head = path.read_bytes()[:8]
    if suffix == "png":
        assert head == b"\x89PNG\r\n\x1a\n"
    else:
        assert head.startswith(b"<?xml")
    # The private runtime folder went with the program.
    assert list(temporary.iterdir()) == []


@needs_pictures
def test_qt_still_says_what_is_wrong_with_a_runtime_folder(tmp_path):
    # Quiet by giving Qt what it looks for, not by muting it.
    folder = tmp_path / "runtime"
    folder.mkdir()
    folder.chmod(stat.S_IRWXU | stat.S_IRGRP | stat.S_IXGRP)
    env = dict(os.environ, XDG_RUNTIME_DIR=str(folder))
    done = run("-o", str(tmp_path / "c.png"), env=env)
    assert done.returncode == 0
    assert b"runtime directory" in done.stderr
