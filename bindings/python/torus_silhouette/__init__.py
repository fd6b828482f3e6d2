"""Geometry of a toroidal milling cutter, on the calculator's own C++ core.

The torus of major radius R and minor radius r moves along a feed direction
V = (X, Y, Z). At each section angle theta its silhouette point is
C - r n/|n|, where the section's centre C and normal n follow from V.

Geometry, vectorised over NumPy arrays of angles in degrees:

* ``silhouette_points(theta_deg)``: the silhouette point and its opposite.
* ``silhouette_height(theta_deg)``: the silhouette height.
* ``curve(from_deg, to_deg, step_deg)``: the whole curve, column by column.

The inverse problem and the polynomials behind it:

* ``angles(height)``: every section angle at which the silhouette point's Y
  coordinate equals the height, for the whole vector V.
* ``real_roots(coefficients)``: every real root of a polynomial of degree
  up to 8.

The surface a cutter sweeps along a five-axis tool path:

* ``sweep(path)``: from an APT cutter-location file, a CSV of poses or an
  (n, 6) array of them, the grazing points, normals, moves, instants, parts
  and triangles as a ``SweptSurface`` of arrays; ``moves=(start, stop)``
  sweeps a part of the path, with the whole path's move numbers; the records
  read and ignored come as the command line's note, in a RuntimeWarning.
* ``path_moves(path)``: how many moves a path has.
* ``write_mesh(path, surfaces)``: a swept surface, or its parts in order,
  as the command line's PLY, STL, OBJ or CSV file.

The part a path machines out of a box of stock, exactly at every node of a
grid:

* ``cut(path, grid)``: the heights, and with ``design=`` a design
  surface's heights and the deviation from it, as a ``Cut`` of arrays with
  the command line's report; ``tile=(i0, i1, j0, j1)`` computes a block of
  the grid alone, with the same values.
* ``write_cut(path, cuts)``: a cut, or its bands of rows in order, as the
  command line's CSV.

The mark a bull-nose or flat end cutter leaves, cutting up to its flute
length, at any lead and tilt, on a flat surface or a cylinder along the feed,
one way or zig-zag:

* ``scallop(stepover)``: the exact scallop between neighbouring passes, as a
  ``Scallop(height, stepover, cusp_across, cusp_up)``, vectorised over an
  array of stepovers (zig-zag's higher cusp; NaN, with one RuntimeWarning,
  where the passes never meet or the cutter gouges).
* ``stepover(height)``: the largest stepover whose scallop does not exceed
  the height, likewise.
* ``profile()``: the machined profile of one pass, as a ``Profile`` of its
  ``across`` and ``up`` arrays.

The calculator's fields and buttons, as the headless driver runs them:

* ``Calculator``: one session, a press at a time.
* ``run(steps)`` and ``run_many(scenarios, jobs=None)``: scenarios in the
  batch line's form.

The geometric calls take the cutter as ``major_radius`` and
``minor_radius`` (default 4 and 4) or as ``diameter`` and ``corner_radius``
(R = D/2 - r), never both, and ``vector`` (default (100.0789, 0, 1)). A
diameter and corner radius that no tool has (either not above 0, or the
corner radius above half the diameter) and a vector (0, 0, 0) are refused;
the two radii take any numbers. Bad input raises ValueError or TypeError
with the command line's message, the keyword named in it ("step_deg must be
above 0"). The heavy calls release
the GIL, so threads run them side by side.

Example::

    import numpy as np
    import torus_silhouette as ts

    theta = np.linspace(0, 360, 3601)
    points, opposite = ts.silhouette_points(
        theta, diameter=20, corner_radius=2, vector=(1, 0, 0.2))
    print(ts.angles(4.876).degrees)
"""

from torus_silhouette._core import (
    Angles,
    Calculator,
    Cut,
    Profile,
    Scallop,
    SweptSurface,
    __version__,
    angles,
    curve,
    cut,
    path_moves,
    profile,
    real_roots,
    run,
    run_many,
    scallop,
    silhouette_height,
    silhouette_points,
    stepover,
    sweep,
    write_cut,
    write_mesh,
)

__all__ = [
    "Angles",
    "Calculator",
    "Cut",
    "Profile",
    "Scallop",
    "SweptSurface",
    "__version__",
    "angles",
    "curve",
    "cut",
    "path_moves",
    "profile",
    "real_roots",
    "run",
    "run_many",
    "scallop",
    "silhouette_height",
    "silhouette_points",
    "stepover",
    "sweep",
    "write_cut",
    "write_mesh",
]
