"""The machined part: Python's cut against the program's CSV, report and
standard error, a tile against the whole grid, the refusals, and the Dask
example against one process."""

import json
import os
import pathlib
import subprocess
import warnings

import numpy as np
import pytest

import torus_silhouette as ts

PROGRAM = os.environ.get("TORUS_SILHOUETTE")
needs_program = pytest.mark.skipif(
    not PROGRAM, reason="the program is not built"
)
ROOT = pathlib.Path(__file__).resolve().parents[3]
EXAMPLES = ROOT / "docs" / "examples"
FIVE_AXIS = EXAMPLES / "five_axis.cl"
DOME = EXAMPLES / "dome_raster.cl"
DESIGN = EXAMPLES / "dome.stl"
FIVE_AXIS_STOCK = (-5, -5, -1, 55, 37, 1)
DOME_STOCK = (0, 0, -3, 30, 20, 4.5)
pytestmark = pytest.mark.filterwarnings(
    "ignore:read and ignored:RuntimeWarning"
)


def stock_option(stock):
    return "--stock=" + ",".join(str(v) for v in stock)


def program_cut(tmp_path, *args):
    """The program's CSV, report and notes (without the program's name) for
    the arguments."""
    csv, report = tmp_path / "program.csv", tmp_path / "program.json"
    done = subprocess.run(
        [PROGRAM, "cut", *map(str, args), "-o", csv, "--report", report],
        capture_output=True, text=True,
    )
    notes = [line.removeprefix("torus-silhouette: ")
             for line in done.stderr.splitlines()]
    return done.returncode, csv.read_bytes(), json.loads(
        report.read_text()), notes


@needs_program
@pytest.mark.parametrize("path,grid,stock,keywords,args", [
    (FIVE_AXIS, 0.1, FIVE_AXIS_STOCK, {}, []),
    (DOME, 0.2, (-1, 0, -3, 31, 20, 4.5),
     {"design": DESIGN, "tolerance": 0.02},
     ["--design", DESIGN, "--tolerance", 0.02]),
    (FIVE_AXIS, 0.25, FIVE_AXIS_STOCK,
     {"diameter": 8, "corner_radius": 0, "flute_length": 12},
     ["--diameter", 8, "--corner-radius", 0, "--flute-length", 12]),
], ids=["five_axis", "dome_with_its_design", "flat_end_mill"])
def test_cut_gives_the_programs_csv_and_report(
        tmp_path, path, grid, stock, keywords, args):
    status, csv, report, _ = program_cut(
        tmp_path, path, "--grid", grid, stock_option(stock), *args)
    assert status == 0
    part = ts.cut(path, grid, stock=stock, **keywords)
    assert part.z.shape == (part.y.size, part.x.size)
    assert part.report == dict(report, stock=tuple(report["stock"]))
    ts.write_cut(tmp_path / "python.csv", part)
    assert (tmp_path / "python.csv").read_bytes() == csv
    if "design" in keywords:
        finite = ~np.isnan(part.design)
        assert finite.any() and not finite.all()
        assert np.array_equal(part.deviation[finite],
                              part.z[finite] - part.design[finite])
        assert np.isnan(part.deviation[~finite]).all()
    else:
        assert part.design is None and part.deviation is None


@needs_program
def test_cut_follows_an_arc_as_the_program_does(tmp_path):
    path = tmp_path / "arc.cl"
    path.write_text("CUTTER/6, 3\nGOTO/10, 0, -1\n"
                    "CIRCLE/0, 0, -1, 0, 0, 1, 10\nGOTO/-10, 0, -1\n")
    stock = (-14, -14, -1, 14, 14, 2)
    status, csv, report, _ = program_cut(
        tmp_path, path, "--grid", 0.2, stock_option(stock))
    assert status == 0
    part = ts.cut(path, 0.2, stock=stock)
    assert part.report == dict(report, stock=tuple(report["stock"]))
    ts.write_cut(tmp_path / "python.csv", part)
    assert (tmp_path / "python.csv").read_bytes() == csv
    # The half circle counter-clockwise from (10, 0): the ball's bottom at
    # (0, 10), its chord's side and the other half untouched.
    assert part.z[120, 70] == pytest.approx(-1, abs=1e-12)
    assert part.z[70, 70] == 2 and part.z[20, 70] == 2


def test_a_tile_has_the_whole_grids_values():
    whole = ts.cut(DOME, 0.2, stock=DOME_STOCK, design=DESIGN)
    part = ts.cut(DOME, 0.2, stock=DOME_STOCK, design=DESIGN,
                  tile=(7, 60, 20, 33), jobs=3)
    assert np.array_equal(part.x, whole.x[7:60])
    assert np.array_equal(part.y, whole.y[20:33])
    assert np.array_equal(part.z, whole.z[20:33, 7:60])
    assert np.array_equal(part.design, whole.design[20:33, 7:60],
                          equal_nan=True)
    assert part.report["nodes"] == 53 * 13
    # Bands of whole rows, written in order, are the whole grid's file.
    bands = [ts.cut(DOME, 0.2, stock=DOME_STOCK, design=DESIGN,
                    tile=(0, whole.x.size, j, min(j + 40, whole.y.size)))
             for j in range(0, whole.y.size, 40)]
    assert np.array_equal(np.vstack([b.z for b in bands]), whole.z)


@needs_program
def test_what_the_program_says_comes_as_warnings(tmp_path):
    path = tmp_path / "plunge.cl"
    path.write_text("FROM/0, 0, 10\nRAPID\nGOTO/0, 0, -0.5\n"
                    "GOTO/10, 0, -0.5\nFINI\n")
    design = tmp_path / "design.obj"
    design.write_text("v -4 -2 -0.6\nv 14 -2 -0.6\nv 14 2 -0.4\n"
                      "v -4 2 -0.4\nf 1 2 3 4\n")
    stock = (-6, -6, -1, 16, 6, 0)
    status, _, _, notes = program_cut(
        tmp_path, path, "--grid", 0.5, stock_option(stock), "--design",
        design)
    assert status == 1
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        ts.cut(path, 0.5, stock=stock, design=design)
    assert [str(w.message) for w in caught] == notes
    assert any(n.startswith("rapid move 0 (line 3)") for n in notes)
    assert any(n.startswith("gouges the design 0.") for n in notes)


@pytest.mark.parametrize("keywords,message", [
    ({"grid": 0}, "grid takes a spacing above 0, not 0"),
    ({"grid": float("nan")}, "grid takes a number"),
    ({"stock": (0, 0, 0, 0, 5, 1)}, "stock is empty"),
    ({"tolerance": -1}, "tolerance takes a length of at least 0"),
    ({"design": "none.stl"}, "cannot read none.stl"),
    ({"design": "design.step"}, "cannot tell a design's format"),
    ({"tile": (0, 10**6, 0, 1)}, "tile .* outside the grid"),
    ({"tile": (5, 3, 0, 1)}, "tile .* empty"),
    ({"diameter": 6, "major_radius": 2}, "not both"),
    ({"jobs": 0}, "jobs"),
])
def test_cut_refuses_in_the_command_lines_words(keywords, message):
    keywords = dict({"stock": FIVE_AXIS_STOCK, "grid": 0.5}, **keywords)
    with pytest.raises(ValueError, match=message):
        ts.cut(FIVE_AXIS, **keywords)


def test_cut_refuses_a_path_or_design_it_cannot_read(tmp_path):
    bad = tmp_path / "bad.cl"
    bad.write_text("GOTO/0, 0, 0\nGOTO/1, x, 0\n")
    with pytest.raises(ValueError, match="^line 2: "):
        ts.cut(bad, 0.5)
    short = tmp_path / "short.stl"
    short.write_bytes(b"binary".ljust(80) + b"\x05\0\0\0" + bytes(70))
    with pytest.raises(ValueError, match="short.stl: byte 154: "):
        ts.cut(FIVE_AXIS, 0.5, stock=FIVE_AXIS_STOCK, design=short)
    with pytest.raises(ValueError, match="cannot read"):
        ts.cut(tmp_path / "none.cl", 0.5)


def test_write_cut_refuses_what_is_no_cut_and_leaves_no_file(tmp_path):
    part = ts.cut(FIVE_AXIS, 0.5, stock=FIVE_AXIS_STOCK)
    moved = part._replace(x=part.x + 0.1)
    with pytest.raises(ValueError, match="not on its grid"):
        ts.write_cut(tmp_path / "part.csv", moved)
    with pytest.raises(ValueError, match="shape"):
        ts.write_cut(tmp_path / "part.csv", part._replace(z=part.z[:, :-1]))
    assert list(tmp_path.iterdir()) == []
    with pytest.raises(OSError):
        ts.write_cut(tmp_path / "no" / "part.csv", part)


@needs_program
def test_the_dask_example_writes_the_programs_csv(tmp_path, monkeypatch):
    import runpy
    import types

    monkeypatch.syspath_prepend(str(EXAMPLES))
    import dask_client

    _, csv, _, _ = program_cut(tmp_path, DOME, "--grid", 0.25,
                               stock_option(DOME_STOCK), "--design", DESIGN)
    example = types.SimpleNamespace(**runpy.run_path(
        str(EXAMPLES / "cut_dask.py")))
    out = tmp_path / "dask.csv"
    with dask_client.connect() as client:
        reports = example.cut(client, DOME, out, rows_per_band=13, ahead=3,
                              grid=0.25, stock=DOME_STOCK, design=DESIGN)
        workers = client.run(os.getpid)
    assert len(workers) == 2
    assert len(reports) == 7  # 81 rows in bands of 13
    assert out.read_bytes() == csv
