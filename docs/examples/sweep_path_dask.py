"""The swept surface of a long tool path, in parts of moves on Dask.

The path is cut into parts of consecutive moves; each worker sweeps its
part with torus_silhouette.sweep(path, moves=(start, stop)), which keeps
the whole path's move numbers, and the parts come back in the path's order
into one file through torus_silhouette.write_mesh, byte for byte what
``torus-silhouette sweep`` writes (a binary PLY, or the STL, OBJ or CSV
that the name's extension names).

On this machine, a local cluster of two worker processes::

    PYTHONPATH=build/default/python python3 docs/examples/sweep_path_dask.py \\
        docs/examples/five_axis.cl -o swept.ply

On an existing cluster, whose workers have torus_silhouette installed and
read the path at the same name (a shared file system)::

    python3 docs/examples/sweep_path_dask.py path.cl -o swept.ply \\
        --scheduler tcp://scheduler:8786
"""

import argparse
import os
import warnings

import torus_silhouette as ts

import dask_client


def sweep_part(path, start, stop, options):
    """The swept surface of the moves start to stop - 1 of the path, with
    the notes its sweep warned of (the records read and ignored up to the
    part's end: the last part's are the whole path's)."""
    with warnings.catch_warnings(record=True) as notes:
        warnings.simplefilter("always", RuntimeWarning)
        surface = ts.sweep(path, moves=(start, stop), jobs=1, **options)
    return surface, [str(note.message) for note in notes]


def parts(path, moves_per_part):
    """The (start, stop) ranges of moves that cover the path."""
    count = ts.path_moves(path)
    return [
        (start, min(start + moves_per_part, count))
        for start in range(0, count, moves_per_part)
    ]


def sweep(client, path, out, moves_per_part=64, ahead=8, **options):
    """Sweeps the path's parts on the client's workers and writes them to
    the file named `out` in order, at most `ahead` parts in flight so that
    memory stays bounded however long the path; the counts of vertices and
    triangles. The whole path's notes, as ts.sweep(path) gives them, come
    as RuntimeWarnings."""
    path = os.path.abspath(path)
    ranges = parts(path, moves_per_part)
    notes = []
    counts = [0, 0]

    def results():
        pending = []
        for start, stop in ranges:
            pending.append(
                client.submit(sweep_part, path, start, stop, options)
            )
            if len(pending) >= ahead:
                yield pending.pop(0).result()
        for future in pending:
            yield future.result()

    def counted(results):
        for surface, part_notes in results:
            notes[:] = part_notes
            counts[0] += len(surface.move)
            counts[1] += len(surface.faces)
            yield surface

    ts.write_mesh(out, counted(results()))
    for note in notes:
        warnings.warn(note, RuntimeWarning)
    return tuple(counts)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("path", help="an APT cutter-location file")
    parser.add_argument("-o", "--output", default="swept.ply")
    parser.add_argument("--moves-per-part", type=int, default=64)
    parser.add_argument("--sections", type=int, default=360)
    dask_client.add_scheduler_option(parser)
    args = parser.parse_args(argv)
    client = dask_client.connect(args.scheduler)
    with client:
        vertices, faces = sweep(
            client,
            args.path,
            args.output,
            moves_per_part=args.moves_per_part,
            sections=args.sections,
        )
    print(f"{args.output}: {vertices} vertices, {faces} triangles")


if __name__ == "__main__":
    main()
