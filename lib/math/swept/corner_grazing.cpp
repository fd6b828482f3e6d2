// The corner's grazing curves: for each section angle, the points C -/+ r n/|n| (n = w x t);
// the wholly grazing sections (|n| = 0) in closed form; the branch's ends on the quarter's rims
// in closed form, else by bisection.
//
// Why each section's grazing points are C -/+ r n/|n| with n = w x t, w = v(C): a point of the
// section circle is P = C + r d, d a unit vector in the section's plane (perpendicular to its
// tangent t), and the cutter's outward normal at P is d. Its velocity is
// v(P) = v(C) + omega x (r d), and d . (omega x d) = 0, so d . v(P) = d . w: P grazes exactly
// when d is perpendicular to w. The unit vectors perpendicular to both t and w are -/+ n/|n|.
// When w is parallel to t (|n| = 0) every d qualifies: the whole section grazes.

#include "math/swept/corner_grazing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "math/swept/curve_points.h"
#include "math/swept/motion.h"

namespace swept::detail {
namespace {

// A normal within this of the corner's quarter counts as on it (its ends are shared with the
// flat end and the shank, where rounding puts points on either side).
constexpr double kQuarterSlack = 1e-12;

// A wholly grazing section of the corner: where a branch arrives (its normal from the left, in
// its plane) and leaves (from the right, the opposite normal).
struct Degenerate {
    double t;             // the angle in degrees
    double cosA, sinA;    // the section's angle
    double leftX, leftY;  // the branch s = +1's normal on arrival; s = -1 arrives opposite
};

// The corner's wholly grazing sections at the instant: q(theta) = (w . e, w . a) = 0, with
// w . e = e . g and w . a = c0 + e . h.
std::vector<Degenerate> CornerDegenerate(const CutterSolid& c, const Instant& in)
{
    const double gx = in.u.x + c.r * in.wy, gy = in.u.y - c.r * in.wx;
    const double c0 = in.u.z, hx = -c.R * in.wy, hy = c.R * in.wx;
    const double g = std::hypot(gx, gy), h = std::hypot(hx, hy);
    std::vector<std::pair<double, double>> at;  // (cos, sin) of each
    if (g > in.zero) {
        for (double sign : {1.0, -1.0}) {
            const double ca = -sign * gy / g, sa = sign * gx / g;
            if (std::fabs(c0 + (ca * hx + sa * hy)) <= in.zero) at.emplace_back(ca, sa);
        }
    } else if (h > in.zero) {
        // e . h = -c0: e = -c0/|h| h^ +/- sqrt(1 - (c0/|h|)^2) perp(h^)
        const double k = -c0 / h;
        if (std::fabs(k) <= 1) {
            const double root = std::sqrt((1 - k) * (1 + k));
            const double bx = hx / h, by = hy / h;
            at.emplace_back(k * bx - root * by, k * by + root * bx);
            if (root > 0) at.emplace_back(k * bx + root * by, k * by - root * bx);
        }
    }
    std::vector<Degenerate> out;
    for (const auto& [ca, sa] : at) {
        // q'(theta) = (t . g, t . h), t = (-sin, cos); the branch's n is proportional to
        // (-q_a, q_e) = (theta - theta*) (-q'_a, q'_e) beside it.
        const double dqe = -sa * gx + ca * gy, dqa = -sa * hx + ca * hy;
        const double L = std::hypot(dqe, dqa);
        if (!(L > in.zero)) continue;  // a double zero: the branch touches and turns back
        out.push_back({Degrees(ca, sa), ca, sa, dqa / L, -dqe / L});
    }
    std::sort(out.begin(), out.end(),
              [](const Degenerate& a, const Degenerate& b) { return a.t < b.t; });
    return out;
}

bool InQuarter(const Node& n) { return n.rho >= -kQuarterSlack && n.zeta <= kQuarterSlack; }

class CornerBranch {
public:
    CornerBranch(const Sampler& s, double sign) : s_(s), sign_(sign) {}

    bool Regular(double theta, Node& out) const
    {
        const double a = theta * kDegToRad;
        const double ca = std::cos(a), sa = std::sin(a);
        const SectionNormal n = s_.Normal(ca, sa);
        if (!(n.L > 0)) return false;
        out = s_.Corner(theta, ca, sa, n, sign_);
        return true;
    }

    // Points between p and q, in order, until neighbours are at most a step apart around the
    // section.
    void Refine(const Node& p, const Node& q, int depth, std::vector<Node>& out) const
    {
        const auto at = [this](double theta, Node& node) { return Regular(theta, node); };
        detail::Refine(at, p, q, depth, s_.CosStep(), out);
    }

    // The last point on the quarter between p (on it) and q (off it): where the branch meets
    // the rim it leaves by, in closed form, else by bisection.
    Node Crossing(const Node& inside, const Node& outside) const
    {
        const double lo = std::min(inside.t, outside.t), hi = std::max(inside.t, outside.t);
        for (bool bottom : {true, false}) {
            double alpha, beta, gamma;
            s_.RimCondition(bottom, alpha, beta, gamma);
            const double rho = std::hypot(beta, gamma);
            if (!(rho > 0) || std::fabs(alpha) > rho) continue;
            const double phase = std::atan2(gamma, beta) / kDegToRad;
            const double spread = std::acos(-alpha / rho) / kDegToRad;
            for (double root : {phase - spread, phase + spread}) {
                root += 360 * std::ceil((lo - root) / 360);
                if (root > hi) continue;
                Node m;
                if (Regular(root, m) && InQuarter(m)) return m;
            }
        }
        double in = inside.t, out = outside.t;
        Node best = inside;
        for (int i = 0; i < kMaxDepth; ++i) {
            const double mid = in + (out - in) / 2;
            if (mid == in || mid == out) break;
            Node m;
            if (!Regular(mid, m)) break;
            if (InQuarter(m)) {
                in = mid;
                best = m;
            } else {
                out = mid;
            }
        }
        return best;
    }

private:
    const Sampler& s_;
    double sign_;
};

// The runs of the branch's closed loop that lie on the cutter's corner, each ending where
// the loop leaves it.
void CutToQuarter(const CornerBranch& branch, const std::vector<Node>& loop, PieceGroup group,
                  std::vector<Piece>& pieces)
{
    if (loop.empty()) return;
    const std::size_t count = loop.size();
    std::vector<Node> all;
    std::vector<char> in;
    for (std::size_t i = 0; i < count; ++i) {
        const Node& p = loop[i];
        all.push_back(p);
        in.push_back(InQuarter(p));
        Node q = loop[(i + 1) % count];
        if (i + 1 == count) q.t += 360;
        if (InQuarter(p) == InQuarter(q) || p.t == q.t) continue;
        const Node x = InQuarter(p) ? branch.Crossing(p, q) : branch.Crossing(q, p);
        all.push_back(x);
        in.push_back(1);
    }
    const std::size_t n = all.size();
    std::size_t start = n;
    for (std::size_t i = 0; i < n; ++i)
        if (!in[i]) {
            start = i;
            break;
        }
    auto finish = [&](Piece& p) {
        p.from = std::fmod(p.nodes.front().t, 360.0);
        p.to = std::fmod(p.nodes.back().t, 360.0);
        pieces.push_back(std::move(p));
    };
    if (start == n) {
        Piece p{group, true, 0, 360, std::move(all), 0};
        p.from = 0;
        p.to = 360;
        pieces.push_back(std::move(p));
        return;
    }
    Piece run{group, false, 0, 0, {}, 0};
    for (std::size_t k = 1; k <= n; ++k) {
        const std::size_t i = (start + k) % n;
        if (in[i]) {
            run.nodes.push_back(all[i]);
        } else if (!run.nodes.empty()) {
            finish(run);
            run = Piece{group, false, 0, 0, {}, 0};
        }
    }
    if (!run.nodes.empty()) finish(run);
}

// The corner's two branches, s = -1 first.
struct BranchOf {
    double sign;
    PieceGroup group;
};
constexpr BranchOf kBranches[] = {{-1.0, PieceGroup::CornerMinus}, {1.0, PieceGroup::CornerPlus}};

}  // namespace

void CornerPieces(const CutterSolid& c, const Instant& in, const Sampler& s,
                  const std::vector<GridAngle>& angles, std::vector<Piece>& pieces)
{
    const auto n = static_cast<std::uint32_t>(angles.size());
    const std::vector<Degenerate> degenerate = CornerDegenerate(c, in);
    std::vector<SectionNormal> normals(n);
    for (std::uint32_t j = 0; j < n; ++j) normals[j] = s.Normal(angles[j].cosA, angles[j].sinA);
    for (const auto& [sign, group] : kBranches) {
        const CornerBranch branch(s, sign);
        // The events around the circle in order: the grid's sections, and the wholly
        // grazing ones. A grid section that falls on a wholly grazing one goes on the side
        // whose normal it has.
        struct Event {
            double key;
            int order;  // -1 before an arc at the same key, 0 the arc, 1 after
            int grid;   // the grid index, or -1 - the index of the arc
        };
        std::vector<Event> events;
        for (std::uint32_t j = 0; j < n; ++j)
            if (normals[j].L > 0) events.push_back({angles[j].theta, 0, static_cast<int>(j)});
        for (std::size_t d = 0; d < degenerate.size(); ++d) {
            const Degenerate& D = degenerate[d];
            events.push_back({D.t, 0, -1 - static_cast<int>(d)});
            for (Event& e : events) {
                if (e.grid < 0) continue;
                double gap = std::fabs(e.key - D.t);
                gap = std::min(gap, 360 - gap);
                if (gap > 1e-9) continue;
                const Node g = s.Corner(angles[e.grid].theta, angles[e.grid].cosA,
                                        angles[e.grid].sinA, normals[e.grid], sign);
                const double lx = sign * D.leftX, ly = sign * D.leftY;
                const double toLeft = g.rho * lx + g.zeta * ly;
                e.key = D.t;
                e.order = toLeft >= 0 ? -1 : 1;
            }
        }
        // The grid's own events come in order; only the wholly grazing ones need placing.
        if (!degenerate.empty())
            std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
                return a.key != b.key ? a.key < b.key : a.order < b.order;
            });
        std::vector<Node> nodes;
        bool have = false;
        Node last{};
        auto extend = [&](const Node& next) {
            if (have) branch.Refine(last, next, kMaxDepth, nodes);
        };
        for (const Event& e : events) {
            if (e.grid >= 0) {
                const GridAngle& g = angles[e.grid];
                // A grid section placed beside a wholly grazing one just short of 360
                // degrees keeps its place in the walk's order.
                const double t = e.key - g.theta > 180 ? g.theta + 360 : g.theta;
                Node node = s.Corner(t, g.cosA, g.sinA, normals[e.grid], sign);
                extend(node);
                nodes.push_back(node);
                last = node;
                have = true;
            } else {
                // The branch reaches the whole section with the normal (lx, ly) and leaves
                // it with the opposite one; between, the half of the section it turns through.
                const Degenerate& D = degenerate[-1 - e.grid];
                const double lx = sign * D.leftX, ly = sign * D.leftY;
                const Node start = s.CornerArc(D.t, D.cosA, D.sinA, lx, ly);
                const Node end = s.CornerArc(D.t, D.cosA, D.sinA, -lx, -ly);
                extend(start);
                if (!InQuarter(start)) nodes.push_back(start);
                HalfTurn(lx, ly, s.Step(), true, [&](double rho, double zeta) {
                    nodes.push_back(s.CornerArc(D.t, D.cosA, D.sinA, rho, zeta));
                });
                if (!InQuarter(end)) nodes.push_back(end);
                last = end;
                have = true;
            }
        }
        if (nodes.empty() && !have) continue;
        // Around to the first event again.
        if (!events.empty()) {
            const Event& e = events.front();
            Node first;
            if (e.grid >= 0) {
                const GridAngle& g = angles[e.grid];
                first = s.Corner(g.theta + 360, g.cosA, g.sinA, normals[e.grid], sign);
            } else {
                const Degenerate& D = degenerate[-1 - e.grid];
                first = s.CornerArc(D.t + 360, D.cosA, D.sinA, sign * D.leftX, sign * D.leftY);
            }
            std::vector<Node> closing;
            if (have) branch.Refine(last, first, kMaxDepth, closing);
            nodes.insert(nodes.end(), closing.begin(), closing.end());
        }
        CutToQuarter(branch, nodes, group, pieces);
    }
}

}  // namespace swept::detail
