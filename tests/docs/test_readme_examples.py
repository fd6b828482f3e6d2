"""The README's command-line examples print what the README says they do.

In a ```sh block, a line that starts with `torus-silhouette` (continued by a
final backslash) is a command, and the `# ` lines right after it are its
standard output, line for line. A command without such lines is only run, to
see it succeed. The program is $TORUS_SILHOUETTE; commands run in a scratch
folder, with the repository's docs/ beside them.
"""
import os
import pathlib
import re
import shlex
import subprocess

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
PROGRAM = os.environ.get("TORUS_SILHOUETTE", "torus-silhouette")


def examples():
    """(command, expected lines or None) for every example of the README."""
    text = (ROOT / "README.md").read_text(encoding="utf-8")
    found = []
    for block in re.findall(r"```sh\n(.*?)```", text, re.S):
        lines = block.splitlines()
        i = 0
        while i < len(lines):
            line = lines[i]
            i += 1
            if not line.startswith("torus-silhouette "):
                continue
            command = line
            while command.endswith("\\"):
                command = command[:-1] + lines[i].strip()
                i += 1
            expected = []
            while i < len(lines) and lines[i].startswith("# "):
                expected.append(lines[i][2:])
                i += 1
            found.append((command, expected or None))
    return found


@pytest.mark.parametrize("command,expected", examples())
def test_the_example_prints_what_the_readme_shows(command, expected, tmp_path):
    (tmp_path / "docs").symlink_to(ROOT / "docs")
    # An example that writes into docs/ writes into the scratch folder.
    args = [a.replace("docs/scallop-setup-sheet", "sheet")
            for a in shlex.split(command)[1:]]
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", LC_ALL="C")
    done = subprocess.run([PROGRAM] + args, cwd=tmp_path, env=env,
                          capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    if expected is not None:
        assert done.stdout.splitlines() == expected


def test_the_readme_has_examples_with_their_output():
    shown = [e for e in examples() if e[1] is not None]
    assert len(shown) >= 4
