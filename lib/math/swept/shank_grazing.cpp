// The shank's grazing lines: a point P = tip + (R + r) e + h a of normal e grazes when
// e . v(P) = e . (u + h omega x a) = 0, so e is perpendicular to g(h) = u + h omega x a; the
// circle where g vanishes, in closed form.

#include "math/swept/shank_grazing.h"

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "math/swept/curve_points.h"

namespace swept::detail {
namespace {

// A plunge along the axis: every point of the shank grazes. Its two rims, joined.
void WholeShank(const CutterSolid& c, const Sampler& s, const std::vector<GridAngle>& grid,
                std::vector<Piece>& pieces)
{
    Piece p{PieceGroup::WholeShank, true, 0, 360, {}, 0};
    for (double h : {c.r, c.fluteLength})
        for (const GridAngle& g : grid) p.nodes.push_back(s.Shank(h, g.cosA, g.sinA));
    pieces.push_back(std::move(p));
}

// The shank's two lines, the normal -perp(g)/|g| first.
struct BranchOf {
    double sign;
    PieceGroup group;
};
constexpr BranchOf kBranches[] = {{-1.0, PieceGroup::ShankMinus}, {1.0, PieceGroup::ShankPlus}};

}  // namespace

void ShankPieces(const CutterSolid& c, const Instant& in, const Sampler& s,
                 const std::vector<GridAngle>& grid, std::vector<Piece>& pieces)
{
    const auto n = static_cast<std::uint32_t>(grid.size());
    const double low = c.r, high = c.fluteLength;
    if (!(high > low)) return;
    double gx0, gy0, gx1, gy1;
    s.ShankVelocity(low, gx0, gy0);
    s.ShankVelocity(high, gx1, gy1);
    if (std::hypot(gx0, gy0) <= in.zero && std::hypot(gx1, gy1) <= in.zero) {
        WholeShank(c, s, grid, pieces);
        return;
    }
    // A circle that grazes whole: g(h) = u + h k = 0, k = omega x a.
    bool degenerate = false;
    double hStar = 0, kx = 0, ky = 0;
    if (in.turns) {
        kx = in.wy;
        ky = -in.wx;
        const double kk = kx * kx + ky * ky;
        if (kk > 0) {
            hStar = -(in.u.x * kx + in.u.y * ky) / kk;
            double rx, ry;
            s.ShankVelocity(hStar, rx, ry);
            degenerate = hStar > low && hStar < high && std::hypot(rx, ry) <= in.zero;
        }
    }
    for (const BranchOf& branch : kBranches) {
        const double sign = branch.sign;
        auto at = [&](double h, Node& out) {
            double gx, gy;
            s.ShankVelocity(h, gx, gy);
            const double g = std::hypot(gx, gy);
            if (!(g > 0)) return false;
            out = s.Shank(h, -sign * gy / g, sign * gx / g);
            return true;
        };
        std::vector<Node> nodes;
        auto refine = [&](const Node& p, const Node& q, int depth) {
            Refine(at, p, q, depth, s.CosStep(), nodes);
        };
        bool have = false;
        Node last{};
        bool arcDone = !degenerate;
        const double kl = std::hypot(kx, ky);
        for (std::uint32_t j = 0; j < n; ++j) {
            const double h =
                j + 1 == n ? high : low + (high - low) * (static_cast<double>(j) / (n - 1));
            if (!arcDone && h > hStar) {
                // Arriving from below, g points along -k: the normal is sign perp(-k^).
                const double lx = sign * (ky / kl), ly = sign * (-kx / kl);
                const Node start = s.Shank(hStar, lx, ly);
                if (have) refine(last, start, kMaxDepth);
                HalfTurn(lx, ly, s.Step(), false,
                         [&](double ex, double ey) { nodes.push_back(s.Shank(hStar, ex, ey)); });
                last = s.Shank(hStar, -lx, -ly);
                have = true;
                arcDone = true;
            }
            Node node;
            if (!at(h, node)) continue;
            if (have) refine(last, node, kMaxDepth);
            nodes.push_back(node);
            last = node;
            have = true;
        }
        if (nodes.empty()) continue;
        Piece p{branch.group, false, 0, 0, std::move(nodes), 0};
        p.from = Degrees(p.nodes.front().rho, p.nodes.front().zeta);
        p.to = Degrees(p.nodes.back().rho, p.nodes.back().zeta);
        pieces.push_back(std::move(p));
    }
}

}  // namespace swept::detail
