#pragma once

// The nodes of a height field over a rectangle: x_i = x0 + i G for i = 0 ... nx - 1, y_j likewise,
// held row by row (constant y, j outer, i inner); and a block of them, the nodes i0 <= i < i1,
// j0 <= j < j1, which a front may compute alone with the same values as the whole grid.

#include <cstdint>

namespace machined {

struct NodeGrid {
    double x0 = 0, y0 = 0, spacing = 1;
    std::uint64_t nx = 0, ny = 0;

    double X(std::uint64_t i) const { return x0 + static_cast<double>(i) * spacing; }
    double Y(std::uint64_t j) const { return y0 + static_cast<double>(j) * spacing; }
};

struct NodeBlock {
    std::uint64_t i0 = 0, i1 = 0, j0 = 0, j1 = 0;

    std::uint64_t Width() const { return i1 - i0; }
    std::uint64_t Height() const { return j1 - j0; }
    bool Empty() const { return i1 <= i0 || j1 <= j0; }
};

// The number of nodes from a to b at the spacing: floor((b - a) / spacing) + 1, the quotient taken
// with a relative allowance of 1e-9, so that a side a whole number of cells long to rounding ends
// on a node. Needs b >= a and spacing > 0, finite. Saturates at 2^63.
std::uint64_t NodesAlong(double a, double b, double spacing);

// The nodes of `block` whose x lies in [lo, hi] and y in [ylo, yhi], and perhaps one more on
// each side (a caller checks each node itself): empty when none can.
NodeBlock NodesWithin(const NodeGrid& grid, const NodeBlock& block, double lo, double hi,
                      double ylo, double yhi);

}  // namespace machined
