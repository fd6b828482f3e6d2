"""The swept surface of a long tool path, in parts of moves on Dask.

The path is cut into parts of consecutive moves; each worker sweeps its
part with torus_silhouette.sweep(path, moves=(start, stop)), which keeps
the whole path's move numbers, and the parts come back in the path's order
into one binary PLY, byte for byte what ``torus-silhouette sweep`` writes.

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
import tempfile
import warnings

import numpy as np

import torus_silhouette as ts

import dask_client

# The layout of the command line's PLY: its header, with the counts 20
# digits wide, and its vertex and face records.
HEADER = (
    "ply\n"
    "format binary_little_endian 1.0\n"
    "comment torus-silhouette sweep\n"
    "element vertex {vertices:020d}\n"
    "property double x\n"
    "property double y\n"
    "property double z\n"
    "property double nx\n"
    "property double ny\n"
    "property double nz\n"
    "property uint32 move\n"
    "property double tau\n"
    "property uint8 part\n"
    "element face {faces:020d}\n"
    "property list uint8 uint32 vertex_indices\n"
    "end_header\n"
)
VERTEX = np.dtype(
    [(name, "<f8") for name in ("x", "y", "z", "nx", "ny", "nz")]
    + [("move", "<u4"), ("tau", "<f8"), ("part", "u1")]
)
FACE = np.dtype([("count", "u1"), ("indices", "<u4", (3,))])


def sweep_part(path, start, stop, options):
    """The swept surface of the moves start to stop - 1 of the path, with
    the notes its sweep warned of (the records read and ignored up to the
    part's end: the last part's are the whole path's)."""
    with warnings.catch_warnings(record=True) as notes:
        warnings.simplefilter("always", RuntimeWarning)
        surface = ts.sweep(path, moves=(start, stop), jobs=1, **options)
    part = surface._asdict()
    part["notes"] = [str(note.message) for note in notes]
    return part


def parts(path, moves_per_part):
    """The (start, stop) ranges of moves that cover the path."""
    count = ts.path_moves(path)
    return [
        (start, min(start + moves_per_part, count))
        for start in range(0, count, moves_per_part)
    ]


def write_ply(surfaces, out):
    """Writes the parts, in order, as one PLY: the vertices as they come,
    the faces held in a scratch file until every vertex is written."""
    out.write(HEADER.format(vertices=0, faces=0).encode())
    vertices = faces = 0
    with tempfile.TemporaryFile() as spool:
        for s in surfaces:
            record = np.empty(len(s["move"]), VERTEX)
            for i, name in enumerate("xyz"):
                record[name] = s["vertices"][:, i]
                record["n" + name] = s["normals"][:, i]
            for name in ("move", "tau", "part"):
                record[name] = s[name]
            out.write(record.tobytes())
            face = np.empty(len(s["faces"]), FACE)
            face["count"] = 3
            face["indices"] = s["faces"] + np.uint32(vertices)
            spool.write(face.tobytes())
            vertices += len(record)
            faces += len(face)
        spool.seek(0)
        while block := spool.read(1 << 20):
            out.write(block)
    out.seek(0)
    out.write(HEADER.format(vertices=vertices, faces=faces).encode())
    return vertices, faces


def sweep(client, path, out, moves_per_part=64, ahead=8, **options):
    """Sweeps the path's parts on the client's workers and writes them to
    out (a seekable binary file) in order, at most `ahead` parts in flight
    so that memory stays bounded however long the path. The whole path's
    notes, as ts.sweep(path) gives them, come as RuntimeWarnings."""
    path = os.path.abspath(path)
    ranges = parts(path, moves_per_part)
    notes = []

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

    def noted(surfaces):
        for s in surfaces:
            notes[:] = s["notes"]
            yield s

    counts = write_ply(noted(results()), out)
    for note in notes:
        warnings.warn(note, RuntimeWarning)
    return counts


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("path", help="an APT cutter-location file")
    parser.add_argument("-o", "--output", default="swept.ply")
    parser.add_argument("--moves-per-part", type=int, default=64)
    parser.add_argument("--sections", type=int, default=360)
    dask_client.add_scheduler_option(parser)
    args = parser.parse_args(argv)
    client = dask_client.connect(args.scheduler)
    with client, open(args.output, "wb") as out:
        vertices, faces = sweep(
            client,
            args.path,
            out,
            moves_per_part=args.moves_per_part,
            sections=args.sections,
        )
    print(f"{args.output}: {vertices} vertices, {faces} triangles")


if __name__ == "__main__":
    main()
