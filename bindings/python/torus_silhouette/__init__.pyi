"""Type stub for torus_silhouette: the signatures of the compiled core."""

import os
from typing import Any, Iterable, Literal, NamedTuple, Sequence

import numpy as np
import numpy.typing as npt

__version__: str

_Theta = npt.ArrayLike
_Vector = Sequence[float]


class Angles(NamedTuple):
    """Every angle for a height."""

    degrees: npt.NDArray[np.float64]
    radians: npt.NDArray[np.float64]
    tangent: npt.NDArray[np.bool_]
    every_angle: bool


def silhouette_points(
    theta_deg: _Theta,
    *,
    major_radius: float | None = None,
    minor_radius: float | None = None,
    diameter: float | None = None,
    corner_radius: float | None = None,
    vector: _Vector = (100.0789, 0, 1),
) -> tuple[npt.NDArray[np.float32], npt.NDArray[np.float32]]:
    """The silhouette point and its opposite, shape theta_deg.shape + (3,)."""


def silhouette_height(
    theta_deg: _Theta,
    *,
    major_radius: float | None = None,
    minor_radius: float | None = None,
    diameter: float | None = None,
    corner_radius: float | None = None,
    vector: _Vector = (100.0789, 0, 1),
) -> npt.NDArray[np.float64]:
    """The silhouette height, NaN where it cannot be formed."""


def curve(
    from_deg: float = 0,
    to_deg: float = 360,
    step_deg: float = 1,
    *,
    major_radius: float | None = None,
    minor_radius: float | None = None,
    diameter: float | None = None,
    corner_radius: float | None = None,
    vector: _Vector = (100.0789, 0, 1),
) -> dict[str, npt.NDArray[Any]]:
    """The curve's columns, keyed by the CSV's column names."""


def angles(
    height: float,
    *,
    major_radius: float | None = None,
    minor_radius: float | None = None,
    diameter: float | None = None,
    corner_radius: float | None = None,
    vector: _Vector = (100.0789, 0, 1),
) -> Angles:
    """Every section angle at which Y equals the height."""


class SweptSurface(NamedTuple):
    """The surface a cutter sweeps along a path."""

    vertices: npt.NDArray[np.float64]
    normals: npt.NDArray[np.float64]
    move: npt.NDArray[np.uint32]
    tau: npt.NDArray[np.float64]
    part: npt.NDArray[np.uint8]
    faces: npt.NDArray[np.uint32]


def sweep(
    path: str | os.PathLike[str] | npt.ArrayLike,
    *,
    major_radius: float | None = None,
    minor_radius: float | None = None,
    diameter: float | None = None,
    corner_radius: float | None = None,
    flute_length: float | None = None,
    sections: int = 360,
    steps: int | None = None,
    rapids: bool = False,
    input: Literal["apt", "csv"] | None = None,
    jobs: int | None = None,
    moves: tuple[int, int] | None = None,
) -> SweptSurface:
    """The swept surface of a CL file, a CSV of poses or an (n, 6) array.

    Warns RuntimeWarning "read and ignored: ..." for a file's records that
    were read and ignored.
    """


def write_mesh(
    path: str | os.PathLike[str],
    surfaces: SweptSurface | Iterable[SweptSurface],
    *,
    format: Literal["ply", "stl", "obj", "csv"] | None = None,
) -> None:
    """Writes a swept surface, or its parts in order, as the command line's
    file (the format by default from the name's extension)."""


def path_moves(
    path: str | os.PathLike[str] | npt.ArrayLike,
    *,
    input: Literal["apt", "csv"] | None = None,
) -> int:
    """The number of moves in a path, rapid ones included."""


class Cut(NamedTuple):
    """The part a path machines out of the stock, over a tile of the grid."""

    x: npt.NDArray[np.float64]
    y: npt.NDArray[np.float64]
    z: npt.NDArray[np.float64]
    design: npt.NDArray[np.float64] | None
    deviation: npt.NDArray[np.float64] | None
    report: dict[str, Any]


def cut(
    path: str | os.PathLike[str],
    grid: float | None = None,
    *,
    stock: tuple[float, float, float, float, float, float] | None = None,
    design: str | os.PathLike[str] | None = None,
    tolerance: float = 0.01,
    rapids: bool = False,
    tile: tuple[int, int, int, int] | None = None,
    jobs: int | None = None,
    major_radius: float | None = None,
    minor_radius: float | None = None,
    diameter: float | None = None,
    corner_radius: float | None = None,
    flute_length: float | None = None,
    input: Literal["apt", "csv"] | None = None,
) -> Cut:
    """The exact heights a path leaves at the grid's nodes, with the design's
    deviation and the command line's report.

    Warns RuntimeWarning for the records read and ignored, each rapid move
    that runs into material, and a gouge deeper than the tolerance.
    """


def write_cut(
    path: str | os.PathLike[str],
    cuts: Cut | Iterable[Cut],
) -> None:
    """Writes a cut, or its bands of rows in order, as the command line's
    CSV."""


def real_roots(coefficients: npt.ArrayLike) -> npt.NDArray[np.float64]:
    """The real roots with multiplicity, ascending; highest power first."""


class Calculator:
    """One session of the calculator's fields and buttons."""

    def __init__(self, decimal_separator: str = ".") -> None: ...

    def set(self, field: str, text: str) -> None:
        """Types text into a field."""

    def press(self, button: str) -> list[dict[str, str]]:
        """Presses a button; returns the events of that press."""

    def text(self, field: str) -> str:
        """A field's text."""

    @property
    def fields(self) -> dict[str, str]:
        """All fourteen fields, name to text."""

    @property
    def decimal_separator(self) -> str: ...


def run(
    steps: Sequence[dict[str, Any]], decimal_separator: str = "."
) -> dict[str, Any]:
    """One scenario; the headless driver's document."""


def run_many(
    scenarios: Iterable[Sequence[dict[str, Any]]],
    decimal_separator: str = ".",
    jobs: int | None = None,
) -> list[dict[str, Any]]:
    """Many scenarios through the batch engine, in order."""


class Scallop(NamedTuple):
    """The scallop between neighbouring passes."""

    height: Any
    stepover: Any
    cusp_across: Any
    cusp_up: Any


class Profile(NamedTuple):
    """The machined profile of one pass."""

    across: npt.NDArray[np.float64]
    up: npt.NDArray[np.float64]


def scallop(
    stepover: npt.ArrayLike,
    *,
    lead: float = 0,
    tilt: float = 0,
    surface_radius: float | None = None,
    pattern: Literal["one-way", "zigzag"] = "one-way",
    flute_length: float | None = None,
    major_radius: float | None = None,
    minor_radius: float | None = None,
    diameter: float | None = None,
    corner_radius: float | None = None,
) -> Scallop:
    """The exact scallop between passes a stepover apart."""


def stepover(
    height: npt.ArrayLike,
    *,
    lead: float = 0,
    tilt: float = 0,
    surface_radius: float | None = None,
    pattern: Literal["one-way", "zigzag"] = "one-way",
    flute_length: float | None = None,
    major_radius: float | None = None,
    minor_radius: float | None = None,
    diameter: float | None = None,
    corner_radius: float | None = None,
) -> Scallop:
    """The largest stepover whose scallop does not exceed the height."""


def profile(
    *,
    lead: float = 0,
    tilt: float = 0,
    flute_length: float | None = None,
    major_radius: float | None = None,
    minor_radius: float | None = None,
    diameter: float | None = None,
    corner_radius: float | None = None,
) -> Profile:
    """The machined profile of one pass, across and up."""
