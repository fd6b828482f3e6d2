#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <stdexcept>
#include <vector>

namespace polynomial {

// The largest degree RealRoots takes.
inline constexpr std::size_t kMaxDegree = 8;

// Real roots with their multiplicity, ascending, held without touching the heap.
struct RootList {
    std::array<double, kMaxDegree> x;  // only the first count are set and read
    std::size_t count = 0;

    const double* begin() const { return x.data(); }
    const double* end() const { return x.data() + count; }
};

// Every real root, with its multiplicity (a double root comes twice), of the polynomial whose
// coefficients are given highest power first, in ascending order. Leading zeros lower the degree.
// Each simple root is found to within a few ulps of the exact root of the given doubles: roots are
// bracketed between the critical points (the derivative's own roots, found the same way) and
// polished by Newton's method on a compensated Horner evaluation, which evaluates as if in twice
// the precision. A critical point where the polynomial is zero within that evaluation's error is a
// multiple root. A quartic goes first a faster way (a closed-form start, one or two Newton steps
// on compensated values, and a proof of the count), and the way above where the proof fails.
// Groups of roots too far apart in size for one scale are found from their own parts of the
// polynomial; a root beyond the largest double comes as an infinity of its sign, its rounding.
// Throws std::invalid_argument when a coefficient is not finite, when all are zero, or when the
// degree is above kMaxDegree.
RootList RealRoots(std::span<const double> coefficients);

// The same, for callers that want a vector.
std::vector<double> RealRootVector(std::span<const double> coefficients);

// The polynomial's real roots as above, and the points where its derivative vanishes, which
// callers that polish roots of a related function use to find what squaring hid. The way above
// alone, on one scale for all roots: of two groups more than 2^1000 or so apart in size, the
// smaller come as 0.
struct RootsAndCriticalPoints {
    RootList roots;
    RootList critical;  // distinct, ascending
};
RootsAndCriticalPoints RealRootsWithCriticalPoints(std::span<const double> coefficients);

namespace detail {
// RealRoots without its fast way for quartics: the general isolation alone, which tests hold the
// fast way's counts against.
RootList RealRootsByIsolation(std::span<const double> coefficients);
}  // namespace detail

}  // namespace polynomial
