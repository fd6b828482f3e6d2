"""Every angle for a height, swept over tools x feeds x heights on Dask.

On this machine, a local cluster of two worker processes::

    PYTHONPATH=build/default/python python3 docs/examples/sweep_dask.py

On an existing cluster, whose workers have torus_silhouette installed::

    python3 docs/examples/sweep_dask.py --scheduler tcp://scheduler:8786
"""

import argparse
import itertools

import torus_silhouette as ts

import dask_client

# A small tool catalogue: bull-nose cutters by diameter and corner radius,
# and one torus by its two radii.
TOOLS = {
    "D10 R1": {"diameter": 10, "corner_radius": 1},
    "D20 R2.5": {"diameter": 20, "corner_radius": 2.5},
    "D16 R4": {"diameter": 16, "corner_radius": 4},
    "R4 r4": {"major_radius": 4, "minor_radius": 4},
}
FEEDS = [(100.0789, 0, 1), (1, 0, 0.2), (1, 0.3, 0.25), (0, 1, 1)]
HEIGHTS = [0.5, 2.0, 4.0, 6.5]


def crossings(tool, feed, height):
    """Every section angle at which the tool's silhouette is at `height`."""
    result = ts.angles(height, vector=feed, **TOOLS[tool])
    return {
        "tool": tool,
        "feed": feed,
        "height": height,
        "degrees": result.degrees.tolist(),
        "every_angle": result.every_angle,
    }


def sweep(client):
    """Runs every (tool, feed, height) on the client's workers, in order."""
    cases = list(itertools.product(TOOLS, FEEDS, HEIGHTS))
    futures = client.map(crossings, *zip(*cases), pure=False)
    return client.gather(futures)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    dask_client.add_scheduler_option(parser)
    args = parser.parse_args(argv)
    client = dask_client.connect(args.scheduler)
    with client:
        for row in sweep(client):
            angles = ", ".join(f"{d:.4f}" for d in row["degrees"])
            if row["every_angle"]:
                angles = "every angle"
            print(
                f"{row['tool']:9} V={row['feed']!s:18} y={row['height']:<4} "
                f"{angles or 'none'}"
            )


if __name__ == "__main__":
    main()
