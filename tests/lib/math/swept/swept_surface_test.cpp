// The swept surface of one move, held to the cutter's own geometry computed here: every vertex
// on the cutter at its pose, with its outward normal, grazing; the curve's points where the motion
// is the curve's; the closed form of a pure turn; the swept volume's lower boundary sampled by
// brute force; and the degenerate motions with their neighbours.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "common/vec3_ops.h"
#include "math/geometry/angle_constants.h"
#include "math/silhouette/silhouette_curve.h"
#include "math/swept/swept_surface.h"

namespace {

using swept::CutterSolid;
using swept::Part;
using swept::Pose;
using swept::SweepVertex;
using swept::Vec3;

const double kPi = 4 * std::atan(1.0);
const double kDeg = kPi / 180;

using namespace vec3_ops;

// Everything a move sends.
struct Mesh : swept::SweepVisitor {
    std::vector<SweepVertex> vertices;
    std::vector<std::array<std::uint32_t, 3>> triangles;
    bool badIndex = false;
    void Vertex(const SweepVertex& v) override { vertices.push_back(v); }
    void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) override
    {
        if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) badIndex = true;
        triangles.push_back({a, b, c});
    }
};

// The motion written out here from its definition: the tip on the line, the axis by spherical
// interpolation (the standard slerp form), omega = angle * k; a half turn, which has no plane of
// its own, about a0 x e1, e1 the x axis made perpendicular to a0 (y when a0 lies along x).
struct Motion {
    Pose p0, p1;
    double angle;
    Vec3 k;
    bool halfTurn = false;

    Motion(Pose a, Pose b) : p0(a), p1(b)
    {
        p0.axis = Unit(p0.axis);
        p1.axis = Unit(p1.axis);
        const Vec3 c = Cross(p0.axis, p1.axis);
        angle = std::atan2(Len(c), Dot(p0.axis, p1.axis));
        k = Len(c) > 0 ? Unit(c) : Vec3{};
        if (Len(c) == 0 && Dot(p0.axis, p1.axis) < 0) {
            Vec3 e1 = Sub({1, 0, 0}, Mul(p0.axis, p0.axis.x));
            if (Len(e1) < 0.5) e1 = Sub({0, 1, 0}, Mul(p0.axis, p0.axis.y));
            k = Unit(Cross(p0.axis, e1));
            halfTurn = true;
        }
    }
    Vec3 Tip(double tau) const { return Add(p0.tip, Mul(Sub(p1.tip, p0.tip), tau)); }
    Vec3 Axis(double tau) const
    {
        if (angle == 0) return p0.axis;
        if (halfTurn)
            return Add(Mul(p0.axis, std::cos(tau * angle)),
                       Mul(Cross(k, p0.axis), std::sin(tau * angle)));
        return Unit(
            Add(Mul(p0.axis, std::sin((1 - tau) * angle)), Mul(p1.axis, std::sin(tau * angle))));
    }
    Vec3 Velocity(double tau, Vec3 X) const
    {
        return Add(Sub(p1.tip, p0.tip), Cross(Mul(k, angle), Sub(X, Tip(tau))));
    }
    double Scale(const CutterSolid& c) const
    {
        return Len(Sub(p1.tip, p0.tip)) + angle * (c.R + c.r + c.fluteLength);
    }
};

// Where X is against the cutter at (tip, axis): its height along the axis and distance from it.
struct Local {
    double z, rho;
    Vec3 radial;
};
Local ToLocal(Vec3 tip, Vec3 axis, Vec3 X)
{
    const Vec3 d = Sub(X, tip);
    const double z = Dot(d, axis);
    const Vec3 side = Sub(d, Mul(axis, z));
    const double rho = Len(side);
    return {z, rho, rho > 0 ? Mul(side, 1 / rho) : Vec3{}};
}

// The distance from X to the surface of the vertex's part, and that part's outward normal at the
// nearest point; a point off the part's patch (outside the quarter, beyond the disc) gets a
// large distance. A flat end mill's rim has every normal of its quarter: there the vertex's own
// normal N is the answer if it is one of them.
std::pair<double, Vec3> OnPart(const CutterSolid& c, Vec3 tip, Vec3 axis, Vec3 X, Part part, Vec3 N)
{
    const Local l = ToLocal(tip, axis, X);
    const double slack = 1e-9 * (c.R + c.r);
    if (part == Part::Corner && c.r == 0) {
        const Vec3 around = Cross(axis, l.radial);
        const bool inQuarter = std::fabs(Len(N) - 1) <= 1e-12 && Dot(N, l.radial) >= -1e-12 &&
                               Dot(N, axis) <= 1e-12 && std::fabs(Dot(N, around)) <= 1e-12;
        if (!inQuarter) return {1e9, {}};
        return {std::hypot(l.rho - c.R, l.z), N};
    }
    switch (part) {
    case Part::FlatEnd:
        if (l.rho > c.R + slack) return {1e9, {}};
        return {std::fabs(l.z), Mul(axis, -1)};
    case Part::Shank:
        if (l.z < c.r - slack || l.z > c.fluteLength + slack) return {1e9, {}};
        return {std::fabs(l.rho - (c.R + c.r)), l.radial};
    case Part::Corner: {
        if (l.rho < c.R - slack || l.z > c.r + slack) return {1e9, {}};
        const Vec3 centre = Add(Add(tip, Mul(l.radial, c.R)), Mul(axis, c.r));
        const Vec3 d = Sub(X, centre);
        return {std::fabs(Len(d) - c.r), Unit(d)};
    }
    }
    return {1e9, {}};
}

// The signed distance from X to the solid cutter at (tip, axis): > 0 inside, < 0 outside, from
// its profile in the (rho, z) half plane: the flat end, the corner's quarter circle about (R, r),
// the shank's side and its top.
double Depth(const CutterSolid& c, Vec3 tip, Vec3 axis, Vec3 X)
{
    const Local l = ToLocal(tip, axis, X);
    const double rho = l.rho, z = l.z, R = c.R, r = c.r, F = c.fluteLength;
    auto segment = [&](double ax, double az, double bx, double bz) {
        const double dx = bx - ax, dz = bz - az;
        const double t =
            std::clamp(((rho - ax) * dx + (z - az) * dz) / (dx * dx + dz * dz), 0.0, 1.0);
        return std::hypot(rho - (ax + t * dx), z - (az + t * dz));
    };
    double arc;
    const double psi = std::atan2(z - r, rho - R);
    if (psi >= -kPi / 2 && psi <= 0)
        arc = std::fabs(std::hypot(rho - R, z - r) - r);
    else
        arc = std::min(std::hypot(rho - R, z), std::hypot(rho - R - r, z - r));
    const double d = std::min({R > 0 ? segment(0, 0, R, 0) : 1e300, arc,
                               segment(R + r, r, R + r, F), segment(0, F, R + r, F)});
    double radius = R + r;
    if (z < r) radius = R + std::sqrt(std::max(0.0, r * r - (r - z) * (r - z)));
    const bool inside = z > 0 && z < F && rho < radius;
    return inside ? d : -d;
}

struct Move {
    const char* name;
    CutterSolid cutter;
    Pose p0, p1;
    std::uint32_t sections;
    std::uint64_t steps;
    // The instants round to the same points: every strip between them has no area, and none is
    // sent.
    bool vanishes = false;
};

Vec3 Tilted(double degreesFromZ, double azimuthDegrees)
{
    const double t = degreesFromZ * kDeg, a = azimuthDegrees * kDeg;
    return {std::sin(t) * std::cos(a), std::sin(t) * std::sin(a), std::cos(t)};
}

const CutterSolid kCutter{3, 2, 12};
const CutterSolid kBall{0, 2.5, 10};
const CutterSolid kFlat{4, 0, 12};
const Vec3 kUp{0, 0, 1};

// Every kind of motion, degenerate ones and their neighbours 1e-6 degrees away.
const std::vector<Move>& Moves()
{
    const double tiny = 1e-6 * kDeg;
    static const std::vector<Move> moves = {
        {"horizontal_along_x", kCutter, {{0, 0, 0}, kUp}, {{10, 0, 0}, kUp}, 90, 8},
        {"horizontal_diagonal", kCutter, {{1, 2, 3}, kUp}, {{-4, 7, 3}, kUp}, 90, 6},
        // Its wall's section falls a rounding short of the grid's first one, at 360 degrees.
        {"horizontal_along_y", kCutter, {{0, 0, 0}, kUp}, {{1e-14, 10, 0}, kUp}, 90, 4},
        {"horizontal_beside_1e-6deg",
         kCutter,
         {{0, 0, 0}, kUp},
         {{10, 0, -10 * std::tan(tiny)}, kUp},
         90,
         6},
        {"ramp", kCutter, {{0, 0, 0}, kUp}, {{8, 3, -2}, kUp}, 90, 6},
        {"climb", kCutter, {{0, 0, 0}, kUp}, {{-5, 4, 3}, kUp}, 90, 6},
        {"plunge", kCutter, {{1, 1, 5}, kUp}, {{1, 1, 0}, kUp}, 90, 4},
        {"plunge_beside_1e-6deg",
         kCutter,
         {{0, 0, 5}, kUp},
         {{5 * std::tan(tiny), 0, 0}, kUp},
         90,
         4},
        {"tilted_across_its_axis",
         kCutter,
         {{0, 0, 0}, Tilted(20, 0)},
         {{0, 6, 0}, Tilted(20, 0)},
         90,
         4},
        {"tilted_across_beside_1e-6deg",
         kCutter,
         {{0, 0, 0}, Tilted(20, 0)},
         {{0, 6, 6 * std::tan(tiny)}, Tilted(20, 0)},
         90,
         4},
        {"tilted_ramp", kCutter, {{0, 0, 0}, Tilted(15, 40)}, {{6, -2, -1}, Tilted(15, 40)}, 90, 4},
        {"turn_about_tip", kCutter, {{0, 0, 0}, kUp}, {{0, 0, 0}, Tilted(30, 20)}, 90, 6},
        {"turn_about_tip_beside_1e-6deg",
         kCutter,
         {{0, 0, 0}, kUp},
         {{1e-6, 0, 0}, Tilted(30, 20)},
         90,
         6},
        {"turn_about_shank_point",
         kCutter,
         {{0, 0, 0}, kUp},
         {Sub(Mul(kUp, 6), Mul(Tilted(25, 0), 6)), Tilted(25, 0)},
         90,
         6},
        {"five_axis", kCutter, {{0, 0, 0}, Tilted(10, 0)}, {{7, 2, -1}, Tilted(25, 60)}, 90, 8},
        {"five_axis_ball", kBall, {{0, 0, 0}, Tilted(5, 10)}, {{4, -3, 1}, Tilted(20, 200)}, 90, 6},
        // Only the directions of the velocities matter, however small or large the move.
        {"tiny_ramp", kCutter, {{0, 0, 0}, kUp}, {{4e-200, 1e-200, -1e-200}, kUp}, 90, 3, true},
        {"tiny_five_axis",
         kCutter,
         {{0, 0, 0}, Tilted(10, 0)},
         {{1e-200, 0, 0}, Tilted(10, 1e-150)},
         90,
         3,
         true},
        {"long_five_axis",
         kCutter,
         {{-4e5, 1e5, 0}, Tilted(10, 0)},
         {{3e5, -2e5, 1e3}, Tilted(20, 45)},
         90,
         3},
        {"turn_by_175deg", kCutter, {{0, 0, 0}, kUp}, {{3, 0, 0}, Tilted(175, 30)}, 90, 12},
        {"half_turn", kCutter, {{0, 0, 0}, kUp}, {{2, 1, 0}, Vec3{0, 0, -1}}, 90, 12},
        {"half_turn_of_a_tool_along_x",
         kCutter,
         {{0, 0, 0}, Vec3{1, 0, 0}},
         {{1, 2, -1}, Vec3{-1, 0, 0}},
         90,
         12},
        // A flat end mill: its rim grazes where the corner would, each point with the one of
        // its normals that grazes.
        {"flat_end_mill_horizontal", kFlat, {{0, 0, 0}, kUp}, {{10, 0, 0}, kUp}, 90, 4},
        {"flat_end_mill_ramp", kFlat, {{0, 0, 0}, kUp}, {{8, 3, -2}, kUp}, 90, 4},
        {"flat_end_mill_plunge", kFlat, {{1, 1, 5}, kUp}, {{1, 1, 0}, kUp}, 90, 3},
        {"flat_end_mill_tilted_across_its_axis",
         kFlat,
         {{0, 0, 0}, Tilted(20, 0)},
         {{0, 6, 0}, Tilted(20, 0)},
         90,
         4},
        {"flat_end_mill_tilted_ramp",
         kFlat,
         {{0, 0, 0}, Tilted(15, 40)},
         {{6, -2, -1}, Tilted(15, 40)},
         90,
         4},
        {"flat_end_mill_turn_about_tip",
         kFlat,
         {{0, 0, 0}, kUp},
         {{0, 0, 0}, Tilted(30, 20)},
         90,
         6},
        {"flat_end_mill_five_axis",
         kFlat,
         {{0, 0, 0}, Tilted(10, 0)},
         {{7, 2, -1}, Tilted(25, 60)},
         90,
         8},
        {"flat_end_mill_half_turn", kFlat, {{0, 0, 0}, kUp}, {{3, -1, 1}, Vec3{0, 0, -1}}, 90, 12},
    };
    return moves;
}

Mesh Sweep(const Move& m)
{
    Mesh mesh;
    swept::SweepMove(m.cutter, m.p0, m.p1, {m.sections, m.steps}, mesh);
    return mesh;
}

void PrintTo(const Move& m, std::ostream* os) { *os << m.name; }

class EveryMove : public ::testing::TestWithParam<Move> {};

// Every vertex is a grazing point of the cutter at its own instant, on its part, with the
// outward normal; every triangle joins one part at one or two neighbouring instants.
void ExpectGrazingStrips(const Move& m, const Mesh& mesh)
{
    const Motion motion(m.p0, m.p1);
    const double size = m.cutter.R + m.cutter.r, scale = motion.Scale(m.cutter);
    EXPECT_FALSE(mesh.badIndex);
    std::set<double> instants;
    for (const SweepVertex& v : mesh.vertices) {
        const Vec3 tip = motion.Tip(v.tau), axis = motion.Axis(v.tau);
        const auto [distance, normal] = OnPart(m.cutter, tip, axis, v.point, v.part, v.normal);
        ASSERT_LE(distance, 1e-9 * size) << "tau " << v.tau << " part " << int(v.part);
        EXPECT_LE(Len(Sub(normal, v.normal)), 1e-9) << "tau " << v.tau;
        const Vec3 velocity = motion.Velocity(v.tau, v.point);
        // Where the velocity vanishes (on the turn's axis) a point grazes trivially.
        EXPECT_LE(std::fabs(Dot(v.normal, velocity)), 1e-9 * Len(velocity) + 1e-13 * scale)
            << "tau " << v.tau << " part " << int(v.part);
        instants.insert(v.tau);
    }
    const std::vector<double> order(instants.begin(), instants.end());
    for (const auto& t : mesh.triangles) {
        const SweepVertex &a = mesh.vertices[t[0]], &b = mesh.vertices[t[1]],
                          &c = mesh.vertices[t[2]];
        EXPECT_TRUE(a.part == b.part && b.part == c.part);
        const double lo = std::min({a.tau, b.tau, c.tau}), hi = std::max({a.tau, b.tau, c.tau});
        const auto at = std::lower_bound(order.begin(), order.end(), lo);
        EXPECT_TRUE(hi == lo || (at + 1 != order.end() && *(at + 1) == hi));
    }
}

// No grazing curve of a sampled instant is missing: the grazing points found here, from the
// key fact on random sections of the corner, on random heights of the shank and along the flat
// end's line, each lie within the sampling's spacing of a vertex of their part and instant.
void ExpectComplete(const Move& m, const Mesh& mesh, std::uint64_t steps)
{
    const Motion motion(m.p0, m.p1);
    const CutterSolid& c = m.cutter;
    const double step = 2 * kPi / m.sections, scale = motion.Scale(c);
    const Vec3 omega = Mul(motion.k, motion.angle);
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> unit(0, 1);
    for (std::uint64_t k = 0; k <= steps; ++k) {
        const double tau = static_cast<double>(k) / static_cast<double>(steps);
        const Vec3 tip = motion.Tip(tau), a = motion.Axis(tau);
        const Vec3 e1 = Unit(std::fabs(a.x) < 0.9 ? Cross(a, {1, 0, 0}) : Cross(a, {0, 1, 0}));
        const Vec3 e2 = Cross(a, e1);
        std::map<Part, std::vector<Vec3>> at;
        for (const SweepVertex& v : mesh.vertices)
            if (v.tau == tau) at[v.part].push_back(v.point);
        auto nearest = [&](Part part, Vec3 p) {
            double best = 1e300;
            for (const Vec3& q : at[part]) best = std::min(best, Len(Sub(p, q)));
            return best;
        };
        const Vec3 u = Sub(m.p1.tip, m.p0.tip);
        for (int i = 0; i < 60; ++i) {
            const double theta = 2 * kPi * unit(rng);
            const Vec3 e = Add(Mul(e1, std::cos(theta)), Mul(e2, std::sin(theta)));
            const Vec3 t = Add(Mul(e1, -std::sin(theta)), Mul(e2, std::cos(theta)));
            const Vec3 C = Add(Add(tip, Mul(e, c.R)), Mul(a, c.r));
            const Vec3 n = Cross(motion.Velocity(tau, C), t);
            if (Len(n) <= 1e-6 * scale) continue;
            for (double sign : {-1.0, 1.0}) {
                const Vec3 d = Mul(Unit(n), sign);
                if (Dot(d, e) < 0 || Dot(d, a) > 0) continue;
                EXPECT_LE(nearest(Part::Corner, Add(C, Mul(d, c.r))), 1.5 * (c.R + c.r) * step)
                    << m.name << " tau " << tau << " theta " << theta / kDeg;
            }
            // The shank at a random height: e . (u + h omega x a) = 0.
            if (c.fluteLength > c.r) {
                const double h = c.r + (c.fluteLength - c.r) * unit(rng);
                const Vec3 g = Add(u, Mul(Cross(omega, a), h));
                const Vec3 across = Sub(g, Mul(a, Dot(g, a)));
                if (Len(across) > 1e-6 * scale)
                    for (double sign : {-1.0, 1.0}) {
                        const Vec3 r = Mul(Unit(Cross(a, across)), sign);
                        const Vec3 X = Add(Add(tip, Mul(r, c.R + c.r)), Mul(a, h));
                        EXPECT_LE(
                            nearest(Part::Shank, X),
                            1.5 * ((c.R + c.r) * step + (c.fluteLength - c.r) / (m.sections - 1)))
                            << m.name << " tau " << tau << " h " << h;
                    }
            }
        }
        // The flat end: a . v = a . u + x . (a x omega) = 0, or the diameter across the velocity
        // when the whole disc grazes.
        if (c.R > 0) {
            const Vec3 mm = Cross(a, omega);
            Vec3 x0{}, dir{};
            double half = -1;
            if (Len(mm) * c.R > 1e-9 * scale) {
                x0 = Mul(mm, -Dot(a, u) / Dot(mm, mm));
                dir = Unit(Cross(a, mm));
                if (Len(x0) <= c.R) half = std::sqrt(c.R * c.R - Dot(x0, x0));
            } else if (std::fabs(Dot(a, u)) <= 1e-9 * scale) {
                dir = Unit(Cross(a, u));
                half = c.R;
            }
            for (int i = 0; half >= 0 && i < 20; ++i) {
                const Vec3 X = Add(tip, Add(x0, Mul(dir, half * (2 * unit(rng) - 1))));
                EXPECT_LE(nearest(Part::FlatEnd, X), 1.5 * 2 * half / (m.sections - 1) + 1e-9)
                    << m.name << " tau " << tau;
            }
        }
    }
}

TEST_P(EveryMove, VerticesGrazeOnTheCutterAndTrianglesStayWithinAStrip)
{
    const Move& m = GetParam();
    const Mesh mesh = Sweep(m);
    ASSERT_FALSE(mesh.vertices.empty());
    EXPECT_EQ(mesh.triangles.empty(), m.vanishes);
    ExpectGrazingStrips(m, mesh);
    std::set<double> instants;
    for (const SweepVertex& v : mesh.vertices) instants.insert(v.tau);
    EXPECT_EQ(instants.size(), m.steps + 1);
}

TEST_P(EveryMove, EveryGrazingCurveOfEveryInstantIsThere)
{
    ExpectComplete(GetParam(), Sweep(GetParam()), GetParam().steps);
}

// Random cutters and moves, turning or not, ball ends and flat ends among them.
TEST(SweptSurface, RandomMovesGrazeAndAreComplete)
{
    std::mt19937_64 rng(20261222);
    std::uniform_real_distribution<double> unit(0, 1);
    auto direction = [&](double within) { return Tilted(within * unit(rng), 360 * unit(rng)); };
    for (int i = 0; i < 120; ++i) {
        Move m{"random", {}, {}, {}, 0, 3};
        m.cutter.R = unit(rng) < 0.2 ? 0 : 5 * unit(rng);
        m.cutter.r = 0.5 + 2.5 * unit(rng);
        m.cutter.fluteLength = m.cutter.r + 15 * unit(rng);
        m.sections = std::vector<std::uint32_t>{12, 36, 90}[i % 3];
        m.p0 = {{10 * unit(rng) - 5, 10 * unit(rng) - 5, 10 * unit(rng) - 5}, direction(60)};
        const Vec3 feed = Mul(direction(180), unit(rng) < 0.1 ? 0 : 10 * unit(rng));
        m.p1.tip = Add(m.p0.tip, feed);
        m.p1.axis = unit(rng) < 0.3 ? m.p0.axis : direction(80);
        if (feed == Vec3{} && m.p1.axis == m.p0.axis) continue;
        SCOPED_TRACE(i);
        const Mesh mesh = Sweep(m);
        ASSERT_FALSE(mesh.vertices.empty());
        ExpectGrazingStrips(m, mesh);
        ExpectComplete(m, mesh, m.steps);
    }
}

// No triangle reaches from one branch to another: every edge is as short as the sampling makes
// neighbours, a step of the move plus a step around the cutter.
TEST_P(EveryMove, TrianglesJoinNeighbours)
{
    const Move& m = GetParam();
    const Mesh mesh = Sweep(m);
    const Motion motion(m.p0, m.p1);
    const CutterSolid& c = m.cutter;
    const double reach = std::hypot(c.R + c.r, c.fluteLength);
    const double bound = Len(Sub(m.p1.tip, m.p0.tip)) / m.steps + motion.angle / m.steps * reach +
                         2 * reach * (2 * kPi / m.sections) +
                         (c.fluteLength - c.r) / (m.sections - 1);
    double longest = 0;
    for (const auto& t : mesh.triangles)
        for (int e = 0; e < 3; ++e)
            // The whole shank of a plunge grazes: its two rims at one instant make its strip.
            if (mesh.vertices[t[0]].part != Part::Shank ||
                mesh.vertices[t[0]].tau != mesh.vertices[t[1]].tau ||
                mesh.vertices[t[1]].tau != mesh.vertices[t[2]].tau)
                longest = std::max(longest, Len(Sub(mesh.vertices[t[e]].point,
                                                    mesh.vertices[t[(e + 1) % 3]].point)));
    EXPECT_LE(longest, bound);
}

// Along each curve of one instant, neighbouring points are at most a step apart in the section's
// angle and around the section, also where the curve runs fast beside a degenerate section.
TEST_P(EveryMove, NeighboursAlongACurveAreAtMostAStepApart)
{
    const Move& m = GetParam();
    const Mesh mesh = Sweep(m);
    const Motion motion(m.p0, m.p1);
    const double step = 360.0 / m.sections * (1 + 1e-9);
    // The angles of a vertex in its tool frame: around the axis, and around the section.
    auto angles = [&](const SweepVertex& v) {
        const Vec3 axis = motion.Axis(v.tau);
        const Local l = ToLocal(motion.Tip(v.tau), axis, v.point);
        const double around = std::atan2(Dot(v.normal, axis), Dot(v.normal, l.radial)) / kDeg;
        return std::pair{l.radial, around};
    };
    int edges = 0;
    for (const auto& t : mesh.triangles)
        for (int e = 0; e < 3; ++e) {
            const SweepVertex &a = mesh.vertices[t[e]], &b = mesh.vertices[t[(e + 1) % 3]];
            if (a.tau != b.tau || a.part != Part::Corner) continue;
            const auto [ra, pa] = angles(a);
            const auto [rb, pb] = angles(b);
            // Within one section the angle around the axis stays; across, the radial directions
            // turn by the sections' angle.
            const double theta = std::acos(std::clamp(Dot(ra, rb), -1.0, 1.0)) / kDeg;
            EXPECT_LE(theta, step) << m.name;
            EXPECT_LE(std::fabs(pa - pb), step) << m.name << " tau " << a.tau;
            ++edges;
        }
    EXPECT_EQ(edges == 0, m.vanishes);
}

// Every triangle has area and is wound by the right-hand rule about the side its vertices'
// outward normals point to, whichever way its strip runs along the curve and in time.
void ExpectWoundOutward(const Mesh& mesh)
{
    for (const auto& t : mesh.triangles) {
        const SweepVertex &a = mesh.vertices[t[0]], &b = mesh.vertices[t[1]],
                          &c = mesh.vertices[t[2]];
        const Vec3 n = Cross(Sub(b.point, a.point), Sub(c.point, a.point));
        ASSERT_GT(Len(n), 0) << "part " << int(a.part) << " tau " << a.tau;
        EXPECT_GT(Dot(n, Add(Add(a.normal, b.normal), c.normal)), 0)
            << "part " << int(a.part) << " tau " << a.tau << ", " << b.tau << ", " << c.tau;
    }
}

TEST_P(EveryMove, TrianglesHaveAreaAndAreWoundOutward) { ExpectWoundOutward(Sweep(GetParam())); }

// The table holds every kind of strip, so the winding above is checked on each: the corner's,
// the flat end's, the shank's lines, the plunge's whole shank, a flat end mill's rim.
TEST(SweptSurface, TheMovesHoldEveryKindOfStrip)
{
    std::set<std::string> kinds;
    for (const Move& m : Moves()) {
        const Mesh mesh = Sweep(m);
        for (const auto& t : mesh.triangles) {
            const SweepVertex &a = mesh.vertices[t[0]], &b = mesh.vertices[t[1]],
                              &c = mesh.vertices[t[2]];
            const bool oneInstant = a.tau == b.tau && b.tau == c.tau;
            if (a.part == Part::Corner) kinds.insert(m.cutter.r == 0 ? "rim" : "corner");
            if (a.part == Part::FlatEnd) kinds.insert("flat end");
            if (a.part == Part::Shank) kinds.insert(oneInstant ? "whole shank" : "shank");
        }
    }
    EXPECT_EQ(kinds, (std::set<std::string>{"corner", "flat end", "rim", "shank", "whole shank"}));
}

// A random vertex of a move without a turn lies on the cutter at its own instant and outside the
// cutter at every other instant of the move: it is on the swept volume's boundary.
class ThreeAxisMove : public ::testing::TestWithParam<Move> {};

TEST_P(ThreeAxisMove, VerticesStayOutsideTheCutterAtOtherInstants)
{
    const Move& m = GetParam();
    const Motion motion(m.p0, m.p1);
    ASSERT_EQ(motion.angle, 0);
    const Mesh mesh = Sweep(m);
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<std::size_t> pick(0, mesh.vertices.size() - 1);
    const double size = m.cutter.R + m.cutter.r;
    for (int i = 0; i < 200; ++i) {
        const SweepVertex& v = mesh.vertices[pick(rng)];
        EXPECT_LE(std::fabs(Depth(m.cutter, motion.Tip(v.tau), motion.Axis(v.tau), v.point)),
                  1e-9 * size);
        for (int k = 0; k <= 400; ++k) {
            const double tau = k / 400.0;
            ASSERT_LE(Depth(m.cutter, motion.Tip(tau), motion.Axis(tau), v.point), 1e-9 * size)
                << "vertex of tau " << v.tau << " inside the cutter at tau " << tau;
        }
    }
}

std::string MoveName(const ::testing::TestParamInfo<Move>& info)
{
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

// Under a turn the envelope folds and a grazing point may pass inside the neighbouring cutters.
std::vector<Move> WithoutTurn()
{
    std::vector<Move> out;
    for (const Move& m : Moves())
        if (m.p0.axis == m.p1.axis) out.push_back(m);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Moves, EveryMove, ::testing::ValuesIn(Moves()), MoveName);
INSTANTIATE_TEST_SUITE_P(Moves, ThreeAxisMove, ::testing::ValuesIn(WithoutTurn()), MoveName);

// The seed's construction C -/+ r n/|n| in double precision, in its own order of operations.
Vec3 SeedPoint(Vec3 V, double R, double r, double cosA, double sinA, double sign)
{
    const double tx = -sinA, ty = cosA, tz = 0;
    const double nx = V.y * tz - V.z * ty, ny = V.z * tx - V.x * tz, nz = V.x * ty - V.y * tx;
    const double L = std::sqrt((nx * nx + ny * ny) + nz * nz);
    const double t = sign * r;
    return {R * cosA + t * (nx / L), R * sinA + t * (ny / L), 0 + t * (nz / L)};
}

// An upright tool on a straight move: at every instant, each of the curve's points (both
// branches) that lies on the corner's quarter is a vertex, exactly as the construction gives it
// in double precision, and the curve's single-precision points agree to their rounding.
TEST(SweptSurface, UprightStraightMovesGiveTheCurvesPoints)
{
    geometry::SetAngleConstants();
    const CutterSolid c{4, 2.5, 15};
    struct Row {
        const char* name;
        Vec3 from, to;
    };
    for (const Row& row :
         {Row{"along_x", {0, 0, 0}, {9, 0, 0}}, Row{"diagonal", {1.5, -2, 0.25}, {-3, 4.75, 0.25}},
          Row{"ramp", {0, 0, 0}, {6, 2, -1.5}}}) {
        SCOPED_TRACE(row.name);
        const std::uint32_t N = 360;
        const std::uint64_t M = 5;
        Mesh mesh;
        swept::SweepMove(c, {row.from, kUp}, {row.to, kUp}, {N, M}, mesh);
        std::map<double, std::set<std::tuple<double, double, double>>> at;
        for (const SweepVertex& v : mesh.vertices)
            if (v.part == Part::Corner) at[v.tau].insert({v.point.x, v.point.y, v.point.z});
        const Vec3 V = Sub(row.to, row.from);
        sections::CurveRequest request;
        request.cutter = {c.R, c.r, V.x, V.y, V.z};
        const auto single = sections::SingleVector(request);
        const double step = 360.0 / N;
        int found = 0;
        for (std::uint64_t k = 0; k <= M; ++k) {
            const double tau = static_cast<double>(k) / static_cast<double>(M);
            const Vec3 tip = Add(row.from, Mul(V, tau));
            ASSERT_TRUE(at.count(tau));
            for (std::uint32_t j = 0; j < N; ++j) {
                const double theta = j * step, a = theta * geometry::DegToRad;
                const double sinA = std::sin(a), cosA = std::cos(a);
                const sections::SectionResult curve =
                    sections::ComputeSection(request, single, theta);
                if (curve.leftOut != sections::LeftOut::None) continue;
                for (double sign : {-1.0, 1.0}) {
                    const Vec3 p = SeedPoint(V, c.R, c.r, cosA, sinA, sign);
                    // On the quarter: outward of the centre circle and not above it.
                    const double out = (p.x - c.R * cosA) * cosA + (p.y - c.R * sinA) * sinA;
                    if (out < -1e-12 * c.r || p.z > 1e-12 * c.r) continue;
                    const Vec3 expected{tip.x + p.x, tip.y + p.y, (tip.z + c.r) + p.z};
                    EXPECT_TRUE(at[tau].count({expected.x, expected.y, expected.z}))
                        << "theta " << theta << " sign " << sign << " tau " << tau;
                    const Vector3 f = sign < 0 ? curve.section.point : curve.section.opposite;
                    EXPECT_NEAR(f.X, p.x, 1e-6 * (c.R + c.r));
                    EXPECT_NEAR(f.Y, p.y, 1e-6 * (c.R + c.r));
                    EXPECT_NEAR(f.Z, p.z, 1e-6 * (c.R + c.r));
                    ++found;
                }
            }
        }
        EXPECT_GE(found, static_cast<int>((M + 1) * N / 2));
    }
}

// A turn about the fixed tip: by the key fact the centre's velocity w = omega x (R e + r a) has
// (w . e, w . a) = (e . (omega x a)) (r, -R), so the corner's grazing normals (+/-(R, r) in the
// section's plane) miss the quarter except on the two sections where e . (omega x a) = 0, which
// graze whole: the meridians along +/-k. The flat end grazes along the diameter on k, and the
// shank along its two lines over +/-k.
TEST(SweptSurface, TurnAboutTheTipGrazesAlongTheMeridiansOfTheTurnsAxis)
{
    const CutterSolid c{3, 2, 12};
    const Pose p0{{1, -2, 0.5}, kUp}, p1{{1, -2, 0.5}, Tilted(40, 75)};
    const std::uint32_t N = 120;
    Mesh mesh;
    swept::SweepMove(c, p0, p1, {N, 8}, mesh);
    const Motion motion(p0, p1);
    std::map<std::pair<double, int>, std::vector<double>> arcs;  // (tau, side): angles around
    std::map<double, int> flat, shank;
    for (const SweepVertex& v : mesh.vertices) {
        const Vec3 axis = motion.Axis(v.tau);
        const Local l = ToLocal(p0.tip, axis, v.point);
        switch (v.part) {
        case Part::Corner: {
            // On a meridian over +/-k: the radial direction is +/-k.
            const double along = Dot(l.radial, motion.k);
            EXPECT_NEAR(std::fabs(along), 1, 1e-12);
            const double psi = std::atan2(Dot(v.normal, axis), Dot(v.normal, l.radial)) / kDeg;
            arcs[{v.tau, along > 0 ? 1 : -1}].push_back(psi);
            break;
        }
        case Part::FlatEnd:
            EXPECT_NEAR(std::fabs(Dot(Sub(v.point, p0.tip), Cross(motion.k, axis))), 0, 1e-12);
            ++flat[v.tau];
            break;
        case Part::Shank:
            EXPECT_NEAR(std::fabs(Dot(l.radial, motion.k)), 1, 1e-12);
            ++shank[v.tau];
            break;
        }
    }
    ASSERT_EQ(arcs.size(), 2u * 9);
    for (auto& [key, psi] : arcs) {
        std::sort(psi.begin(), psi.end());
        EXPECT_NEAR(psi.front(), -90, 1e-9);
        EXPECT_NEAR(psi.back(), 0, 1e-9);
        for (std::size_t i = 1; i < psi.size(); ++i)
            EXPECT_LE(psi[i] - psi[i - 1], 360.0 / N * (1 + 1e-9));
    }
    EXPECT_EQ(flat.size(), 9u);
    EXPECT_EQ(shank.size(), 9u);
    for (const auto& [tau, count] : shank) EXPECT_GE(count, static_cast<int>(2 * N)) << tau;
}

// The lowest point over a grid of (x, y): of the swept surface with the cutter at each move's
// ends, and of the swept volume by brute force over densely sampled instants, agree within
// (R + r) (2 pi / N)^2 on three-axis paths.
struct Lowest {
    // The upright cutter's lower surface above (x, y), or nothing.
    static bool Cutter(const CutterSolid& c, Vec3 tip, double x, double y, double& z)
    {
        const double d = std::hypot(x - tip.x, y - tip.y);
        if (d <= c.R) {
            z = tip.z;
            return true;
        }
        if (d <= c.R + c.r) {
            z = tip.z + c.r - std::sqrt(c.r * c.r - (d - c.R) * (d - c.R));
            return true;
        }
        return false;
    }
};

class Coverage : public ::testing::TestWithParam<std::tuple<const char*, std::vector<Vec3>>> {};

// A bull-nose and a flat end mill alike.
void ExpectLowestPointOfTheSweptVolume(const CutterSolid& c, const std::vector<Vec3>& path)
{
    SCOPED_TRACE(c.r);
    const std::uint32_t N = 180;
    // The triangles, binned over (x, y).
    struct Tri {
        Vec3 a, b, c;
    };
    std::vector<Tri> tris;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        Mesh mesh;
        swept::SweepMove(c, {path[i], kUp}, {path[i + 1], kUp}, {N, 0}, mesh);
        for (const auto& t : mesh.triangles)
            tris.push_back(
                {mesh.vertices[t[0]].point, mesh.vertices[t[1]].point, mesh.vertices[t[2]].point});
    }
    double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
    for (const Vec3& p : path) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    const double reach = c.R + c.r;
    x0 -= reach;
    x1 += reach;
    y0 -= reach;
    y1 += reach;
    const double cell = 0.25;
    const int nx = static_cast<int>((x1 - x0) / cell) + 1,
              ny = static_cast<int>((y1 - y0) / cell) + 1;
    std::vector<std::vector<int>> bins(static_cast<std::size_t>(nx * ny));
    for (std::size_t i = 0; i < tris.size(); ++i) {
        const Tri& t = tris[i];
        const int ix0 = static_cast<int>((std::min({t.a.x, t.b.x, t.c.x}) - x0) / cell);
        const int ix1 = static_cast<int>((std::max({t.a.x, t.b.x, t.c.x}) - x0) / cell);
        const int iy0 = static_cast<int>((std::min({t.a.y, t.b.y, t.c.y}) - y0) / cell);
        const int iy1 = static_cast<int>((std::max({t.a.y, t.b.y, t.c.y}) - y0) / cell);
        for (int ix = std::max(ix0, 0); ix <= std::min(ix1, nx - 1); ++ix)
            for (int iy = std::max(iy0, 0); iy <= std::min(iy1, ny - 1); ++iy)
                bins[static_cast<std::size_t>(ix * ny + iy)].push_back(static_cast<int>(i));
    }
    auto meshLowest = [&](double x, double y, double& z) {
        bool any = false;
        const int ix = static_cast<int>((x - x0) / cell), iy = static_cast<int>((y - y0) / cell);
        for (int i : bins[static_cast<std::size_t>(ix * ny + iy)]) {
            const Tri& t = tris[static_cast<std::size_t>(i)];
            const double det =
                (t.b.x - t.a.x) * (t.c.y - t.a.y) - (t.c.x - t.a.x) * (t.b.y - t.a.y);
            if (std::fabs(det) < 1e-14) continue;  // seen edge on from above
            const double u = ((x - t.a.x) * (t.c.y - t.a.y) - (t.c.x - t.a.x) * (y - t.a.y)) / det;
            const double v = ((t.b.x - t.a.x) * (y - t.a.y) - (x - t.a.x) * (t.b.y - t.a.y)) / det;
            if (u < -1e-12 || v < -1e-12 || u + v > 1 + 1e-12) continue;
            const double h = t.a.z + u * (t.b.z - t.a.z) + v * (t.c.z - t.a.z);
            if (!any || h < z) z = h;
            any = true;
        }
        for (const Vec3& p : path) {
            double h;
            if (Lowest::Cutter(c, p, x, y, h) && (!any || h < z)) {
                z = h;
                any = true;
            }
        }
        return any;
    };
    // Also the vertical component of the lower surface's normal there, for the distance across it.
    auto volumeLowest = [&](double x, double y, double& z, double& nz) {
        bool any = false;
        for (std::size_t i = 0; i + 1 < path.size(); ++i) {
            const int dense = 2000;
            for (int k = 0; k <= dense; ++k) {
                const Vec3 tip = Add(path[i], Mul(Sub(path[i + 1], path[i]), double(k) / dense));
                double h;
                if (Lowest::Cutter(c, tip, x, y, h) && (!any || h < z)) {
                    z = h;
                    const double d = std::hypot(x - tip.x, y - tip.y);
                    const double out = c.r > 0 ? std::max(0.0, d - c.R) / c.r : 0;
                    nz = std::sqrt(std::max(0.0, 1 - out * out));
                    any = true;
                }
            }
        }
        return any;
    };
    const double tolerance = reach * std::pow(2 * kPi / N, 2);
    int compared = 0;
    for (double x = x0 + 0.37; x < x1; x += 0.29)
        for (double y = y0 + 0.41; y < y1; y += 0.31) {
            double zm = 0, zv = 0, nz = 1;
            const bool hasVolume = volumeLowest(x, y, zv, nz), hasMesh = meshLowest(x, y, zm);
            // Brute force misses no more than its own sampling; where it finds the cutter, the
            // surface must be there too, at the same height.
            if (!hasVolume) continue;
            ASSERT_TRUE(hasMesh) << x << ", " << y;
            // Measured across the surface: where it is steep (the corner beside the slot's wall) a
            // chord's vertical distance to the arc exceeds its distance across it.
            EXPECT_LE(std::fabs(zm - zv) * nz, tolerance)
                << x << ", " << y << ": " << zm << " " << zv;
            ++compared;
        }
    EXPECT_GT(compared, 100);
}

TEST_P(Coverage, LowestPointOfTheSweptSurfaceIsTheSweptVolumes)
{
    for (const CutterSolid c : {CutterSolid{3, 2, 10}, CutterSolid{4, 0, 10}})
        ExpectLowestPointOfTheSweptVolume(c, std::get<1>(GetParam()));
}
INSTANTIATE_TEST_SUITE_P(
    Paths, Coverage,
    ::testing::Values(
        std::tuple{"straight", std::vector<Vec3>{{0, 0, 0}, {12, 0, 0}}},
        std::tuple{"diagonal", std::vector<Vec3>{{0, 0, 0}, {7, 5, 0}}},
        std::tuple{"ramp", std::vector<Vec3>{{0, 0, 0}, {10, 2, -2}}},
        std::tuple{"beside_horizontal_1e_6deg",
                   std::vector<Vec3>{{0, 0, 0}, {10, 0, -10 * std::tan(1e-6 * kDeg)}}},
        std::tuple{"corner", std::vector<Vec3>{{0, 0, 0}, {8, 0, 0}, {8, 6, 0}}},
        std::tuple{"ramp_and_corner", std::vector<Vec3>{{0, 0, 1}, {6, 1, 0}, {2, 6, -1}}}),
    [](const auto& info) { return std::string(std::get<0>(info.param)); });

// The degenerate motions are complete: the slot's walls on a horizontal move, the whole shank on
// a plunge, the diameter across the velocity when the flat end moves across its axis.
// On a horizontal move the two sections across the feed graze whole; on a move 1e-6 degrees
// beside it the curve runs round them within a sliver of angle. Either way each wall of the slot
// has the corner's whole quarter arc, sampled a step apart around the section, and the shank's
// line above it.
TEST(SweptSurface, HorizontalMoveAndItsNeighbourHaveTheSlotsSideWalls)
{
    const CutterSolid c{3, 2, 12};
    const double beside = -std::tan(1e-6 * kDeg);
    struct Row {
        const char* name;
        Vec3 to;
        double within;  // how far from the section across the feed the wall's points may lie
    };
    for (const Row& row : {Row{"along_x", {10, 0, 0}, 1e-12}, Row{"oblique", {3, -7, 0}, 1e-12},
                           Row{"along_x_beside", {10, 0, 10 * beside}, 1e-6},
                           Row{"oblique_beside", {3, -7, std::hypot(3, 7) * beside}, 1e-6}}) {
        SCOPED_TRACE(row.name);
        Mesh mesh;
        const std::uint32_t N = 100;  // the walls fall off the grid's sections
        swept::SweepMove(c, {{0, 0, 0}, kUp}, {row.to, kUp}, {N, 2}, mesh);
        const Vec3 across = Unit(Cross(kUp, row.to));
        for (double side : {-1.0, 1.0}) {
            std::vector<double> psi;
            int wall = 0;
            for (const SweepVertex& v : mesh.vertices) {
                if (v.tau != 0) continue;
                const Local l = ToLocal({0, 0, 0}, kUp, v.point);
                if (Dot(l.radial, across) * side < 1 - row.within) continue;
                if (v.part == Part::Corner)
                    psi.push_back(std::atan2(v.normal.z, Dot(v.normal, l.radial)) / kDeg);
                if (v.part == Part::Shank) ++wall;
            }
            ASSERT_FALSE(psi.empty()) << side;
            std::sort(psi.begin(), psi.end());
            // Exact on the wholly grazing section; beside it the curve leaves the sliver within a
            // step of the ends, where it runs slowly.
            const double ends = row.within < 1e-9 ? 1e-9 : 360.0 / N;
            EXPECT_NEAR(psi.front(), -90, ends);
            EXPECT_NEAR(psi.back(), 0, ends);
            for (std::size_t i = 1; i < psi.size(); ++i)
                EXPECT_LE(psi[i] - psi[i - 1], 360.0 / N * (1 + 1e-9));
            EXPECT_GE(wall, static_cast<int>(N));
        }
    }
}

TEST(SweptSurface, PlungeGrazesOnTheWholeShankAndTheCornersRim)
{
    const CutterSolid c{3, 2, 12};
    const std::uint32_t N = 60;
    Mesh mesh;
    swept::SweepMove(c, {{2, 1, 6}, kUp}, {{2, 1, 0}, kUp}, {N, 3}, mesh);
    std::map<double, int> shank, corner;
    for (const SweepVertex& v : mesh.vertices) {
        EXPECT_NE(v.part, Part::FlatEnd);
        if (v.part == Part::Shank) ++shank[v.tau];
        if (v.part == Part::Corner) {
            const Local l = ToLocal(Add({2, 1, 6}, Mul({0, 0, -6}, v.tau)), kUp, v.point);
            EXPECT_NEAR(l.rho, c.R + c.r, 1e-12);
            EXPECT_NEAR(l.z, c.r, 1e-12);
            ++corner[v.tau];
        }
    }
    ASSERT_EQ(shank.size(), 4u);
    for (const auto& [tau, count] : shank) EXPECT_EQ(count, static_cast<int>(2 * N));
    for (const auto& [tau, count] : corner) EXPECT_GE(count, static_cast<int>(N));
}

// A turn with the tip moving in the plane of the two axes: at each instant the point of the axis
// at h* = -u . (k x a) / angle moves along the axis only, and the shank's circle through it grazes
// whole (its two lines run into it from either side).
TEST(SweptSurface, TurnAboutAShankPointGrazesOnThatPointsWholeCircle)
{
    const CutterSolid c{3, 2, 12};
    const double pivot = 6.5;
    const Pose p0{{0, 0, 0}, kUp},
        p1{Sub(Mul(kUp, pivot), Mul(Tilted(25, 40), pivot)), Tilted(25, 40)};
    const std::uint32_t N = 72;
    Mesh mesh;
    swept::SweepMove(c, p0, p1, {N, 4}, mesh);
    const Motion motion(p0, p1);
    std::map<double, std::vector<double>> around;
    for (const SweepVertex& v : mesh.vertices) {
        if (v.part != Part::Shank) continue;
        const Vec3 axis = motion.Axis(v.tau);
        const double still = -Dot(Sub(p1.tip, p0.tip), Cross(motion.k, axis)) / motion.angle;
        ASSERT_GT(still, c.r);
        ASSERT_LT(still, c.fluteLength);
        const Local l = ToLocal(motion.Tip(v.tau), axis, v.point);
        if (std::fabs(l.z - still) > 1e-9) continue;
        // The angle of the radial direction about the axis, in a frame of the axis.
        const Vec3 e1 = Unit(Cross(axis, {1, 0, 0})), e2 = Cross(axis, e1);
        around[v.tau].push_back(std::atan2(Dot(l.radial, e2), Dot(l.radial, e1)) / kDeg);
    }
    ASSERT_EQ(around.size(), 5u);
    for (auto& [tau, angles] : around) {
        std::sort(angles.begin(), angles.end());
        double gap = angles.front() + 360 - angles.back();
        for (std::size_t i = 1; i < angles.size(); ++i)
            gap = std::max(gap, angles[i] - angles[i - 1]);
        EXPECT_LE(gap, 360.0 / N * (1 + 1e-9)) << tau;
    }
}

TEST(SweptSurface, FlatEndMovingAcrossItsAxisGrazesAlongTheDiameterAcrossTheVelocity)
{
    const CutterSolid c{3, 2, 12};
    const Vec3 axis = Tilted(20, 0), move{0, 6, 0};
    Mesh mesh;
    swept::SweepMove(c, {{0, 0, 0}, axis}, {move, axis}, {90, 2}, mesh);
    const Vec3 across = Unit(Cross(axis, move));
    double lo = 0, hi = 0;
    int count = 0;
    for (const SweepVertex& v : mesh.vertices) {
        if (v.part != Part::FlatEnd || v.tau != 0) continue;
        EXPECT_NEAR(Dot(v.point, move), 0, 1e-12);
        const double t = Dot(v.point, across);
        lo = std::min(lo, t);
        hi = std::max(hi, t);
        ++count;
    }
    EXPECT_EQ(count, 90);
    EXPECT_NEAR(lo, -c.R, 1e-12);
    EXPECT_NEAR(hi, c.R, 1e-12);
}

// A turning move keeps the tip within r/4 (R/4 for a flat end mill) and the axis within a degree
// between instants; a move whose axis stays is its two ends, however long.
TEST(SweptSurface, DefaultStepsKeepTheTipWithinAQuarterOfRAndTheAxisWithinADegree)
{
    const CutterSolid c{3, 2, 12}, flat{5, 0, 20};
    struct Row {
        const char* name;
        CutterSolid cutter;
        Pose p1;
        std::uint64_t steps;
    };
    for (const Row& row : {
             Row{"still", c, {{0, 0, 0}, kUp}, 1},
             Row{"straight", c, {{5, 0, 0}, kUp}, 1},
             Row{"straight_2m", c, {{2000, 0, -3}, kUp}, 1},
             Row{"straight_1km_tilted", c, {{1e6, 2, 0}, Tilted(0, 0)}, 1},
             Row{"plunge", c, {{0, 0, -30}, kUp}, 1},
             Row{"turn_about_tip", c, {{0, 0, 0}, Tilted(30, 0)}, 30},
             Row{"turn_by_the_tip", c, {{5, 0, 0}, Tilted(0.5, 0)}, 10},
             Row{"turn_by_the_tip_beyond", c, {{5.01, 0, 0}, Tilted(0.5, 0)}, 11},
             Row{"turn_by_the_axis", c, {{1, 0, 0}, Tilted(30.5, 0)}, 31},
             Row{"flat_end_by_the_tip", flat, {{5, 0, 0}, Tilted(0.5, 0)}, 4},
             Row{"flat_end_by_the_axis", flat, {{1, 0, 0}, Tilted(12, 0)}, 12},
         }) {
        EXPECT_EQ(swept::DefaultSteps(row.cutter, {{0, 0, 0}, kUp}, row.p1), row.steps) << row.name;
    }
    EXPECT_THROW(swept::DefaultSteps(c, {{0, 0, 0}, kUp}, {{1e300, 0, 0}, kUp}), swept::SweepError);
    EXPECT_THROW(swept::DefaultSteps(c, {{0, 0, 0}, kUp}, {{1e100, 0, 0}, Tilted(1, 0)}),
                 swept::SweepError);
}

TEST(SweptSurface, RefusesWhatItCannotSweepBeforeSendingAnything)
{
    const Pose a{{0, 0, 0}, kUp}, b{{1, 0, 0}, kUp};
    struct Row {
        const char* name;
        CutterSolid c;
        Pose p0, p1;
        std::uint32_t sections;
    };
    const double inf = std::numeric_limits<double>::infinity();
    for (const Row& row :
         {Row{"negative_R", {-1, 2, 10}, a, b, 90}, Row{"negative_r", {3, -1, 10}, a, b, 90},
          Row{"no_radius_at_all", {0, 0, 10}, a, b, 90}, Row{"flute_below_r", {3, 2, 1}, a, b, 90},
          Row{"zero_axis", {3, 2, 10}, a, {{1, 0, 0}, {0, 0, 0}}, 90},
          Row{"infinite_tip", {3, 2, 10}, a, {{inf, 0, 0}, kUp}, 90},
          Row{"nan_radius", {std::nan(""), 2, 10}, a, b, 90},
          Row{"two_sections", {3, 2, 10}, a, b, 2}}) {
        Mesh mesh;
        EXPECT_THROW(swept::SweepMove(row.c, row.p0, row.p1, {row.sections, 0}, mesh),
                     swept::SweepError)
            << row.name;
        EXPECT_TRUE(mesh.vertices.empty()) << row.name;
    }
    Mesh still;
    swept::SweepMove({3, 2, 10}, a, a, {90, 0}, still);
    EXPECT_TRUE(still.vertices.empty());
}

}  // namespace
