/*
 * Turns a side's length into a node count and a rectangle into a half-open block of grid indices,
 * bounding each quotient as a double before it becomes an integer.
 */
#include "math/machined/node_grid.h"

#include <algorithm>
#include <cmath>

namespace machined {
namespace {

constexpr double kMaxCount = 0x1p63;

// [floor(q(lo)), ceil(q(hi))] clamped to [first, end).
void Span(double origin, double spacing, double lo, double hi, std::uint64_t first,
          std::uint64_t end, std::uint64_t& from, std::uint64_t& to)
{
    const double a = std::floor((lo - origin) / spacing), b = std::ceil((hi - origin) / spacing);
    // Negated comparisons send a NaN quotient to the empty range too.
    if (!(b >= static_cast<double>(first)) || !(a < static_cast<double>(end)) || !(a <= b)) {
        from = to = first;
        return;
    }
    from = a <= static_cast<double>(first) ? first : static_cast<std::uint64_t>(a);
    // With origin 0, spacing 1 and [1.2, 2.5], a = 1 and b = 3 give nodes 1 to 3, unless clamped.
    to = b + 1 >= static_cast<double>(end) ? end : static_cast<std::uint64_t>(b) + 1;
}

}  // namespace

std::uint64_t NodesAlong(double a, double b, double spacing)
{
    // In doubles 0.3 / 0.1 falls just below 3; the factor lifts it, giving 4 nodes, not 3.
    const double cells = std::floor((b - a) / spacing * (1 + 1e-9));
    if (!(cells >= 0)) return 1;
    if (cells >= kMaxCount - 1) return static_cast<std::uint64_t>(kMaxCount);
    return static_cast<std::uint64_t>(cells) + 1;
}

NodeBlock NodesWithin(const NodeGrid& grid, const NodeBlock& block, double lo, double hi,
                      double ylo, double yhi)
{
    NodeBlock b;
    Span(grid.x0, grid.spacing, lo, hi, block.i0, block.i1, b.i0, b.i1);
    Span(grid.y0, grid.spacing, ylo, yhi, block.j0, block.j1, b.j0, b.j1);
    // One empty axis clears both, so Width and Height are 0 together.
    if (b.Empty()) return {};
    return b;
}

}  // namespace machined
