"""The swept surface: Python's sweep against the program's files, the files
in an independent reader, and the Dask example against one process."""

import os
import pathlib
import signal
import subprocess
import threading
import time
import warnings

import numpy as np
import pytest

import torus_silhouette as ts

PROGRAM = os.environ.get("TORUS_SILHOUETTE")
needs_program = pytest.mark.skipif(
    not PROGRAM, reason="the program is not built"
)
ROOT = pathlib.Path(__file__).resolve().parents[3]
EXAMPLE = ROOT / "docs" / "examples" / "five_axis.cl"
# Every sweep of these paths notes the records it read and ignored; the
# tests of that note catch it themselves.
pytestmark = pytest.mark.filterwarnings(
    "ignore:read and ignored:RuntimeWarning"
)


def sweep_file(*args):
    """Runs the program's sweep; its standard error's notes, without the
    program's name."""
    done = subprocess.run(
        [PROGRAM, "sweep", *map(str, args)],
        check=True,
        capture_output=True,
        text=True,
    )
    return [line.removeprefix("torus-silhouette: ")
            for line in done.stderr.splitlines()]


def long_path(tmp_path, moves=40):
    """A zig-zag over a floor with the axis leaning to and fro, a rapid
    between every few passes."""
    lines = ["CUTTER/8, 1.5", "MULTAX", "FROM/0, 0, 20, 0, 0, 1"]
    for k in range(moves):
        if k % 9 == 4:
            lines.append("RAPID")
        lean = 0.2 * np.sin(k)
        lines.append(
            f"GOTO/{(k % 2) * 15}, {2 * k}, {0.1 * (k % 3)}, "
            f"{lean:.6f}, 0, 1"
        )
    path = tmp_path / "long.cl"
    path.write_text("\n".join(lines) + "\nFINI\n")
    return path


def test_every_part_of_the_path_keeps_its_move_numbers(tmp_path):
    path = long_path(tmp_path, 12)
    whole = ts.sweep(path, sections=24, rapids=True)
    assert ts.path_moves(path) == 12
    assert set(np.unique(whole.move)) == set(range(12))
    parts = [ts.sweep(path, sections=24, rapids=True, moves=(a, a + 5))
             for a in (0, 5, 10)]
    for name in ("vertices", "normals", "move", "tau", "part"):
        joined = np.concatenate([getattr(p, name) for p in parts])
        assert np.array_equal(joined, getattr(whole, name)), name


def test_any_number_of_jobs_gives_the_same_arrays(tmp_path):
    path = long_path(tmp_path, 10)
    one = ts.sweep(path, sections=30, jobs=1)
    three = ts.sweep(path, sections=30, jobs=3)
    for a, b in zip(one, three):
        assert a.dtype == b.dtype and np.array_equal(a, b)
    assert one.vertices.shape == one.normals.shape == (len(one.move), 3)
    assert one.faces.shape[1] == 3 and one.faces.max() < len(one.move)
    assert (one.move.dtype, one.part.dtype, one.faces.dtype) == (
        np.uint32, np.uint8, np.uint32)


def test_an_array_of_poses_is_its_csv_file(tmp_path):
    rows = np.array([
        [0, 0, 1, 0, 0, 1],
        [10, 0, 1, 0, 0.2, 1],
        [10, 8, 2, 0.1, 0, 1],
    ])
    csv = tmp_path / "poses.csv"
    csv.write_text("x,y,z,i,j,k\n" + "\n".join(
        ",".join(repr(float(v)) for v in row) for row in rows) + "\n")
    keywords = dict(diameter=6, corner_radius=1, sections=20)
    from_array = ts.sweep(rows, **keywords)
    from_file = ts.sweep(csv, **keywords)
    for a, b in zip(from_array, from_file):
        assert np.array_equal(a, b)
    assert set(np.unique(from_array.move)) == {0, 1}


@pytest.mark.parametrize("text, message", [
    ("FROM/0,0,0\nGOTO/1,2\n", "line 2: GOTO takes x, y, z"),
    ("GOTO/0,0,0\n$$ note\nGOTO/1,0,0,0,0,0\n",
     "line 3: GOTO: the tool axis has length 0"),
    ("GOTO/0,0,0\nGOTO/1,nan,0\n", "line 2: GOTO: 'nan' is not a finite"),
])
def test_a_path_that_cannot_be_read_names_its_line(tmp_path, text, message):
    path = tmp_path / "bad.cl"
    path.write_text(text)
    with pytest.raises(ValueError, match=message):
        ts.sweep(path)
    with pytest.raises(ValueError, match=message):
        ts.path_moves(path)


@pytest.mark.parametrize("path, keywords, message", [
    (np.zeros((3, 5)), {}, r"\(n, 6\) array"),
    (np.array([[0, 0, 0, 0, 0, 1], [1, 0, 0, 0, 0, 0]]), {},
     "row 2: the tool axis has length 0"),
    (np.array([[0, 0, 0, 0, 0, 1], [np.inf, 0, 0, 0, 0, 1]]), {},
     "row 2: x = inf is not a finite number"),
    (EXAMPLE, {"sections": 2}, "^sections takes a whole number from 3"),
    (EXAMPLE, {"flute_length": -1}, "^flute_length takes a length above 0"),
    (EXAMPLE, {"diameter": 10, "corner_radius": -1},
     "^corner_radius must be at least 0, not -1$"),
    (EXAMPLE, {"major_radius": 0, "minor_radius": 0}, "not both 0"),
    (EXAMPLE, {"moves": (3, 1)}, "moves takes"),
    (EXAMPLE, {"input": "gcode"}, "^input takes apt or csv"),
])
def test_bad_input_raises(path, keywords, message):
    with pytest.raises(ValueError, match=message):
        ts.sweep(path, **keywords)


def test_the_interpreter_runs_while_a_sweep_computes(tmp_path):
    # With the GIL held through the sweep, this thread would stop for all of
    # it: its longest pause would be the sweep's whole time.
    path = long_path(tmp_path, 100)
    done = threading.Event()
    spans = []

    def sweep():
        start = time.perf_counter()
        ts.sweep(path, jobs=1)
        spans.append(time.perf_counter() - start)
        done.set()

    worker = threading.Thread(target=sweep)
    last = time.perf_counter()
    longest = 0.0
    worker.start()
    while not done.is_set():
        now = time.perf_counter()
        longest = max(longest, now - last)
        last = now
    worker.join()
    assert longest < spans[0] / 2


def ply_arrays(path):
    data = path.read_bytes()
    end = data.index(b"end_header\n") + len(b"end_header\n")
    header = data[:end].decode()
    counts = [int(line.split()[2]) for line in header.splitlines()
              if line.startswith("element")]
    vertex = np.dtype(
        [(n, "<f8") for n in ("x", "y", "z", "nx", "ny", "nz")]
        + [("move", "<u4"), ("tau", "<f8"), ("part", "u1")])
    face = np.dtype([("count", "u1"), ("indices", "<u4", (3,))])
    v = np.frombuffer(data, vertex, counts[0], end)
    f = np.frombuffer(data, face, counts[1], end + counts[0] * vertex.itemsize)
    assert len(data) == end + counts[0] * vertex.itemsize + counts[1] * 13
    return v, f


@needs_program
def test_the_program_writes_what_python_returns(tmp_path):
    out = tmp_path / "swept.ply"
    sweep_file(EXAMPLE, "--sections", 36, "-o", out)
    v, f = ply_arrays(out)
    s = ts.sweep(EXAMPLE, sections=36)
    assert np.array_equal(np.stack([v["x"], v["y"], v["z"]], 1), s.vertices)
    assert np.array_equal(np.stack([v["nx"], v["ny"], v["nz"]], 1), s.normals)
    for name in ("move", "tau", "part"):
        assert np.array_equal(v[name], getattr(s, name)), name
    assert (f["count"] == 3).all() and np.array_equal(f["indices"], s.faces)


@needs_program
def test_the_records_read_and_ignored_are_the_programs_note(tmp_path):
    notes = sweep_file(EXAMPLE, "--sections", 12, "-o", tmp_path / "s.csv")
    read = [n for n in notes if n.startswith("read and ignored: ")]
    assert read == ["read and ignored: COOLNT 2, FEDRAT 1, FINI 1, "
                    "LOADTL 1, MULTAX 1, PARTNO 1, SPINDL 1"]
    with pytest.warns(RuntimeWarning) as caught:
        ts.sweep(EXAMPLE, sections=12)
    assert [str(w.message) for w in caught] == read
    # A part notes what was read up to the move after it (FEDRAT stands
    # before the second move), the last part the whole path's.
    with pytest.warns(RuntimeWarning) as caught:
        ts.sweep(EXAMPLE, sections=12, moves=(0, 1))
    assert [str(w.message) for w in caught] == [
        "read and ignored: COOLNT 1, FEDRAT 1, LOADTL 1, MULTAX 1, "
        "PARTNO 1, SPINDL 1"]
    # Warnings made errors stop the call, as for the curve's note.
    with warnings.catch_warnings():
        warnings.simplefilter("error", RuntimeWarning)
        with pytest.raises(RuntimeWarning, match="read and ignored"):
            ts.sweep(EXAMPLE, sections=12)


def test_a_path_with_nothing_ignored_warns_of_nothing(tmp_path):
    rows = np.array([[0, 0, 1, 0, 0, 1], [10, 0, 1, 0, 0.2, 1]])
    csv = tmp_path / "poses.csv"
    csv.write_text("x,y,z,i,j,k\n0,0,1,0,0,1\n10,0,1,0,0.2,1\n")
    apt = tmp_path / "plain.cl"
    apt.write_text("FROM/0, 0, 1\nGOTO/10, 0, 1\n")
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        for path in (rows, csv, apt):
            ts.sweep(path, sections=12)


@needs_program
@pytest.mark.parametrize("fmt", ["ply", "stl", "obj"])
def test_an_independent_reader_opens_the_surface(tmp_path, fmt):
    meshio = pytest.importorskip("meshio")
    out = tmp_path / f"swept.{fmt}"
    sweep_file(EXAMPLE, "--sections", 36, "-o", out)
    mesh = meshio.read(out)
    s = ts.sweep(EXAMPLE, sections=36)
    triangles = np.concatenate(
        [c.data for c in mesh.cells if c.type == "triangle"])
    assert len(triangles) == len(s.faces) > 1000
    # Each triangle's corners where Python puts them (STL's in single
    # precision, its points merged).
    got = mesh.points[triangles]
    want = s.vertices[s.faces]
    if fmt == "stl":
        want = want.astype(np.float32)
    assert np.array_equal(got, want)
    if fmt == "ply":
        assert np.array_equal(mesh.point_data["move"], s.move)
        assert np.array_equal(mesh.point_data["part"], s.part)


@needs_program
@pytest.mark.parametrize("number", [signal.SIGINT, signal.SIGTERM])
def test_an_interrupted_sweep_leaves_no_temporary(tmp_path, number):
    path = long_path(tmp_path, 400)
    out = tmp_path / "swept.ply"
    sweeping = subprocess.Popen(
        [PROGRAM, "sweep", path, "--jobs", "1", "-o", out],
        stderr=subprocess.DEVNULL)
    try:
        # The temporary is made beside the file once the path is checked.
        deadline = time.monotonic() + 60
        while not list(tmp_path.glob("swept.ply.*")):
            assert sweeping.poll() is None, "the sweep ended uninterrupted"
            assert time.monotonic() < deadline
            time.sleep(0.001)
        # Stopped first, so that the signal finds it writing however fast it
        # runs.
        sweeping.send_signal(signal.SIGSTOP)
        sweeping.send_signal(number)
        sweeping.send_signal(signal.SIGCONT)
        assert sweeping.wait(60) == -number
    finally:
        if sweeping.poll() is None:
            sweeping.kill()
            sweeping.wait()
    assert [p.name for p in tmp_path.iterdir()] == ["long.cl"]


@needs_program
def test_every_stl_facet_normal_agrees_with_its_vertex_order(tmp_path):
    meshio = pytest.importorskip("meshio")
    out = tmp_path / "swept.stl"
    sweep_file(EXAMPLE, "-o", out)
    mesh = meshio.read(out)
    triangles = np.concatenate(
        [c.data for c in mesh.cells if c.type == "triangle"])
    # meshio keeps the facets in the file's order but drops their normals:
    # those are read from the records as it reads them.
    facet = np.dtype([("normal", "<f4", (3,)), ("corners", "<f4", (3, 3)),
                      ("attributes", "<u2")])
    data = out.read_bytes()
    count = int(np.frombuffer(data, "<u4", 1, 80)[0])
    records = np.frombuffer(data, facet, count, 84)
    assert len(data) == 84 + count * facet.itemsize == 84 + 50 * count
    stored = records["normal"].astype(np.float64)
    corners = mesh.points[triangles].astype(np.float64)
    assert np.array_equal(corners, records["corners"])
    by_order = np.cross(corners[:, 1] - corners[:, 0],
                        corners[:, 2] - corners[:, 0])
    assert len(triangles) > 100000
    assert (np.abs(by_order).max(axis=1) > 0).all(), "a facet of no area"
    assert (np.einsum("ij,ij->i", by_order, stored) > 0).all()
    # And on the side of the cutter's outward normals at its corners.
    s = ts.sweep(EXAMPLE)
    assert len(s.faces) == len(triangles)
    outward = s.normals[s.faces].sum(axis=1)
    assert (np.einsum("ij,ij->i", stored, outward) > 0).all()


def test_every_face_is_wound_about_its_vertices_normals():
    s = ts.sweep(EXAMPLE, sections=90, rapids=True)
    corners = s.vertices[s.faces]
    by_order = np.cross(corners[:, 1] - corners[:, 0],
                        corners[:, 2] - corners[:, 0])
    outward = s.normals[s.faces].sum(axis=1)
    assert set(s.part[s.faces[:, 0]]) == {0, 1, 2}
    assert (np.einsum("ij,ij->i", by_order, outward) > 0).all()


@needs_program
def test_a_flat_end_mill_sweeps_its_disc_and_shank(tmp_path):
    poses = np.array([[0, 0, 0, 0, 0, 1], [10, 0, 0, 0, 0, 1],
                      [10, 8, -1, 0, 0, 1]])
    csv = tmp_path / "poses.csv"
    csv.write_text("".join(",".join(map(str, p)) + "\n" for p in poses))
    out = tmp_path / "flat.ply"
    sweep_file(csv, "--diameter", 10, "--corner-radius", 0, "--sections", 36,
               "-o", out)
    v, f = ply_arrays(out)
    s = ts.sweep(poses, diameter=10, corner_radius=0, sections=36)
    assert np.array_equal(np.stack([v["x"], v["y"], v["z"]], 1), s.vertices)
    assert np.array_equal(np.stack([v["nx"], v["ny"], v["nz"]], 1), s.normals)
    assert np.array_equal(f["indices"], s.faces)
    tips = poses[s.move, :3] + s.tau[:, None] * (
        poses[s.move + 1, :3] - poses[s.move, :3])
    d = s.vertices - tips
    across = np.hypot(d[:, 0], d[:, 1])
    flat, rim, shank = (s.part == k for k in (1, 0, 2))
    assert flat.any() and rim.any() and shank.any()
    assert np.allclose(d[flat | rim, 2], 0, atol=1e-12)
    assert (across[flat] <= 5 + 1e-12).all()
    assert np.allclose(across[rim | shank], 5, atol=1e-12)
    assert ((d[shank, 2] >= -1e-12) & (d[shank, 2] <= 20 + 1e-12)).all()


@needs_program
@pytest.mark.parametrize("fmt", ["ply", "stl", "obj", "csv"])
def test_write_mesh_writes_the_programs_file_whole_or_in_parts(
        tmp_path, fmt):
    program = tmp_path / f"program.{fmt}"
    sweep_file(EXAMPLE, "--sections", 36, "-o", program)
    whole = tmp_path / f"whole.{fmt.upper()}"
    ts.write_mesh(whole, ts.sweep(EXAMPLE, sections=36))
    count = ts.path_moves(EXAMPLE)
    parts = (ts.sweep(EXAMPLE, sections=36, moves=(a, min(a + 3, count)))
             for a in range(0, count, 3))
    parted = tmp_path / "parted.mesh"
    ts.write_mesh(parted, parts, format=fmt)
    if fmt == "obj":
        # Each part's faces follow its vertices: the same lines of each kind
        # in the same order.
        def kinds(path):
            lines = path.read_text().splitlines()
            return {k: [x for x in lines if x.split(" ")[0] == k]
                    for k in ("#", "v", "vn", "f")}

        assert kinds(whole) == kinds(parted) == kinds(program)
        assert sum(map(len, kinds(program).values())) == len(
            program.read_text().splitlines())
    else:
        assert whole.read_bytes() == program.read_bytes()
        assert parted.read_bytes() == program.read_bytes()


def one_triangle(**changes):
    surface = ts.SweptSurface(
        vertices=np.array([[0.0, 0, 0], [1, 0, 0], [0, 1, 0]]),
        normals=np.array([[0.0, 0, 1]] * 3),
        move=np.zeros(3, np.uint32),
        tau=np.zeros(3),
        part=np.zeros(3, np.uint8),
        faces=np.array([[0, 1, 2]], np.uint32),
    )
    return surface._replace(**changes)


def failing_parts():
    yield one_triangle()
    raise KeyError("a worker failed")


@pytest.mark.parametrize("name, surfaces, keywords, error, message", [
    ("s.mesh", one_triangle(), {}, ValueError,
     "^cannot tell a format from the name '.*s.mesh': give format ply"),
    ("s.ply", one_triangle(), {"format": "gltf"}, ValueError,
     r"^unknown format 'gltf' \(ply, stl, obj or csv\)$"),
    ("s.ply", one_triangle(faces=np.array([[0, 1, 3]], np.uint32)), {},
     ValueError, "^a triangle names vertex 3 of a chunk of 3$"),
    ("s.csv", one_triangle(tau=np.array([0, np.nan, 0])), {}, ValueError,
     "^vertex 1: a number that is not finite$"),
    ("s.obj", one_triangle(part=np.array([0, 3, 0], np.uint8)), {},
     ValueError, "^vertex 1: part 3 is none of 0, 1, 2$"),
    ("s.stl", one_triangle(normals=np.zeros((2, 3))), {}, ValueError,
     "^a surface takes vertices and normals of shape"),
    ("s.stl", one_triangle(vertices=np.float64(1)), {}, ValueError,
     "^a surface takes vertices and normals of shape"),
    ("s.ply", failing_parts(), {}, KeyError, "a worker failed"),
    ("missing/s.ply", one_triangle(), {}, OSError,
     "^cannot write .*s.ply: No such file or directory$"),
    # Refused by the writer, with the GIL released.
    ("s.stl", one_triangle(vertices=np.array([[1e300, 0, 0], [1, 0, 0],
                                              [0, 1, 0]])), {}, OSError,
     "^a coordinate beyond single precision, which STL cannot hold$"),
])
def test_write_mesh_refuses_and_leaves_no_file(
        tmp_path, name, surfaces, keywords, error, message):
    with pytest.raises(error, match=message):
        ts.write_mesh(tmp_path / name, surfaces, **keywords)
    assert list(tmp_path.iterdir()) == []


def test_write_mesh_writes_a_device_in_place():
    # A device cannot be replaced by a renamed file: it is written as a stream.
    ts.write_mesh("/dev/null", ts.sweep(EXAMPLE, sections=12), format="ply")
    assert os.path.exists("/dev/null") and not os.path.isfile("/dev/null")
    assert not [n for n in os.listdir("/dev") if n.startswith("null.")]


@needs_program
def test_the_dask_example_writes_the_programs_ply(tmp_path, monkeypatch):
    import runpy
    import types

    examples = ROOT / "docs" / "examples"
    monkeypatch.syspath_prepend(str(examples))
    import dask_client

    path = long_path(tmp_path)
    single = tmp_path / "single.ply"
    notes = sweep_file(path, "--sections", 24, "-o", single)
    example = types.SimpleNamespace(**runpy.run_path(
        str(examples / "sweep_path_dask.py")))
    parted = tmp_path / "parted.ply"
    with dask_client.connect() as client, \
            pytest.warns(RuntimeWarning) as caught:
        counts = example.sweep(client, path, parted, moves_per_part=7,
                               ahead=3, sections=24)
        workers = client.run(os.getpid)
    assert len(workers) == 2
    assert len(example.parts(path, 7)) == 6
    assert parted.read_bytes() == single.read_bytes()
    v, f = ply_arrays(parted)
    assert counts == (len(v), len(f))
    # The whole path's note, once, as the single process gives it.
    read = [n for n in notes if n.startswith("read and ignored: ")]
    assert read == ["read and ignored: FINI 1, MULTAX 1"]
    assert [str(w.message) for w in caught] == read
