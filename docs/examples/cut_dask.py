"""The part a tool path machines out of the stock, in bands of rows on Dask.

The grid is cut into bands of whole rows; each worker computes its band with
torus_silhouette.cut(path, tile=(0, nx, j0, j1)), whose nodes have the values
the whole grid gives them, and the bands come back in order into one file
through torus_silhouette.write_cut, byte for byte the CSV that
``torus-silhouette cut`` writes. A first call on this process, of the first
node alone, reports the stock and spacing the grid is laid out from.

On this machine, a local cluster of two worker processes::

    PYTHONPATH=build/default/python python3 docs/examples/cut_dask.py \\
        docs/examples/five_axis.cl --stock=-5,-5,-1,55,37,1 --grid 0.1 \\
        -o part.csv

On an existing cluster, whose workers have torus_silhouette installed and
read the path (and the design) at the same names (a shared file system)::

    python3 docs/examples/cut_dask.py path.cl -o part.csv \\
        --scheduler tcp://scheduler:8786
"""

import argparse
import math
import os
import warnings

import torus_silhouette as ts

import dask_client


def band(path, j0, j1, nx, options):
    """The cut of the grid's rows j0 to j1 - 1, all its columns, and what
    it warned of."""
    with warnings.catch_warnings(record=True) as notes:
        warnings.simplefilter("always", RuntimeWarning)
        part = ts.cut(path, tile=(0, nx, j0, j1), jobs=1, **options)
    return part, [str(note.message) for note in notes]


def nodes_along(a, b, grid):
    """The nodes from a to b, as the grid is defined: a + i grid for
    i = 0 ... floor((b - a) / grid), the quotient taken with a relative
    allowance of 1e-9 (the same doubles as the library's)."""
    return math.floor((b - a) / grid * (1 + 1e-9)) + 1


def layout(path, options):
    """The whole grid's columns and rows, from the stock and spacing that a
    cut of its first node reports."""
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", RuntimeWarning)
        report = ts.cut(path, tile=(0, 1, 0, 1), jobs=1, **options).report
    x0, y0, _, x1, y1, _ = report["stock"]
    return (nodes_along(x0, x1, report["grid"]),
            nodes_along(y0, y1, report["grid"]))


def cut(client, path, out, rows_per_band=64, ahead=8, **options):
    """Cuts the path's grid in bands on the client's workers and writes them
    to the file named `out` in order, at most `ahead` bands in flight so that
    memory holds a few bands at a time; the report of each band, in order.
    What the bands warned of comes as RuntimeWarnings, each once."""
    path = os.path.abspath(path)
    if options.get("design"):
        options["design"] = os.path.abspath(options["design"])
    nx, ny = layout(path, options)
    reports = []
    notes = []

    def results():
        pending = []
        for j0 in range(0, ny, rows_per_band):
            j1 = min(j0 + rows_per_band, ny)
            pending.append(client.submit(band, path, j0, j1, nx, options))
            if len(pending) >= ahead:
                yield pending.pop(0).result()
        for future in pending:
            yield future.result()

    def parts():
        for part, part_notes in results():
            reports.append(part.report)
            notes.extend(n for n in part_notes if n not in notes)
            yield part

    ts.write_cut(out, parts())
    for note in notes:
        warnings.warn(note, RuntimeWarning)
    return reports


def numbers(text):
    return tuple(float(v) for v in text.split(","))


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("path", help="an APT cutter-location file")
    parser.add_argument("-o", "--output", default="part.csv")
    parser.add_argument("--grid", type=float)
    parser.add_argument("--stock", type=numbers,
                        help="X0,Y0,Z0,X1,Y1,Z1")
    parser.add_argument("--design", help="an STL, PLY or OBJ file")
    parser.add_argument("--tolerance", type=float, default=0.01)
    parser.add_argument("--rows-per-band", type=int, default=64)
    dask_client.add_scheduler_option(parser)
    args = parser.parse_args(argv)
    options = {"grid": args.grid, "stock": args.stock,
               "design": args.design, "tolerance": args.tolerance}
    client = dask_client.connect(args.scheduler)
    with client:
        reports = cut(client, args.path, args.output,
                      rows_per_band=args.rows_per_band, **options)
    nodes = sum(r["nodes"] for r in reports)
    print(f"{args.output}: {nodes} nodes in {len(reports)} bands")


if __name__ == "__main__":
    main()
