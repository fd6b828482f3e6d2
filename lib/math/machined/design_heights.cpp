#include "math/machined/design_heights.h"

#include <algorithm>
#include <cmath>

namespace machined {
namespace {

// Closed to within this share of the triangle's size.
constexpr double kAllowance = 1e-12;

void Raise(double& height, double z)
{
    if (std::isnan(height) || z > height) height = z;
}

}  // namespace

void RaiseToTriangle(const NodeGrid& grid, const NodeBlock& block, const Triangle& t,
                     double* heights)
{
    const swept::Vec3 &a = t.a, &b = t.b, &c = t.c;
    const double x0 = std::min({a.x, b.x, c.x}), x1 = std::max({a.x, b.x, c.x});
    const double y0 = std::min({a.y, b.y, c.y}), y1 = std::max({a.y, b.y, c.y});
    const double size = std::max(x1 - x0, y1 - y0), slack = kAllowance * size;
    const NodeBlock nodes =
        NodesWithin(grid, block, x0 - slack, x1 + slack, y0 - slack, y1 + slack);
    if (nodes.Empty()) return;
    const std::uint64_t width = block.Width();
    auto at = [&](std::uint64_t i, std::uint64_t j) -> double& {
        return heights[(j - block.j0) * width + (i - block.i0)];
    };
    // Twice the shadow's signed area, and each vertex's weight at (x, y) as the same kind of area
    // over it.
    const double ux = b.x - a.x, uy = b.y - a.y, vx = c.x - a.x, vy = c.y - a.y;
    const double area = ux * vy - uy * vx;
    // A line within the allowance outside takes the plane's height there, kept within the
    // triangle's own heights.
    const double zlo = std::min({a.z, b.z, c.z}), zhi = std::max({a.z, b.z, c.z});
    if (std::fabs(area) > kAllowance * size * size) {
        for (std::uint64_t j = nodes.j0; j < nodes.j1; ++j) {
            const double y = grid.Y(j);
            for (std::uint64_t i = nodes.i0; i < nodes.i1; ++i) {
                const double x = grid.X(i), px = x - a.x, py = y - a.y;
                const double wb = (px * vy - py * vx) / area, wc = (ux * py - uy * px) / area;
                const double wa = 1 - wb - wc;
                if (wa < -kAllowance || wb < -kAllowance || wc < -kAllowance) continue;
                Raise(at(i, j), std::clamp(a.z + wb * (b.z - a.z) + wc * (c.z - a.z), zlo, zhi));
            }
        }
        return;
    }
    // Seen edge-on: the line meets the triangle where it crosses the shadow of an edge, or stands
    // on the shadow of an upright edge, at the top of what it meets.
    const swept::Vec3* ends[3][2] = {{&a, &b}, {&b, &c}, {&c, &a}};
    for (std::uint64_t j = nodes.j0; j < nodes.j1; ++j) {
        const double y = grid.Y(j);
        for (std::uint64_t i = nodes.i0; i < nodes.i1; ++i) {
            const double x = grid.X(i);
            for (const auto& e : ends) {
                const swept::Vec3 &p = *e[0], &q = *e[1];
                const double dx = q.x - p.x, dy = q.y - p.y, L = std::hypot(dx, dy);
                const double px = x - p.x, py = y - p.y;
                if (!(L > slack)) {
                    if (std::hypot(px, py) <= slack) Raise(at(i, j), std::max(p.z, q.z));
                    continue;
                }
                if (std::fabs(px * dy - py * dx) / L > slack) continue;
                const double s = (px * dx + py * dy) / (L * L);
                if (s < -kAllowance || s > 1 + kAllowance) continue;
                // lerp stays between the ends' heights, where p.z + s·(q.z − p.z) can
                // cancel to a height neither end has.
                Raise(at(i, j), std::lerp(p.z, q.z, std::clamp(s, 0.0, 1.0)));
            }
        }
    }
}

}  // namespace machined
