#pragma once

/// @file
/// @brief The real roots of a polynomial of degree up to 8.

#include <vector>

#include <torus_silhouette/export.hpp>

namespace torus_silhouette {

/// The real roots, with their multiplicity (a double root comes twice) and ascending, of the
/// polynomial of degree up to 8 whose coefficients are given highest power first. Each simple
/// root is within a few ulps of the exact root of the given doubles; a root beyond the largest
/// double comes as an infinity of its sign. Throws Error for no coefficients, all zero, a degree
/// above 8 or a coefficient that is not finite.
TORUS_SILHOUETTE_API std::vector<double> RealRoots(const std::vector<double>& coefficients);

}  // namespace torus_silhouette
