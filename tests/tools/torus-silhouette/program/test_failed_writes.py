"""Every command checks that its output reached its destination: a write
that fails, to standard output or to a file, gives one line with the
system's reason and status 1, never 0."""

import os
import subprocess

import pytest

PROGRAM = os.environ["TORUS_SILHOUETTE"]
PICTURES = os.environ.get("TORUS_PICTURES") == "1"

# A path of one move, with nothing the sweep would note besides.
PATH_ROWS = "0,0,0,0,0,1\n10,0,0,0,0,1\n"

# A small stock and grid for the cut.
CUT = ["--stock=-5,-5,-3,15,5,1", "--grid", "0.5"]

# Each command as it writes to standard output.
COMMANDS = [
    ("angles", ["angles", "--height", "4"], None),
    ("angles_json", ["angles", "--height", "4", "--format", "json"], None),
    ("curve", ["curve"], None),
    ("curve_dxf", ["curve", "--format", "dxf"], None),
    ("headless", ["--headless", "--press", "Calcul"], None),
    ("headless_batch", ["--headless", "--batch"], "press Calcul\n" * 50),
    ("scallop", ["scallop", "--stepover", "1"], None),
    ("scallop_json", ["scallop", "--height", "0.01", "--format", "json"],
     None),
    ("profile", ["profile"], None),
    ("sweep_ply", ["sweep", "path.csv"], None),
    ("sweep_stl", ["sweep", "path.csv", "--format", "stl"], None),
    ("sweep_csv", ["sweep", "path.csv", "--format", "csv"], None),
    ("cut", ["cut", "path.csv"] + CUT, None),
    ("help", ["--help"], None),
    ("version", ["--version"], None),
    ("a_commands_help", ["scallop", "--help"], None),
]
if PICTURES:
    COMMANDS.append(("profile_svg", ["profile", "--format", "svg"], None))
    COMMANDS.append(("curve_png", ["curve", "--format", "png"], None))

# Each command that takes -o, with a format the name does not give.
FILES = [
    ("curve", ["curve", "--format", "csv"]),
    ("profile", ["profile", "--format", "json"]),
    ("sweep", ["sweep", "path.csv", "--format", "ply"]),
    ("cut", ["cut", "path.csv", "--format", "csv"] + CUT),
]


def run(args, stdin, stdout, cwd):
    return subprocess.run([PROGRAM, *args], input=(stdin or "").encode(),
                          stdout=stdout, stderr=subprocess.PIPE, cwd=cwd,
                          check=False)


def one_line(done):
    text = done.stderr.decode()
    assert text.endswith("\n") and text.count("\n") == 1, text
    return text


@pytest.fixture
def folder(tmp_path):
    (tmp_path / "path.csv").write_text(PATH_ROWS)
    return tmp_path


@pytest.mark.parametrize("name, args, stdin", COMMANDS,
                         ids=[c[0] for c in COMMANDS])
def test_a_full_standard_output_says_so(name, args, stdin, folder):
    with open("/dev/null", "wb") as sink:
        fine = run(args, stdin, sink, folder)
    assert fine.returncode == 0, fine.stderr
    with open("/dev/full", "wb") as full:
        done = run(args, stdin, full, folder)
    assert done.returncode == 1
    assert one_line(done) == ("torus-silhouette: writing the standard output "
                              "failed: No space left on device\n")


@pytest.mark.parametrize("name, args", FILES, ids=[f[0] for f in FILES])
def test_a_file_that_cannot_be_written_says_why(name, args, folder):
    done = run(args + ["-o", "/dev/full"], None, subprocess.DEVNULL, folder)
    assert done.returncode == 1
    assert one_line(done) == ("torus-silhouette: writing /dev/full failed: "
                              "No space left on device\n")
    missing = str(folder / "missing" / "out")
    done = run(args + ["-o", missing], None, subprocess.DEVNULL, folder)
    assert done.returncode == 1
    assert one_line(done) == ("torus-silhouette: cannot write " + missing +
                              ": No such file or directory\n")
