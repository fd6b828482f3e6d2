"""The Python package against the command line it shares its core with."""

import ast
import contextlib
import csv
import io
import json
import os
import pathlib
import re
import subprocess
import threading
import time

import numpy as np
import pytest

import torus_silhouette as ts

PROGRAM = os.environ.get("TORUS_SILHOUETTE")
needs_program = pytest.mark.skipif(
    not PROGRAM, reason="the program is not built"
)
ROOT = pathlib.Path(__file__).resolve().parents[3]

# Cutters and feeds as the command line takes them, and as keywords.
CASES = [
    ([], {}),
    (
        ["--diameter", "20", "--corner-radius", "2", "--vector", "1,0,0.2"],
        {"diameter": 20, "corner_radius": 2, "vector": (1, 0, 0.2)},
    ),
    (
        [
            "--major-radius",
            "7.5",
            "--minor-radius",
            "2.5",
            "--vector",
            "1,0.3,0.25",
        ],
        {"major_radius": 7.5, "minor_radius": 2.5, "vector": (1, 0.3, 0.25)},
    ),
    # |n| = 0 at 0 degrees, where that section is left out.
    (
        ["--major-radius", "3", "--minor-radius", "1", "--vector", "0,1,0"],
        {"major_radius": 3, "minor_radius": 1, "vector": (0, 1, 0)},
    ),
]


def program(*args, stdin=None):
    done = subprocess.run(
        [PROGRAM, *args],
        input=stdin,
        capture_output=True,
        text=True,
        check=True,
    )
    return done.stdout


def same_bits(a, b):
    a, b = np.asarray(a), np.asarray(b)
    return (
        a.dtype == b.dtype
        and a.shape == b.shape
        and a.tobytes() == b.tobytes()
    )


@needs_program
@pytest.mark.parametrize("args, keywords", CASES)
def test_curve_is_the_csv_bit_for_bit(args, keywords):
    done = subprocess.run(
        [PROGRAM, "curve", "--step", "0.5", *args],
        capture_output=True,
        text=True,
        check=True,
    )
    rows = list(csv.reader(io.StringIO(done.stdout)))
    header, rows = rows[0], rows[1:]
    left_out = "0,1,0" in args
    with pytest.warns(
        RuntimeWarning
    ) if left_out else contextlib.nullcontext() as caught:
        columns = ts.curve(0, 360, 0.5, **keywords)
    if left_out:
        # The command line's notes, word for word.
        assert [str(w.message) for w in caught] == [
            line.removeprefix("torus-silhouette: ")
            for line in done.stderr.splitlines()
        ]
        assert "left out 1 section at 0 degrees" in done.stderr
    assert list(columns) == header
    expected = {
        "theta_deg": np.array([float(r[0]) for r in rows]),
        "height": np.array([float(r[7]) if r[7] else np.nan for r in rows]),
    }
    for i, name in enumerate(header[1:7], start=1):
        expected[name] = np.array([np.float32(r[i]) for r in rows])
    for name in header:
        assert same_bits(columns[name], expected[name]), name
    # The same angles, one call each.
    points, opposite = ts.silhouette_points(columns["theta_deg"], **keywords)
    assert same_bits(points, np.stack([columns[n] for n in "xyz"], axis=-1))
    assert same_bits(
        opposite, np.stack([columns[n + "_opposite"] for n in "xyz"], axis=-1)
    )
    assert same_bits(
        ts.silhouette_height(columns["theta_deg"], **keywords),
        columns["height"],
    )


@needs_program
@pytest.mark.parametrize("height", [0, 2.0230742681493727, 4.876, 8, 9])
@pytest.mark.parametrize("args, keywords", CASES[:3])
def test_angles_equal_the_json(height, args, keywords):
    doc = json.loads(
        program("angles", "--height", repr(height), "--format", "json", *args)
    )
    got = ts.angles(height, **keywords)
    assert isinstance(got, ts.Angles)
    assert got.every_angle is doc["every_angle"]
    assert same_bits(
        got.degrees,
        np.array([a["degrees"] for a in doc["angles"]], dtype=np.float64),
    )
    assert same_bits(
        got.radians,
        np.array([a["radians"] for a in doc["angles"]], dtype=np.float64),
    )
    assert same_bits(
        got.tangent,
        np.array([a["tangent"] for a in doc["angles"]], dtype=bool),
    )


def test_every_angle():
    got = ts.angles(0, major_radius=0, minor_radius=0)
    assert got.every_angle is True and got.degrees.size == 0


SCENARIOS = [
    [],
    [
        {"press": "Command1"},
        {"press": "Command2"},
        {"press": "Resolution"},
        {"press": "Command3"},
        {"press": "Command4"},
    ],
    [
        {"set": {"TextAngle": "30", "TextRayon": "2,5"}},
        {"press": "Calcul"},
        {"set": {"PInter(11)": "4.876"}},
        {"press": "Command2"},
    ],
    # Arithmetic that cannot be carried out is an event.
    [
        {"set": {"P1(1)": "0", "P1(2)": "0", "P1(3)": "0"}},
        {"press": "Command1"},
    ],
    [{"set": {"TextGrandRayon": "1e999"}}, {"press": "Command4"}],
]


def headless_args(steps):
    args = []
    for step in steps:
        if "press" in step:
            args += ["--press", step["press"]]
        else:
            for field, text in sorted(step["set"].items()):
                args += ["--set", f"{field}={text}"]
    return args


@needs_program
@pytest.mark.parametrize("separator", [".", ","])
@pytest.mark.parametrize("steps", SCENARIOS)
def test_run_equals_the_headless_driver(steps, separator):
    doc = json.loads(
        program(
            "--headless",
            "--decimal-separator",
            separator,
            *headless_args(steps),
        )
    )
    assert ts.run(steps, decimal_separator=separator) == doc
    # The same presses one at a time.
    calc = ts.Calculator(separator)
    events = []
    for step in steps:
        if "press" in step:
            events += calc.press(step["press"])
        else:
            for field, text in sorted(step["set"].items()):
                calc.set(field, text)
    assert events == doc["events"]
    assert calc.fields == doc["fields"]
    assert list(calc.fields) == list(doc["fields"])
    assert calc.text("PInter(1)") == doc["fields"]["PInter(1)"]


@needs_program
@pytest.mark.parametrize("jobs", [None, 1, 3])
def test_run_many_equals_the_batch(jobs):
    scenarios = SCENARIOS * 40
    lines = "".join(json.dumps(s) + "\n" for s in scenarios)
    batch = [
        json.loads(line)
        for line in program(
            "--headless", "--batch", "--decimal-separator", ",", stdin=lines
        ).splitlines()
    ]
    assert ts.run_many(scenarios, decimal_separator=",", jobs=jobs) == batch


@pytest.mark.parametrize(
    "theta, shape",
    [
        (30, (3,)),
        (np.float32(30), (3,)),
        ([0, 30, 60], (3, 3)),
        (np.arange(12, dtype=np.int16).reshape(3, 4), (3, 4, 3)),
        (np.zeros((2, 0)), (2, 0, 3)),
    ],
)
def test_shapes_and_dtypes(theta, shape):
    points, opposite = ts.silhouette_points(theta)
    height = ts.silhouette_height(theta)
    assert points.shape == opposite.shape == shape
    assert points.dtype == opposite.dtype == np.float32
    assert height.shape == shape[:-1] and height.dtype == np.float64
    flat = np.asarray(theta, dtype=np.float64).reshape(-1)
    if flat.size:
        one, _ = ts.silhouette_points(float(flat[-1]))
        assert same_bits(points.reshape(-1, 3)[-1], one)


def test_strided_and_float32_input_read_as_float64():
    theta = np.linspace(0, 360, 721)
    assert same_bits(
        ts.silhouette_points(theta[::3])[0],
        ts.silhouette_points(theta[::3].copy())[0],
    )
    single = theta.astype(np.float32)
    assert same_bits(
        ts.silhouette_height(single),
        ts.silhouette_height(single.astype(np.float64)),
    )


def test_nan_rows_where_n_is_zero():
    keywords = CASES[3][1]
    points, opposite = ts.silhouette_points([90, 0, np.nan], **keywords)
    assert np.isfinite(points[0]).all() and np.isfinite(opposite[0]).all()
    assert np.isnan(points[1:]).all() and np.isnan(opposite[1:]).all()
    # The height is the Y of the point: none where |n| = 0, R where it is 1.
    assert same_bits(ts.silhouette_height([0, 90], **keywords),
                     np.array([np.nan, 3.0]))
    beyond, _ = ts.silhouette_points([0, 90], vector=(1e39, 0, 1))
    assert np.isnan(beyond).all()
    height = ts.silhouette_height([90, np.nan])
    assert np.isfinite(height[0]) and np.isnan(height[1])


def test_real_roots():
    assert same_bits(ts.real_roots([1, -6, 11, -6]), np.array([1.0, 2.0, 3.0]))
    # A double root comes twice; leading zeros lower the degree; ascending.
    np.testing.assert_allclose(
        ts.real_roots([0, 0, 1, -7, 17, -17, 6]), [1, 1, 2, 3], rtol=1e-7
    )
    assert ts.real_roots((1, 0, 1)).size == 0
    assert ts.real_roots(np.array([2.0])).size == 0


ERRORS = [
    (
        lambda: ts.angles(1, vector=(0, 0, 0)),
        ValueError,
        "the displacement V must not be 0,0,0",
    ),
    (
        lambda: ts.silhouette_points(30, vector=(0, -0.0, 0)),
        ValueError,
        "the displacement V must not be 0,0,0",
    ),
    (
        lambda: ts.silhouette_height([0, 30], vector=[0, 0, 0]),
        ValueError,
        "the displacement V must not be 0,0,0",
    ),
    (
        lambda: ts.curve(vector=(0, 0, 0)),
        ValueError,
        "the displacement V must not be 0,0,0",
    ),
    (
        lambda: ts.silhouette_points(0, diameter=20, corner_radius=12),
        ValueError,
        "corner_radius 12 is more than half the diameter 20: no tool has a "
        "corner wider than its radius",
    ),
    (
        lambda: ts.curve(diameter=20, corner_radius=0),
        ValueError,
        "corner_radius 0 is a flat end mill, which has no torus and so no "
        "silhouette curve or angles; profile gives its profile",
    ),
    (
        lambda: ts.angles(1, diameter=20, corner_radius=0),
        ValueError,
        "corner_radius 0 is a flat end mill",
    ),
    (
        lambda: ts.silhouette_points(0, diameter=20, corner_radius=-0.0),
        ValueError,
        "corner_radius 0 is a flat end mill",
    ),
    (
        lambda: ts.silhouette_height(0, diameter=20, corner_radius=-1),
        ValueError,
        "corner_radius must be at least 0, not -1",
    ),
    (
        lambda: ts.angles(1, diameter=0, corner_radius=1),
        ValueError,
        "diameter must be above 0, not 0",
    ),
    (
        lambda: ts.angles(1, diameter=-20, corner_radius=2),
        ValueError,
        "diameter must be above 0, not -20",
    ),
    (
        lambda: ts.angles(1, diameter=10, major_radius=3),
        ValueError,
        "give diameter and corner_radius, or the two radii, not both",
    ),
    (
        lambda: ts.curve(diameter=10),
        ValueError,
        "diameter and corner_radius go together",
    ),
    (lambda: ts.angles(float("nan")), ValueError, "height takes a number"),
    (
        lambda: ts.silhouette_points(0, major_radius=float("inf")),
        ValueError,
        "major_radius takes a number, not 'inf'",
    ),
    (
        lambda: ts.silhouette_points(0, vector=(1, 2)),
        ValueError,
        "vector takes X,Y,Z",
    ),
    (
        lambda: ts.silhouette_points(0, vector=(1, float("nan"), 2)),
        ValueError,
        "vector takes a number",
    ),
    (
        lambda: ts.silhouette_points(0, vector="1,2,3"),
        TypeError,
        "three numbers",
    ),
    (
        lambda: ts.silhouette_points(0, vector=(1, "a", 2)),
        TypeError,
        "three numbers",
    ),
    (lambda: ts.silhouette_points("thirty"), TypeError, ""),
    (lambda: ts.curve(step_deg=0), ValueError, "step_deg must be above 0"),
    (lambda: ts.curve(10, 0), ValueError, "to_deg must not be below from_deg"),
    (lambda: ts.curve(0, 1e9, 1), ValueError, "more than 50 million sections"),
    (lambda: ts.real_roots([]), ValueError, "no coefficients"),
    (
        lambda: ts.real_roots([0, 0, 0]),
        ValueError,
        "all coefficients are zero",
    ),
    (lambda: ts.real_roots(np.ones(10)), ValueError, "the degree is above 8"),
    (lambda: ts.real_roots([1, np.inf]), ValueError, "must be finite"),
    (lambda: ts.real_roots([[1, 2], [3, 4]]), ValueError, "one sequence"),
    (lambda: ts.real_roots(["a"]), TypeError, ""),
    (
        lambda: ts.Calculator("1"),
        ValueError,
        "decimal_separator takes one character",
    ),
    (
        lambda: ts.Calculator().set("Nope", "1"),
        ValueError,
        "unknown field 'Nope'",
    ),
    (lambda: ts.Calculator().set("TextAngle", 30), TypeError, ""),
    (
        lambda: ts.Calculator().press("Nope"),
        ValueError,
        "unknown button 'Nope'",
    ),
    (lambda: ts.Calculator().text("Nope"), ValueError, "unknown field 'Nope'"),
    (
        lambda: ts.run({"press": "Command1"}),
        TypeError,
        "a scenario is a JSON array",
    ),
    (
        lambda: ts.run([{"set": {"TextAngle": 30}}]),
        TypeError,
        "the text for TextAngle is a string",
    ),
    (lambda: ts.run([{"press": 1}]), TypeError, '"press" takes a button name'),
    (
        lambda: ts.run([{"press": "Command1", "set": {}}]),
        TypeError,
        "each step is",
    ),
    (
        lambda: ts.run([{"set": {"Nope": "1"}}]),
        ValueError,
        "unknown field 'Nope'",
    ),
    (lambda: ts.run([{"press": float("nan")}]), TypeError, "not JSON"),
    (lambda: ts.run([object()]), TypeError, ""),
    (
        lambda: ts.run_many([[], [{"press": "Nope"}]]),
        ValueError,
        "scenarios[1]: unknown button 'Nope'",
    ),
    (
        lambda: ts.run_many([[]], jobs=0),
        ValueError,
        "jobs must be between 1 and 1024",
    ),
    (lambda: ts.run_many(5), TypeError, ""),
]


@pytest.mark.parametrize("call, error, message", ERRORS)
def test_bad_input_raises(call, error, message):
    with pytest.raises(error) as raised:
        call()
    assert message in str(raised.value)


def test_arithmetic_failure_is_an_event():
    calc = ts.Calculator()
    calc.set("P1(1)", "0")
    calc.set("P1(3)", "0")
    events = calc.press("Command1")
    assert events[0] == {"press": "Command1"}
    assert any("failure" in e for e in events[1:])
    assert calc.press("Command1")[0] == {"press": "Command1"}


def test_threads_run_side_by_side():
    # With the GIL held, four threads would take four times one call's time.
    theta = np.linspace(0, 360, 2_000_000)

    def one():
        ts.silhouette_points(theta)

    def best(run, times=3):
        spans = []
        for _ in range(times):
            start = time.perf_counter()
            run()
            spans.append(time.perf_counter() - start)
        return min(spans)

    def four():
        threads = [threading.Thread(target=one) for _ in range(4)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()

    if (os.cpu_count() or 1) < 4:
        pytest.skip("fewer than four cores")
    assert best(four) < 2.5 * best(one)


def test_version_is_the_programs():
    assert ts.__version__ == os.environ.get("TORUS_VERSION", ts.__version__)
    if PROGRAM:
        assert (
            program("--version").strip()
            == f"torus-silhouette {ts.__version__}"
        )


def test_stub_names_every_export():
    stub = ast.parse(
        (pathlib.Path(ts.__file__).parent / "__init__.pyi").read_text()
    )
    named = {
        node.name
        for node in stub.body
        if isinstance(node, (ast.FunctionDef, ast.ClassDef))
    }
    named |= {
        node.target.id for node in stub.body if isinstance(node, ast.AnnAssign)
    }
    assert set(ts.__all__) <= named
    for name in ts.__all__:
        assert getattr(ts, name).__doc__, name


def test_stub_defaults_are_the_modules():
    stub = ast.parse(
        (pathlib.Path(ts.__file__).parent / "__init__.pyi").read_text()
    )
    checked = 0
    for node in stub.body:
        if not isinstance(node, ast.FunctionDef):
            continue
        args = node.args
        for arg, default in zip(args.kwonlyargs, args.kw_defaults):
            if arg.arg != "vector":
                continue
            # pybind11 writes the default into the signature line.
            signature = getattr(ts, node.name).__doc__.splitlines()[0]
            found = re.search(r"vector: \w+ = (\([^)]*\))", signature)
            assert found, signature
            runtime = ast.literal_eval(found.group(1))
            assert ast.literal_eval(default) == runtime, node.name
            checked += 1
    assert checked >= 4


def test_sweep_on_a_local_cluster_of_two_workers(monkeypatch):
    import runpy
    import types

    # The example as a script would see it, its own folder first on the
    # path and its functions shipped to the workers by value; on the
    # cluster it starts without --scheduler.
    examples = ROOT / "docs" / "examples"
    monkeypatch.syspath_prepend(str(examples))
    import dask_client

    sweep = types.SimpleNamespace(
        **runpy.run_path(str(examples / "sweep_dask.py"))
    )
    with dask_client.connect() as client:
        rows = sweep.sweep(client)
        workers = client.run(os.getpid)
    assert len(workers) == 2
    cases = [
        (t, f, h)
        for t in sweep.TOOLS
        for f in sweep.FEEDS
        for h in sweep.HEIGHTS
    ]
    assert [(r["tool"], r["feed"], r["height"]) for r in rows] == cases
    for row in rows:
        direct = ts.angles(
            row["height"], vector=row["feed"], **sweep.TOOLS[row["tool"]]
        )
        assert row["degrees"] == direct.degrees.tolist()
