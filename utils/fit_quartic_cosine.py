#!/usr/bin/env python3
"""Fits the cosine that starts the quartics' fast way; prints its constants.

The resolvent cubic's largest root is 2 m cos(acos(x) / 3). As a function of
h = sqrt(1 + x) on [0, sqrt 2] that cosine is smooth, and a polynomial of
degree 6 in h stands in for acos and cos there: the Halley step after it makes
the start exact enough. This script makes that polynomial, a least-squares fit
at Chebyshev points of [0, sqrt 2] in double precision, with the cosine formed
without cancellation (acos(h^2 - 1) = 2 atan2(sqrt(2 - h^2), h): h^2 - 1 loses
the digits acos needs near -1). It prints the coefficients, lowest power
first, as the C++ constants of lib/math/polynomial/fast_quartic.cpp, and the
fit's largest error on a fine grid.

    python3 utils/fit_quartic_cosine.py [--points N]
"""
import argparse

import numpy as np

DEGREE = 6


def cosine(h):
    """cos(acos(h^2 - 1) / 3), to an ulp or two on [0, sqrt 2]."""
    return np.cos(2 * np.arctan2(np.sqrt(np.maximum(2 - h * h, 0)), h) / 3)


def fit(points):
    """Coefficients, lowest power first, of the fit at Chebyshev points."""
    k = np.arange(points)
    h = np.sqrt(2) / 2 * (1 + np.cos((2 * k + 1) * np.pi / (2 * points)))
    series = np.polynomial.Chebyshev.fit(h, cosine(h), DEGREE,
                                         domain=[0, np.sqrt(2)])
    return series.convert(kind=np.polynomial.Polynomial).coef


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--points", type=int, default=64,
                        help="how many Chebyshev points (default 64)")
    args = parser.parse_args()
    coefficients = fit(args.points)
    grid = np.linspace(0, np.sqrt(2), 200001)
    fitted = np.polynomial.polynomial.polyval(grid, coefficients)
    error = np.max(np.abs(fitted - cosine(grid)))
    names = ", ".join(f"f{i} = {c!r}" for i, c in enumerate(coefficients))
    print(f"constexpr double {names};")
    print(f"// largest error on [0, sqrt 2]: {error:.2g}")


if __name__ == "__main__":
    main()
