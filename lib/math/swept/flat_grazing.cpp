// The flat end's grazing line, in closed form: on the disc of normal -a, a . v = c0 + x . m with
// m = a x omega in (e1, e2), so its zero set is a line, cut to the disc as a chord.

#include "math/swept/flat_grazing.h"

#include <cmath>
#include <utility>

namespace swept::detail {

void FlatPieces(const CutterSolid& c, const Instant& in, const Sampler& s, std::uint32_t sections,
                std::vector<Piece>& pieces)
{
    const std::uint32_t n = sections;
    const double c0 = in.u.z, mx = -in.wy, my = in.wx;
    const double mn = std::hypot(mx, my);
    double x0, y0, dx, dy, half;
    if (mn * c.R > in.zero) {
        const double dist = -c0 / mn;  // along m^
        if (std::fabs(dist) > c.R) return;
        x0 = dist * mx / mn;
        y0 = dist * my / mn;
        dx = -my / mn;
        dy = mx / mn;
        half = std::sqrt((c.R - dist) * (c.R + dist));
    } else if (std::fabs(c0) <= in.zero) {
        const double un = std::hypot(in.u.x, in.u.y);
        if (!(un > 0)) return;
        x0 = 0;
        y0 = 0;
        dx = -in.u.y / un;
        dy = in.u.x / un;
        half = c.R;
    } else {
        return;
    }
    Piece p{PieceGroup::FlatEnd, false, 0, 0, {}, 0};
    for (std::uint32_t j = 0; j < n; ++j) {
        const double t = -half + 2 * half * (static_cast<double>(j) / (n - 1));
        const double tt = j + 1 == n ? half : t;
        p.nodes.push_back(s.Flat(tt, x0 + tt * dx, y0 + tt * dy));
        if (half == 0) break;
    }
    pieces.push_back(std::move(p));
}

}  // namespace swept::detail
