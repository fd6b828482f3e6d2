"""Runs the same random command lines and Python calls on two builds and
compares every byte: standard output, standard error, the exit status and
every file written. A reorganisation that moves no instruction must show no
difference.

    python3 utils/compare_builds.py OLD_PROGRAM NEW_PROGRAM \\
        [--old-python DIR --new-python DIR] [--runs N] [--seed S]

OLD_PROGRAM and NEW_PROGRAM are torus-silhouette executables; the Python
folders are what PYTHONPATH takes for each build's package. It prints the
count of runs and of differences for each command, and the first few
differences, and exits 1 if there is any.
"""
import argparse
import os
import pathlib
import pickle
import random
import subprocess
import sys
import tempfile

FIELDS = ["TextGrandRayon", "TextRayon", "P1(1)", "P1(2)", "P1(3)",
          "TextAngle", "PInter(1)", "PInter(2)", "PInter(3)", "PInter(4)",
          "PInter(5)", "PInter(6)", "PInter(11)", "Text_Angle"]
BUTTONS = ["Command1", "Command2", "Resolution", "Command3", "Command4",
           "Calcul"]
ENV = dict(os.environ, QT_QPA_PLATFORM="offscreen", LC_ALL="C")


def number(rng, low=-50.0, high=50.0):
    """A number as a user types it: often round, sometimes odd."""
    kind = rng.random()
    if kind < 0.1:
        return rng.choice(["0", "1", "-1", "1e-9", "1e300", "nan", "abc",
                           "", "4,5", "  3 "])
    if kind < 0.4:
        return str(rng.randint(int(low), int(high)))
    return repr(rng.uniform(low, high))


def cutter(rng):
    if rng.random() < 0.5:
        d = rng.uniform(0.5, 40)
        return ["--diameter", repr(d), "--corner-radius",
                repr(rng.uniform(0.01, d / 2))]
    return ["--major-radius", number(rng, 0, 20),
            "--minor-radius", number(rng, 0.1, 10)]


def vector(rng):
    return ["--vector", ",".join(number(rng, -5, 5) for _ in range(3))]


def curve_args(rng):
    args = ["curve"] + cutter(rng) + vector(rng)
    start = rng.uniform(-400, 400)
    args += ["--from", repr(start), "--to", repr(start + rng.uniform(1, 720)),
             "--step", repr(rng.choice([0.5, 1, 7.3, 45, 90]))]
    fmt = rng.choice(["csv", "json", "dxf", "svg", "png", "csv"])
    if rng.random() < 0.5:
        return args + ["--format", fmt], None
    return args, "out." + fmt


def angles_args(rng):
    args = ["angles", "--height", number(rng, -12, 12)] + cutter(rng)
    args += vector(rng)
    if rng.random() < 0.5:
        args += ["--format", "json"]
    return args, None


def headless_args(rng):
    args = ["--headless", "--decimal-separator", rng.choice([".", ","])]
    for _ in range(rng.randint(1, 8)):
        if rng.random() < 0.5:
            args += ["--set", rng.choice(FIELDS) + "=" + number(rng)]
        else:
            args += ["--press", rng.choice(BUTTONS)]
    return args, None


def pass_args(rng):
    args = cutter(rng)
    if rng.random() < 0.7:
        args += ["--lead", repr(rng.uniform(-60, 60))]
    if rng.random() < 0.7:
        args += ["--tilt", repr(rng.uniform(-60, 60))]
    if rng.random() < 0.4:
        args += ["--surface-radius",
                 repr(rng.choice([1, -1]) * rng.uniform(5, 500))]
    if rng.random() < 0.4:
        args += ["--pattern", "zigzag"]
    return args


def scallop_args(rng):
    args = ["scallop"] + pass_args(rng)
    if rng.random() < 0.5:
        args += ["--stepover", repr(rng.uniform(0.01, 30))]
    else:
        args += ["--height", repr(rng.uniform(1e-4, 2))]
    if rng.random() < 0.5:
        args += ["--format", "json"]
    return args, None


def profile_args(rng):
    args = ["profile"] + pass_args(rng)
    if rng.random() < 0.5:
        args += ["--stepover", repr(rng.uniform(0.5, 20))]
    fmt = rng.choice(["csv", "json", "svg", "png", "csv"])
    if rng.random() < 0.5:
        return args + ["--format", fmt], None
    return args, "profile." + fmt


def cl_file(rng):
    lines = []
    if rng.random() < 0.7:
        d = rng.uniform(2, 20)
        lines.append(f"CUTTER/{d:.3f}, {rng.uniform(0.2, d / 2):.3f}")
    x, y, z = (rng.uniform(-20, 20) for _ in range(3))
    axis = [0.0, 0.0, 1.0]
    for _ in range(rng.randint(1, 12)):
        if rng.random() < 0.1:
            lines.append("RAPID")
        kind = rng.random()
        if kind < 0.2:
            z -= rng.uniform(0.5, 5)  # a plunge
        elif kind < 0.3:
            pass  # a turn about the tip
        else:
            x += rng.uniform(-15, 15)
            y += rng.uniform(-15, 15)
            z += rng.uniform(-2, 2)
        if rng.random() < 0.5:
            axis = [rng.uniform(-0.6, 0.6), rng.uniform(-0.6, 0.6), 1.0]
        if rng.random() < 0.05:
            axis = [-a for a in axis]  # a half turn
        if rng.random() < 0.2:
            lines.append(f"GOTO/{x:.4f},{y:.4f},{z:.4f}")
        else:
            lines.append("GOTO/" + ",".join(
                f"{v:.4f}" for v in (x, y, z, *axis)))
        if rng.random() < 0.1:
            lines.append("FEDRAT/1200")
    return "\n".join(lines) + "\n"


def sweep_args(rng, folder):
    path = folder / f"path{rng.randint(0, 10**9)}.cl"
    path.write_text(cl_file(rng))
    args = ["sweep", str(path), "--sections", str(rng.choice([8, 24, 36])),
            "--jobs", str(rng.choice([1, 2, 3]))]
    if rng.random() < 0.3:
        args += ["--steps", str(rng.randint(1, 12))]
    if rng.random() < 0.3:
        args += ["--flute-length", repr(rng.uniform(2, 40))]
    if rng.random() < 0.2:
        args += ["--rapids"]
    fmt = rng.choice(["ply", "stl", "obj", "csv"])
    if rng.random() < 0.3:
        return args + ["--format", fmt], None
    return args, "swept." + fmt


def batch_input(rng):
    lines = []
    for _ in range(rng.randint(1, 40)):
        steps = []
        for _ in range(rng.randint(0, 6)):
            if rng.random() < 0.5:
                steps.append('{"set": {"%s": "%s"}}'
                             % (rng.choice(FIELDS), number(rng)))
            else:
                steps.append('{"press": "%s"}' % rng.choice(BUTTONS))
        line = "[" + ", ".join(steps) + "]"
        if rng.random() < 0.05:
            line = line[:-1]  # malformed
        lines.append(line)
    return "\n".join(lines) + "\n"


def run(program, args, output, stdin, folder):
    work = pathlib.Path(tempfile.mkdtemp(dir=folder))
    full = [program] + args + (["-o", str(work / output)] if output else [])
    done = subprocess.run(full, input=stdin, capture_output=True, env=ENV,
                          cwd=work, timeout=120)
    files = {p.name: p.read_bytes() for p in work.iterdir()}
    # The path of the scratch folder is the one thing that may differ.
    err = done.stderr.replace(str(work).encode(), b"WORK")
    return done.returncode, done.stdout, err, files


PYTHON_CALLS = """
import pickle, sys, warnings
import numpy as np
import torus_silhouette as ts
calls = pickle.load(open(sys.argv[1], "rb"))
out = []
for name, args, kwargs in calls:
    try:
        with warnings.catch_warnings(record=True) as seen:
            warnings.simplefilter("always")
            value = getattr(ts, name)(*args, **kwargs)
        if hasattr(value, "_asdict"):
            value = value._asdict()
        def flat(v):
            if isinstance(v, np.ndarray):
                return (v.dtype.str, v.shape, v.tobytes())
            if isinstance(v, dict):
                return {k: flat(x) for k, x in v.items()}
            if isinstance(v, (list, tuple)):
                return [flat(x) for x in v]
            return repr(v)
        out.append(("ok", flat(value), [str(w.message) for w in seen]))
    except Exception as e:
        out.append(("error", type(e).__name__, str(e)))
pickle.dump(out, open(sys.argv[2], "wb"))
"""


def python_calls(rng, count):
    calls = []
    for _ in range(count):
        cut = rng.choice([dict(diameter=rng.uniform(1, 30),
                               corner_radius=rng.uniform(0.1, 5)),
                          dict(major_radius=rng.uniform(0, 10),
                               minor_radius=rng.uniform(0.1, 5)), {}])
        vec = dict(vector=tuple(rng.uniform(-3, 3) for _ in range(3)))
        theta = [rng.uniform(-720, 720) for _ in range(rng.randint(0, 50))]
        pose = dict(lead=rng.uniform(-50, 50), tilt=rng.uniform(-50, 50))
        kind = rng.randrange(6)
        if kind == 0:
            calls.append(("silhouette_points", (theta,), {**cut, **vec}))
        elif kind == 1:
            calls.append(("silhouette_height", (theta,), {**cut, **vec}))
        elif kind == 2:
            calls.append(("angles", (rng.uniform(-10, 10),), {**cut, **vec}))
        elif kind == 3:
            s = [rng.uniform(0.1, 10) for _ in range(rng.randint(1, 9))]
            calls.append(("scallop", (s,), {**cut, **pose}))
        elif kind == 4:
            calls.append(("stepover", (rng.uniform(1e-3, 1),),
                          {**cut, **pose}))
        else:
            calls.append(("real_roots",
                          ([rng.uniform(-5, 5) for _ in range(5)],), {}))
    return calls


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--old-python")
    parser.add_argument("--new-python")
    parser.add_argument("--runs", type=int, default=300,
                        help="runs of each command (default 300)")
    parser.add_argument("--seed", type=int, default=1)
    options = parser.parse_args()
    rng = random.Random(options.seed)
    differences = []
    with tempfile.TemporaryDirectory() as scratch:
        folder = pathlib.Path(scratch)
        makers = {"curve": curve_args, "angles": angles_args,
                  "headless": headless_args, "scallop": scallop_args,
                  "profile": profile_args,
                  "sweep": lambda r: sweep_args(r, folder)}
        for name, make in makers.items():
            runs = options.runs // (3 if name in ("sweep", "profile") else 1)
            answered = 0
            for _ in range(runs):
                args, output = make(rng)
                old = run(options.old, args, output, None, folder)
                new = run(options.new, args, output, None, folder)
                answered += old[0] == 0
                if old != new:
                    differences.append((name, args))
            # The share that ran through, so that a table of refusals shows.
            print(f"{name}: {runs} runs, {answered} with exit status 0")
        for _ in range(options.runs // 3):
            text = batch_input(rng).encode()
            jobs = str(rng.choice([1, 2, 3, 8]))
            args = ["--headless", "--batch", "--jobs", jobs]
            old = run(options.old, args, None, text, folder)
            new = run(options.new, args, None, text, folder)
            if old != new:
                differences.append(("batch", args))
        print(f"batch: {options.runs // 3} runs")
        if options.old_python and options.new_python:
            calls = python_calls(rng, options.runs * 3)
            pickle.dump(calls, open(folder / "calls", "wb"))
            results = []
            for path in (options.old_python, options.new_python):
                env = dict(ENV, PYTHONPATH=path)
                subprocess.run([sys.executable, "-c", PYTHON_CALLS,
                                folder / "calls", folder / "out"],
                               env=env, check=True)
                results.append(pickle.load(open(folder / "out", "rb")))
            for call, old, new in zip(calls, *results):
                if old != new:
                    differences.append(("python", call))
            print(f"python: {len(calls)} calls")
    print(f"{len(differences)} differences")
    for difference in differences[:10]:
        print(" ", difference)
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
