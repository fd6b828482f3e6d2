// The lowest point of the cutter on a vertical line, at one pose and over a move, held to the
// solid computed here another way: the line crosses the cutter's cross-section at each height h
// along the axis in one point, inside when its distance from the axis is within the profile's
// radius at h; the lowest such point is found by sampling the heights and bisecting. Over a move
// the motion is written out here (the tip on the line, the axis by spherical interpolation), the
// instants are sampled densely and the best is refined by golden section.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/vec3_ops.h"
#include "math/machined/cutter_on_line.h"
#include "math/machined/design_heights.h"
#include "math/machined/move_on_line.h"
#include "math/machined/node_grid.h"

namespace {

using machined::CutterOnLine;
using machined::MachinedMove;
using swept::CutterSolid;
using swept::Pose;
using swept::Vec3;

const double kPi = 4 * std::atan(1.0);
const double kDeg = kPi / 180;
const double kInf = std::numeric_limits<double>::infinity();

using namespace vec3_ops;
// The axis tilted from the vertical by `tilt` degrees toward the azimuth `toward`.
Vec3 Tilted(double tilt, double toward)
{
    return {std::sin(tilt * kDeg) * std::cos(toward * kDeg),
            std::sin(tilt * kDeg) * std::sin(toward * kDeg), std::cos(tilt * kDeg)};
}

// The cutter's radius at the height h above the tip; -1 off the solid.
double ProfileRadius(const CutterSolid& c, double h)
{
    if (h < 0 || h > c.fluteLength) return -1;
    if (h < c.r) return c.R + std::sqrt(h * (2 * c.r - h));
    return c.R + c.r;
}

// What the reference finds on a line: the lowest point and the z of the solid's outward normal
// there.
struct RefPoint {
    bool meets = false;
    double z = kInf, nz = 0;
};

// The reference at one pose, for an axis that leans less than 80 degrees.
RefPoint ReferenceAtPose(const CutterSolid& c, Vec3 tip, Vec3 axis, double x, double y,
                         int heights = 600)
{
    const Vec3 a = Unit(axis);
    const Vec3 d{x - tip.x, y - tip.y, 0};
    // The line's point at the height h along the axis, and its offset from the axis.
    auto pointAt = [&](double h) {
        const double zeta = (h - Dot(a, d)) / a.z;
        return Vec3{x, y, tip.z + zeta};
    };
    auto offset = [&](double h) {
        const Vec3 w = Sub(pointAt(h), tip);
        return Sub(w, Mul(a, Dot(w, a)));
    };
    auto inside = [&](double h) { return Len(offset(h)) <= ProfileRadius(c, h); };
    const double F = c.fluteLength;
    int first = -1;
    for (int i = 0; i <= heights; ++i)
        if (inside(F * i / heights)) {
            first = i;
            break;
        }
    if (first < 0) return {};
    double h = 0;
    if (first > 0) {
        double lo = F * (first - 1) / heights, hi = F * first / heights;
        for (int i = 0; i < 200; ++i) {
            const double mid = (lo + hi) / 2;
            if (mid == lo || mid == hi) break;
            (inside(mid) ? hi : lo) = mid;
        }
        h = hi;
    }
    RefPoint p{true, pointAt(h).z, 0};
    const Vec3 q = offset(h);
    const double rho = Len(q);
    if (h == 0 && rho <= c.R) {
        p.nz = -a.z;
    } else if (h < c.r) {
        const Vec3 radial = rho > 0 ? Mul(q, 1 / rho) : Vec3{};
        const Vec3 centre = Add(Add(tip, Mul(a, c.r)), Mul(radial, c.R));
        p.nz = Unit(Sub(pointAt(h), centre)).z;
    } else {
        p.nz = rho > 0 ? q.z / rho : 0;
    }
    return p;
}

// The basis function N_{i,p}(u) of a curve's knots by the Cox-de Boor recursion, the last
// knot's span closed so that the curve reaches its end.
double Basis(const std::vector<double>& U, std::size_t i, std::size_t p, double u)
{
    if (p == 0) {
        if (U[i] <= u && u < U[i + 1]) return 1;
        return u == U.back() && U[i] < U[i + 1] && U[i + 1] == U.back() ? 1 : 0;
    }
    double value = 0;
    if (U[i + p] > U[i]) value += (u - U[i]) / (U[i + p] - U[i]) * Basis(U, i, p - 1, u);
    if (U[i + p + 1] > U[i + 1])
        value += (U[i + p + 1] - u) / (U[i + p + 1] - U[i + 1]) * Basis(U, i + 1, p - 1, u);
    return value;
}

// The tip at tau from the path's definition: an arc's centre, plane, turn and its radius and
// height linear in s; a curve as the weighted sum of its points over its basis.
Vec3 PathTip(const swept::TipPath& path, const Pose& p0, const Pose& p1, double tau)
{
    using Kind = swept::TipPath::Kind;
    if (path.kind == Kind::Line) return Add(p0.tip, Mul(Sub(p1.tip, p0.tip), tau));
    const double s = path.first + (path.last - path.first) * tau;
    if (path.kind == Kind::Arc) {
        const double angle = path.turn * s, rho = path.rho0 + (path.rho1 - path.rho0) * s;
        const Vec3 side = Cross(path.normal, path.start);
        const Vec3 radial = Add(Mul(path.start, std::cos(angle)), Mul(side, std::sin(angle)));
        return Add(Add(path.centre, Mul(radial, rho)),
                   Mul(path.normal, path.height0 + (path.height1 - path.height0) * s));
    }
    const swept::NurbsCurve& c = *path.curve;
    Vec3 sum;
    double weight = 0;
    for (std::size_t i = 0; i < c.Points().size(); ++i) {
        const double N = Basis(c.Knots(), i, c.Degree(), s) * c.Weights()[i];
        sum = Add(sum, Mul(c.Points()[i], N));
        weight += N;
    }
    return Mul(sum, 1 / weight);
}

// The motion from its definition: the tip on its path, the axis by the standard slerp.
struct Motion {
    Pose p0, p1;
    swept::TipPath path;
    double angle;

    Motion(Pose a, Pose b, swept::TipPath along = {}) : p0(a), p1(b), path(std::move(along))
    {
        p0.axis = Unit(p0.axis);
        p1.axis = Unit(p1.axis);
        angle = std::atan2(Len(Cross(p0.axis, p1.axis)), Dot(p0.axis, p1.axis));
    }
    Vec3 Tip(double tau) const { return PathTip(path, p0, p1, tau); }
    Vec3 Axis(double tau) const
    {
        if (angle == 0) return p0.axis;
        return Unit(
            Add(Mul(p0.axis, std::sin((1 - tau) * angle)), Mul(p1.axis, std::sin(tau * angle))));
    }
};

// The reference over a move: `instants` sampled, the best refined by golden section between its
// neighbours.
RefPoint ReferenceOverMove(const CutterSolid& c, const Pose& p0, const Pose& p1, double x, double y,
                           int instants = 1500, const swept::TipPath& path = {})
{
    const Motion m(p0, p1, path);
    auto at = [&](double tau) { return ReferenceAtPose(c, m.Tip(tau), m.Axis(tau), x, y); };
    RefPoint best;
    int bestIndex = -1;
    for (int i = 0; i <= instants; ++i) {
        const RefPoint p = at(static_cast<double>(i) / instants);
        if (p.meets && p.z < best.z) {
            best = p;
            bestIndex = i;
        }
    }
    if (bestIndex < 0) return best;
    double lo = std::max(0, bestIndex - 1) / static_cast<double>(instants);
    double hi = std::min(instants, bestIndex + 1) / static_cast<double>(instants);
    const double g = (std::sqrt(5.0) - 1) / 2;
    double t1 = hi - g * (hi - lo), t2 = lo + g * (hi - lo);
    RefPoint f1 = at(t1), f2 = at(t2);
    for (int i = 0; i < 90; ++i) {
        if (f1.z < f2.z) {
            hi = t2;
            t2 = t1;
            f2 = f1;
            t1 = hi - g * (hi - lo);
            f1 = at(t1);
        } else {
            lo = t1;
            t1 = t2;
            f1 = f2;
            t2 = lo + g * (hi - lo);
            f2 = at(t2);
        }
    }
    for (const RefPoint& p : {f1, f2})
        if (p.meets && p.z < best.z) best = p;
    return best;
}

// The error measured along the surface's normal, as a height field is held to it.
double NormalError(double got, const RefPoint& want)
{
    return std::fabs(got - want.z) * std::fabs(want.nz);
}

struct Cutter {
    std::string name;
    CutterSolid solid;
};
const Cutter kCutters[] = {
    {"bull_nose", {3, 2, 20}},
    {"ball", {0, 3, 18}},
    {"flat", {4, 0, 16}},
    {"small_corner", {2.5, 0.4, 12}},
};

TEST(CutterOnLine, LowestPointAndNormalOnEveryFaceAsTheCrossSectionsGiveThem)
{
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> unit(-1, 1);
    for (const Cutter& cutter : kCutters) {
        const CutterSolid& c = cutter.solid;
        const double Rc = c.R + c.r;
        for (double tilt : {0.0, 1e-6, 10.0, 35.0, 70.0}) {
            for (double toward : {0.0, 127.0}) {
                const Vec3 tip{1.5, -2, 3}, axis = Tilted(tilt, toward);
                int met = 0;
                for (int k = 0; k < 60; ++k) {
                    // Around the axis's shadow, where most lines meet the solid.
                    const double along = (unit(rng) + 1) / 2 * c.fluteLength;
                    const double x = tip.x + along * axis.x + unit(rng) * Rc * 1.1;
                    const double y = tip.y + along * axis.y + unit(rng) * Rc * 1.1;
                    const auto got = CutterOnLine(c, tip, axis, x, y, false);
                    const RefPoint want = ReferenceAtPose(c, tip, axis, x, y, 4000);
                    SCOPED_TRACE(cutter.name + " tilt " + std::to_string(tilt) + " line " +
                                 std::to_string(x) + ", " + std::to_string(y));
                    ASSERT_EQ(got.meets, want.meets);
                    if (!want.meets) continue;
                    ++met;
                    EXPECT_LE(NormalError(got.z, want), 1e-12 * Rc);
                    EXPECT_NEAR(Len(got.normal), 1, 1e-12);
                    // On a seam the faces share their normal, but for the flat end mill's rim.
                    if (c.r > 0) {
                        EXPECT_NEAR(got.normal.z, want.nz, 1e-7);
                    }
                }
                EXPECT_GT(met, 10);
            }
        }
    }
}

// The faces by name, each with a line that enters by it and the normal it must give. A line
// that grazes a wall is held to its height along the wall's normal only.
TEST(CutterOnLine, EachFaceGivesItsOwnNormal)
{
    const CutterSolid bull{3, 2, 20}, flat{4, 0, 16};
    const Vec3 tip{0, 0, 0}, up{0, 0, 1};
    const double s = std::sqrt(0.5);
    struct Row {
        std::string name;
        CutterSolid cutter;
        Vec3 axis;
        double x, y, z;
        Vec3 normal;
    };
    const Row rows[] = {
        {"flat end of an upright tool", bull, up, 1, 2, 0, {0, 0, -1}},
        {"corner of an upright tool",
         bull,
         up,
         4,
         0,
         2 - std::sqrt(3.0),
         {0.5, 0, -std::sqrt(0.75)}},
        {"corner's outer rim, grazed", bull, up, 5, 0, 2, {1, 0, 0}},
        {"shank of a tool leaning 45 degrees", bull, {s, 0, s}, 15 * s, 0, 5 * s, {s, 0, -s}},
        {"top of a tool upside down", bull, {0, 0, -1}, 1, 1, -20, {0, 0, -1}},
        {"flat end mill's flat", flat, up, 3.9, 0, 0, {0, 0, -1}},
        {"tilted flat end mill's flat", flat, {s, 0, s}, 2 * s, 1, -2 * s, {-s, 0, -s}},
        {"tilted flat end mill's side", flat, {s, 0, s}, 10 * s, 0, 2 * s, {s, 0, -s}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto got = CutterOnLine(row.cutter, tip, row.axis, row.x, row.y, false);
        ASSERT_TRUE(got.meets);
        EXPECT_LE(std::fabs(got.z - row.z) * std::fabs(row.normal.z), 1e-13);
        EXPECT_NEAR(got.normal.x, row.normal.x, 1e-12);
        EXPECT_NEAR(got.normal.y, row.normal.y, 1e-12);
        EXPECT_NEAR(got.normal.z, row.normal.z, 1e-12);
    }
    // Grazed, the rim's height is still found to the last bits.
    EXPECT_NEAR(CutterOnLine(bull, tip, up, 5, 0, false).z, 2, 1e-14);
}

// A line that misses: the point given is where the line passes nearest to the solid, and the
// normal points from the solid toward it, level unless the nearest point is on the top.
TEST(CutterOnLine, NearestPointOfALineThatMisses)
{
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> unit(-1, 1);
    for (const Cutter& cutter : kCutters) {
        const CutterSolid& c = cutter.solid;
        for (double tilt : {0.0, 20.0, 60.0}) {
            const Vec3 tip{0, 0, 0}, a = Tilted(tilt, 30);
            // The distance from a point to the solid: in its meridian half-plane (rho, h), to
            // the profile's pieces, two rectangles and the corner's quarter disc.
            auto distance = [&](Vec3 P) {
                const double h = Dot(P, a), rho = Len(Sub(P, Mul(a, h)));
                auto toBox = [&](double r0, double r1, double h0, double h1) {
                    return std::hypot(std::max({r0 - rho, rho - r1, 0.0}),
                                      std::max({h0 - h, h - h1, 0.0}));
                };
                auto toSegment = [&](double x0, double y0, double x1, double y1) {
                    const double dx = x1 - x0, dy = y1 - y0, L2 = dx * dx + dy * dy;
                    const double t =
                        L2 > 0 ? std::clamp(((rho - x0) * dx + (h - y0) * dy) / L2, 0.0, 1.0) : 0;
                    return std::hypot(rho - (x0 + t * dx), h - (y0 + t * dy));
                };
                double d = std::min(toBox(0, c.R + c.r, c.r, c.fluteLength), toBox(0, c.R, 0, c.r));
                if (c.r > 0) {
                    const double u = rho - c.R, v = h - c.r;
                    if (u >= 0 && v <= 0) d = std::min(d, std::max(0.0, std::hypot(u, v) - c.r));
                    d = std::min(
                        {d, toSegment(c.R, c.r, c.R + c.r, c.r), toSegment(c.R, c.r, c.R, 0)});
                }
                return d;
            };
            int missed = 0;
            for (int k = 0; k < 40 && missed < 8; ++k) {
                const double reach = c.R + c.r + c.fluteLength * std::sin(tilt * kDeg) + 3;
                const double x = unit(rng) * reach, y = unit(rng) * reach;
                const auto got = CutterOnLine(c, tip, a, x, y, true);
                if (got.meets) continue;
                ++missed;
                SCOPED_TRACE(cutter.name + " tilt " + std::to_string(tilt));
                // The least distance along the line, sampled and refined by golden section.
                double lo = -c.fluteLength - 5, hi = c.fluteLength + 5;
                const double g = (std::sqrt(5.0) - 1) / 2;
                for (int i = 0; i < 100; ++i) {
                    const double z1 = hi - g * (hi - lo), z2 = lo + g * (hi - lo);
                    if (distance({x, y, z1}) < distance({x, y, z2}))
                        hi = z2;
                    else
                        lo = z1;
                }
                const double least = distance({x, y, (lo + hi) / 2});
                EXPECT_LE(distance({x, y, got.z}), least + 1e-12);
                EXPECT_NEAR(Len(got.normal), 1, 1e-9);
                EXPECT_LE(std::fabs(got.normal.z), 1e-6);
            }
            EXPECT_GT(missed, 0);
        }
    }
}

// A path's move, and lines it is checked on besides random ones.
struct Move {
    std::string name;
    CutterSolid cutter;
    Pose from, to;
    std::vector<std::pair<double, double>> lines = {};
    swept::TipPath path = {};
};

swept::TipPath Arc(Vec3 centre, Vec3 normal, Vec3 start, double turnDegrees, double rho0,
                   double rho1, double height0 = 0, double height1 = 0)
{
    swept::TipPath p;
    p.kind = swept::TipPath::Kind::Arc;
    p.centre = centre;
    p.normal = Unit(normal);
    p.start = Unit(Sub(start, Mul(p.normal, Dot(start, p.normal))));
    p.turn = turnDegrees * kDeg;
    p.rho0 = rho0;
    p.rho1 = rho1;
    p.height0 = height0;
    p.height1 = height1;
    return p;
}

swept::TipPath Curve(unsigned degree, std::vector<double> knots, std::vector<Vec3> points,
                     std::vector<double> weights = {})
{
    if (weights.empty()) weights.assign(points.size(), 1);
    swept::TipPath p;
    p.kind = swept::TipPath::Kind::Curve;
    p.curve = std::make_shared<const swept::NurbsCurve>(degree, std::move(knots), std::move(points),
                                                        std::move(weights));
    p.first = p.curve->First();
    p.last = p.curve->Last();
    return p;
}

// A move whose tip runs on the path, its poses' tips the path's ends.
Move OnPath(std::string name, CutterSolid cutter, swept::TipPath path, Vec3 a0, Vec3 a1)
{
    const Pose p0{{}, a0}, p1{{}, a1};
    return {
        std::move(name), cutter, {PathTip(path, p0, p1, 0), a0}, {PathTip(path, p0, p1, 1), a1}, {},
        std::move(path)};
}

std::vector<Move> Moves()
{
    const Vec3 up{0, 0, 1};
    const CutterSolid bull{3, 2, 20}, ball{0, 3, 18}, flat{4, 0, 16}, small{2.5, 0.4, 12};
    return {
        {"three_axis_pass_bull_nose", bull, {{0, 0, 0}, up}, {{12, 1, 0}, up}},
        {"three_axis_ramp_ball", ball, {{0, 0, 2}, up}, {{8, -3, -1}, up}},
        {"three_axis_pass_flat", flat, {{0, 0, 0}, up}, {{10, 4, -0.5}, up}},
        {"lead_and_tilt_fixed_axis",
         bull,
         {{0, 0, 0}, Tilted(12, 20)},
         {{9, 0, 0}, Tilted(12, 20)}},
        {"flat_end_tilted_pass", flat, {{0, 0, 0}, Tilted(8, 200)}, {{7, 2, 0}, Tilted(8, 200)}},
        {"plunge_along_the_axis", bull, {{0, 0, 6}, up}, {{0, 0, -2}, up}},
        {"tilted_plunge_ball",
         ball,
         {{0, 0, 5}, Tilted(25, 45)},
         {Mul(Tilted(25, 45), -6), Tilted(25, 45)}},
        {"five_axis_finishing_step",
         bull,
         {{0, 0, 0}, Tilted(15, 0)},
         {{1, 0.3, -0.1}, Tilted(15.6, 4)}},
        {"five_axis_turning_pass", small, {{0, 0, 0}, Tilted(5, 90)}, {{10, 0, 1}, Tilted(35, 10)}},
        {"five_axis_ball_sweep", ball, {{0, 0, 0}, Tilted(30, 180)}, {{6, 6, 0}, Tilted(30, 0)}},
        {"five_axis_flat_end", flat, {{0, 0, 0}, Tilted(20, 90)}, {{6, -2, 1}, Tilted(3, 270)}},
        {"turn_about_the_tip_bull_nose",
         bull,
         {{0, 0, 0}, Tilted(40, 180)},
         {{0, 0, 0}, Tilted(40, 0)}},
        {"turn_about_the_tip_flat",
         flat,
         {{1, 1, 0}, Tilted(30, 90)},
         {{1, 1, 0}, Tilted(10, 200)}},
        {"turn_about_the_tip_ball", ball, {{0, 0, 0}, up}, {{0, 0, 0}, Tilted(60, 30)}},
        {"tiny_turn_beside_a_pure_translation",
         bull,
         {{0, 0, 0}, up},
         {{8, 0, 0}, Tilted(1e-6, 90)}},
        {"no_motion", small, {{0, 0, 0}, Tilted(10, 10)}, {{0, 0, 0}, Tilted(10, 10)}},
        // Turns of 40 degrees in one move, whose lowest point on the line named has two
        // minima in time, tenths of a millimetre apart in height.
        {"wide_turn_flat_end",
         {1.0157351302462856, 0, 3.0217124529775132},
         {{-2.5676001420929309, -3.2172004566521522, -1.4627906278121756},
          {-0.1221630619003073, -0.098785527745171395, 0.98758169576762089}},
         {{-1.609674342415039, -4.1421722165704526, -0.57149439719240014},
          {-0.46778785353374625, 0.46122898700742632, 0.75395115599778328}},
         {{-1.1705263199313705, -4.0665031925851958}}},
        {"wide_turn_bull_nose",
         {1.0226000774264778, 1.7661377082255831, 8.3304234099476631},
         {{1.61412056432092, -4.2427064591594803, -0.82163255059974127},
          {-0.085859546730349526, -0.099009953918521534, 0.99137539169595645}},
         {{-0.36158638503424956, -6.2369806897623805, -0.47523585645503347},
          {0.14339820523562627, 0.12197776939659628, 0.98211933007564411}},
         {{-0.044766930286908035, -6.5184151642341739}}},
        OnPath("arc_in_xy_bull_nose", bull, Arc({1, 2, 0}, up, {1, 0, 0}, 120, 8, 8), up, up),
        OnPath("full_circle_ball", ball, Arc({0, 0, -1}, up, {0, 1, 0}, 360, 6, 6), up, up),
        OnPath("clockwise_arc_flat_end", flat, Arc({0, 0, 0}, {0, 0, -1}, {1, 1, 0}, 75, 5, 5), up,
               up),
        OnPath("helix_flat_end", flat, Arc({0, 0, 0}, up, {1, 0, 0}, 540, 5, 5, 0, -3), up, up),
        OnPath("helix_ball_tilted", ball, Arc({0, 0, 0}, up, {0, -1, 0}, 400, 4, 4, 1, -2),
               Tilted(15, 30), Tilted(15, 30)),
        OnPath("flat_spiral_bull_nose", bull, Arc({0, 0, 0}, up, {1, 0, 0}, 720, 2, 9), up, up),
        OnPath("spiral_out_of_the_centre_ball", ball, Arc({1, 1, 0}, up, {1, 0, 0}, 300, 0, 6), up,
               up),
        OnPath("arc_in_a_tilted_plane", small, Arc({0, 0, 0}, Tilted(40, 60), {1, 0, 0}, 200, 6, 6),
               up, up),
        OnPath("arc_with_a_turning_axis", bull, Arc({0, 0, 0}, up, {1, 0, 0}, 90, 7, 7),
               Tilted(10, 0), Tilted(30, 90)),
        OnPath("flat_end_arc_turning_axis", flat, Arc({0, 0, 0}, up, {0, 1, 0}, 160, 5, 3, 0, 1),
               Tilted(25, 200), Tilted(5, 90)),
        OnPath("cubic_curve_of_three_spans", bull,
               Curve(3, {0, 0, 0, 0, 1, 2, 3, 3, 3, 3},
                     {{0, 0, 0}, {4, 3, 0.5}, {8, -3, 0}, {12, 4, -0.5}, {16, -2, 0}, {20, 0, 0}}),
               Tilted(10, 90), Tilted(10, 90)),
        OnPath(
            "rational_quarter_circle_ball", ball,
            Curve(2, {0, 0, 0, 1, 1, 1}, {{8, 0, 0}, {8, 8, 0}, {0, 8, 0}}, {1, std::sqrt(0.5), 1}),
            up, Tilted(20, 45)),
        OnPath(
            "rational_cubic_flat_end", flat,
            Curve(3, {0, 0, 0, 0, 0.4, 1, 1, 1, 1},
                  {{0, 0, 1}, {3, 5, 0}, {6, -4, 0}, {10, 6, -1}, {12, 0, 0}}, {1, 3, 0.4, 2, 1}),
            Tilted(15, 0), Tilted(20, 270)),
    };
}

void PrintTo(const Move& m, std::ostream* os) { *os << m.name; }

class EveryMove : public testing::TestWithParam<Move> {};

TEST_P(EveryMove, LowestOnEachLineAsDenseSamplingFindsIt)
{
    const Move& m = GetParam();
    const MachinedMove move(m.cutter, m.from, m.to, m.path);
    const auto& b = move.bounds();
    const double Rc = m.cutter.R + m.cutter.r;
    std::mt19937_64 rng(std::hash<std::string>{}(m.name));
    std::uniform_real_distribution<double> along(0, 1);
    // Random lines over the move's rectangle, and lines through the tip's path.
    std::vector<std::pair<double, double>> lines;
    for (int k = 0; k < 16; ++k)
        lines.push_back({b.x0 + along(rng) * (b.x1 - b.x0), b.y0 + along(rng) * (b.y1 - b.y0)});
    for (double t : {0.0, 0.37, 0.61, 1.0}) {
        const Vec3 p = PathTip(m.path, m.from, m.to, t);
        lines.push_back({p.x, p.y});
        lines.push_back({p.x + 0.3 * Rc, p.y - 0.2 * Rc});
    }
    lines.insert(lines.end(), m.lines.begin(), m.lines.end());
    int met = 0;
    for (const auto& [x, y] : lines) {
        SCOPED_TRACE("line " + std::to_string(x) + ", " + std::to_string(y));
        const auto got = move.Lowest(x, y);
        const RefPoint want = ReferenceOverMove(m.cutter, m.from, m.to, x, y, 1500, m.path);
        ASSERT_EQ(got.has_value(), want.meets) << (got ? got->z : want.z);
        if (!got) continue;
        ++met;
        EXPECT_LE(NormalError(got->z, want), 1e-9 * Rc) << got->z << " against " << want.z;
        // Never below what the cutter reaches at the instant it names.
        EXPECT_LE(got->z, want.z + 1e-9 * Rc / std::max(std::fabs(want.nz), 1e-3));
        EXPECT_GE(got->z, b.z0);
        EXPECT_GE(got->tau, 0);
        EXPECT_LE(got->tau, 1);
    }
    EXPECT_GT(met, 4);
}

INSTANTIATE_TEST_SUITE_P(Paths, EveryMove, testing::ValuesIn(Moves()),
                         [](const testing::TestParamInfo<Move>& info) { return info.param.name; });

// A cutter drawn at random, a quarter of them flat ends, and the axes at a move's ends: the first
// leaning up to `lean` degrees, the last turned from it by up to `turn` degrees (the first again
// where the turned axis would stand no higher than z = 0.3).
struct DrawnCutter {
    CutterSolid cutter;
    Vec3 a0, a1;
};

DrawnCutter RandomCutterAndAxes(std::mt19937_64& rng, double lean, double turn)
{
    std::uniform_real_distribution<double> unit(-1, 1), share(0, 1);
    CutterSolid c{3 * share(rng), share(rng) < 0.25 ? 0 : 0.5 + 2 * share(rng), 0};
    c.fluteLength = c.r + 2 + 10 * share(rng);
    const Vec3 a0 = Tilted(lean * share(rng), 360 * share(rng));
    const Vec3 across = Unit(Cross(a0, {unit(rng), unit(rng), unit(rng)}));
    const double angle = turn * kDeg * share(rng);
    const Vec3 a1 = Add(Mul(a0, std::cos(angle)), Mul(across, std::sin(angle)));
    return {c, a0, a1.z > 0.3 ? a1 : a0};
}

// Moves drawn at random: cutters of every kind, axes leaning up to 40 degrees and turning up to
// 60 in a move, plunges and turns about the tip among them.
TEST(MachinedMove, RandomMovesAsDenseSamplingFindsThem)
{
    std::mt19937_64 rng(2024);
    std::uniform_real_distribution<double> unit(-1, 1), share(0, 1);
    int met = 0;
    for (int k = 0; k < 24; ++k) {
        const auto [c, a0, a1] = RandomCutterAndAxes(rng, 40, 60);
        Vec3 u{3 * unit(rng), 3 * unit(rng), unit(rng)};
        if (k % 6 == 1) u = {};                        // a turn about the tip
        if (k % 6 == 4) u = Mul(a0, -3 * share(rng));  // a plunge
        const Pose p0{{5 * unit(rng), 5 * unit(rng), 2 * unit(rng)}, a0};
        const Pose p1{Add(p0.tip, u), a1};
        const MachinedMove move(c, p0, p1);
        const auto& b = move.bounds();
        for (int i = 0; i < 5; ++i) {
            const double x = b.x0 + share(rng) * (b.x1 - b.x0),
                         y = b.y0 + share(rng) * (b.y1 - b.y0);
            SCOPED_TRACE("move " + std::to_string(k) + " line " + std::to_string(i));
            const auto got = move.Lowest(x, y);
            const RefPoint want = ReferenceOverMove(c, p0, p1, x, y);
            ASSERT_EQ(got.has_value(), want.meets);
            if (!got) continue;
            ++met;
            EXPECT_LE(NormalError(got->z, want), 1e-9 * (c.R + c.r));
        }
    }
    EXPECT_GT(met, 40);
}

// Arcs and curves drawn at random: circles' arcs, helices and spirals in planes leaning up to 50
// degrees, turning up to a turn and a half; curves of degree 1 to 4 with weights from 0.3 to 3;
// every kind of cutter, axes leaning up to 30 degrees and turning up to 40 in a move.
TEST(MachinedMove, RandomArcsAndCurvesAsDenseSamplingFindThem)
{
    std::mt19937_64 rng(2027);
    std::uniform_real_distribution<double> unit(-1, 1), share(0, 1);
    int met = 0;
    for (int k = 0; k < 24; ++k) {
        const auto [c, a0, a1] = RandomCutterAndAxes(rng, 30, k % 3 == 0 ? 0 : 40);
        swept::TipPath path;
        if (k % 2 == 0) {
            const double rho0 = k % 8 == 2 ? 0 : 1 + 8 * share(rng);
            const double rho1 = k % 4 == 0 ? rho0 : 8 * share(rng);
            path = Arc({5 * unit(rng), 5 * unit(rng), unit(rng)},
                       Tilted(50 * share(rng), 360 * share(rng)), {unit(rng), unit(rng), unit(rng)},
                       10 + 530 * share(rng), rho0, rho1, 0, k % 6 == 4 ? 4 * unit(rng) : 0);
        } else {
            const unsigned degree = 1 + static_cast<unsigned>(4 * share(rng));
            const std::size_t points = degree + 1 + static_cast<std::size_t>(4 * share(rng));
            std::vector<double> knots(degree + 1, 0);
            for (std::size_t i = degree + 1; i < points; ++i)
                knots.push_back(knots.back() + 0.2 + share(rng));
            knots.insert(knots.end(), degree + 1, knots.back() + 0.2 + share(rng));
            std::vector<Vec3> P;
            std::vector<double> w;
            Vec3 at{5 * unit(rng), 5 * unit(rng), 0};
            for (std::size_t i = 0; i < points; ++i) {
                P.push_back(at);
                at = Add(at, {6 * unit(rng), 6 * unit(rng), unit(rng)});
                w.push_back(k % 4 == 1 ? 1 : 0.3 + 2.7 * share(rng));
            }
            path = Curve(degree, knots, P, w);
        }
        const Move m = OnPath("random", c, path, a0, a1);
        const MachinedMove move(c, m.from, m.to, m.path);
        const auto& b = move.bounds();
        for (int i = 0; i < 6; ++i) {
            // Half of them near the tip's path, where the cutter meets most lines.
            double x = b.x0 + share(rng) * (b.x1 - b.x0), y = b.y0 + share(rng) * (b.y1 - b.y0);
            if (i % 2 == 0) {
                const Vec3 p = PathTip(m.path, m.from, m.to, share(rng));
                x = p.x + (c.R + c.r) * unit(rng);
                y = p.y + (c.R + c.r) * unit(rng);
            }
            SCOPED_TRACE("move " + std::to_string(k) + " line " + std::to_string(i));
            const auto got = move.Lowest(x, y);
            const RefPoint want = ReferenceOverMove(c, m.from, m.to, x, y, 1500, m.path);
            ASSERT_EQ(got.has_value(), want.meets);
            if (!got) continue;
            ++met;
            EXPECT_LE(NormalError(got->z, want), 1e-9 * (c.R + c.r));
        }
    }
    EXPECT_GT(met, 60);
}

// Three-axis moves whose swept solid is known in closed form: an upright cutter moving level
// leaves the profile itself across its path; a plunge leaves its last pose.
TEST(MachinedMove, LevelPassesLeaveTheProfileAcrossTheirPath)
{
    const Vec3 up{0, 0, 1};
    for (const CutterSolid& c :
         {CutterSolid{3, 2, 20}, CutterSolid{0, 3, 18}, CutterSolid{4, 0, 16}}) {
        const MachinedMove pass(c, {{0, 0, 1}, up}, {{50, 0, 1}, up});
        for (double across : {0.0, 0.5, 2.9, 3.0, 3.7, 4.99, 5.0, 5.2}) {
            const auto got = pass.Lowest(20, across);
            const double Rc = c.R + c.r;
            if (across > Rc) {
                EXPECT_FALSE(got) << across;
                continue;
            }
            ASSERT_TRUE(got) << across;
            const double out = std::max(0.0, across - c.R);
            EXPECT_NEAR(got->z, 1 + c.r - std::sqrt((c.r - out) * (c.r + out)), 1e-14) << across;
        }
        const MachinedMove plunge(c, {{2, 3, 10}, up}, {{2, 3, -4}, up});
        const auto bottom = plunge.Lowest(2, 3);
        ASSERT_TRUE(bottom);
        EXPECT_EQ(bottom->z, -4);
        EXPECT_EQ(bottom->tau, 1);
    }
}

TEST(MachinedMove, TurningAboutTheTipLeavesTheTipItselfOnItsLine)
{
    const MachinedMove turn({0, 3, 18}, {{1, 2, 3}, Tilted(50, 0)}, {{1, 2, 3}, Tilted(50, 180)});
    const auto got = turn.Lowest(1, 2);
    ASSERT_TRUE(got);
    EXPECT_NEAR(got->z, 3, 1e-12);
    EXPECT_EQ(turn.pieces(), 100u);
}

// A caller that holds a height asks only for what lies below it: the same answer when there is
// one, nothing when there is none.
TEST(MachinedMove, ACeilingLeavesOnlyWhatLiesBelowIt)
{
    const MachinedMove move({3, 2, 20}, {{0, 0, 0}, Tilted(10, 0)}, {{5, 1, -1}, Tilted(14, 30)});
    for (double x : {1.0, 2.5, 4.0}) {
        const auto free = move.Lowest(x, 0.5);
        ASSERT_TRUE(free);
        const auto above = move.Lowest(x, 0.5, free->z + 1e-6);
        ASSERT_TRUE(above);
        EXPECT_EQ(above->z, free->z);
        EXPECT_FALSE(move.Lowest(x, 0.5, free->z));
        EXPECT_FALSE(move.Lowest(x, 0.5, free->z - 1));
    }
}

// Lines outside the rectangle the move gives never meet the swept solid.
TEST(MachinedMove, TheBoundsHoldTheSweptSolid)
{
    for (const Move& m : Moves()) {
        const MachinedMove move(m.cutter, m.from, m.to, m.path);
        const auto& b = move.bounds();
        const double margin = 1e-6;
        for (double t = 0; t <= 1; t += 0.125) {
            const double x = b.x0 + t * (b.x1 - b.x0), y = b.y0 + t * (b.y1 - b.y0);
            for (const auto& [px, py] : {std::pair{b.x0 - margin, y}, std::pair{b.x1 + margin, y},
                                         std::pair{x, b.y0 - margin}, std::pair{x, b.y1 + margin}})
                EXPECT_FALSE(ReferenceOverMove(m.cutter, m.from, m.to, px, py, 300, m.path).meets)
                    << m.name << " at " << px << ", " << py;
        }
    }
}

TEST(MachinedMove, RefusesACutterOrPoseThatCannotMove)
{
    const Pose p{{0, 0, 0}, {0, 0, 1}};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const CutterSolid& c :
         {CutterSolid{-1, 2, 20}, CutterSolid{3, -0.1, 20}, CutterSolid{3, 2, 1},
          CutterSolid{nan, 2, 20}, CutterSolid{3, 2, 1e200}})
        EXPECT_THROW(MachinedMove(c, p, p), swept::SweepError);
    EXPECT_THROW(MachinedMove({3, 2, 20}, p, {{1, 0, 0}, {0, 0, 0}}), swept::SweepError);
    EXPECT_THROW(MachinedMove({3, 2, 20}, p, {{nan, 0, 0}, {0, 0, 1}}), swept::SweepError);
    EXPECT_NO_THROW(MachinedMove({3, 0, 20}, p, {{1, 0, 0}, {0, 0, 1}}));
    // A helix of 16 million turns, more pieces than a move is cut into; a lift below 0.
    const swept::TipPath helix = Arc({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 360 * 16e6, 5, 5, 0, -1);
    EXPECT_THROW(MachinedMove({3, 2, 20}, p, p, helix), swept::SweepError);
    EXPECT_THROW(MachinedMove({3, 2, 20}, p, p, {}, -1e-9), swept::SweepError);
}

}  // namespace

namespace {

using machined::NodeBlock;
using machined::NodeGrid;
using machined::NodesAlong;

TEST(NodeGrid, NodesAlongASideTakeTheLastOneARoundingShort)
{
    struct Row {
        double a, b, spacing;
        std::uint64_t nodes;
    };
    const Row rows[] = {
        {0, 10, 1, 11},
        {0, 10, 3, 4},
        {0, 0.3, 0.1, 4},  // 0.3 / 0.1 is 2.9999999999999996
        {0, 1, 0.3, 4},
        {-5, 55, 0.06, 1001},
        {2, 2, 0.5, 1},
        {0, 1 - 1e-12, 0.25, 5},  // short of a whole cell by less than the allowance
        {0, 1 - 1e-6, 0.25, 4},   // short by more
    };
    for (const Row& r : rows)
        EXPECT_EQ(NodesAlong(r.a, r.b, r.spacing), r.nodes)
            << r.a << " " << r.b << " " << r.spacing;
}

TEST(NodeGrid, NodesWithinTakeEveryNodeOfTheRangeAndStayInTheBlock)
{
    const NodeGrid g{-1, 2, 0.5, 40, 30};
    const NodeBlock block{5, 35, 0, 20};
    const NodeBlock b = machined::NodesWithin(g, block, 1.2, 3.0, 4.1, 4.1);
    for (std::uint64_t i = block.i0; i < block.i1; ++i)
        if (g.X(i) >= 1.2 && g.X(i) <= 3.0) {
            EXPECT_TRUE(i >= b.i0 && i < b.i1) << i;
        }
    EXPECT_LE(b.Width(), 6u);
    EXPECT_GE(b.j0, block.j0);
    EXPECT_TRUE(machined::NodesWithin(g, block, 100, 101, 0, 10).Empty());
    const NodeBlock all = machined::NodesWithin(g, block, -1e9, 1e9, -1e9, 1e9);
    EXPECT_EQ(all.i0, block.i0);
    EXPECT_EQ(all.i1, block.i1);
    EXPECT_EQ(all.j1, block.j1);
}

// A slanted square of two triangles, a wall seen edge-on, and a roof above part of them.
TEST(DesignHeights, EachLineTakesTheHighestPointItMeets)
{
    const NodeGrid g{0, 0, 0.25, 17, 17};  // 0 to 4 both ways
    const NodeBlock block{0, 17, 0, 17};
    std::vector<double> h(17 * 17, std::numeric_limits<double>::quiet_NaN());
    auto plane = [](double x, double y) { return 0.5 * x + 0.25 * y; };
    const Vec3 a{0, 0, plane(0, 0)}, b{3, 0, plane(3, 0)}, c{3, 3, plane(3, 3)},
        d{0, 3, plane(0, 3)};
    machined::RaiseToTriangle(g, block, {a, b, c}, h.data());
    machined::RaiseToTriangle(g, block, {a, c, d}, h.data());
    for (std::uint64_t j = 0; j < 17; ++j)
        for (std::uint64_t i = 0; i < 17; ++i) {
            const double x = g.X(i), y = g.Y(j), z = h[j * 17 + i];
            if (x <= 3 && y <= 3)
                EXPECT_NEAR(z, plane(x, y), 1e-15) << x << ", " << y;  // the diagonal too
            else
                EXPECT_TRUE(std::isnan(z)) << x << ", " << y;
        }
    // A wall along y = 3.5 from x = 1 to 2, up to z = 9 at x = 2: the lines on its shadow meet
    // it up to its top edge.
    machined::RaiseToTriangle(g, block, {{1, 3.5, 0}, {2, 3.5, 0}, {2, 3.5, 9}}, h.data());
    for (std::uint64_t i = 0; i < 17; ++i) {
        const double x = g.X(i), z = h[14 * 17 + i];
        if (x >= 1 && x <= 2)
            EXPECT_NEAR(z, 9 * (x - 1), 1e-12) << x;
        else
            EXPECT_TRUE(std::isnan(z)) << x;
    }
    // A roof over part of the square, higher than it: it wins there, not elsewhere.
    machined::RaiseToTriangle(g, block, {{0, 0, 5}, {1, 0, 5}, {0, 1, 5}}, h.data());
    EXPECT_EQ(h[0], 5);
    EXPECT_EQ(h[2 * 17 + 2], 5);  // (0.5, 0.5), on the roof's edge
    EXPECT_NEAR(h[3 * 17 + 3], plane(0.75, 0.75), 1e-15);
    // Lower than what is there already: nothing changes.
    const std::vector<double> before = h;
    machined::RaiseToTriangle(g, block, {{0, 0, -5}, {4, 0, -5}, {0, 4, -5}}, h.data());
    for (std::size_t n = 0; n < h.size(); ++n)
        if (!std::isnan(before[n])) {
            EXPECT_EQ(h[n], before[n]);
        }
}

// A sliver seen edge-on whose edge falls 4e34 from near the grid: a line on it stands between
// the edge's own heights, where interpolating from the far end would cancel to 0.
TEST(DesignHeights, AnEdgeOnSliverKeepsEachLineBetweenItsEdgesHeights)
{
    const NodeGrid g{-2, -2, 0.5, 9, 9};
    const NodeBlock block{0, 9, 0, 9};
    std::vector<double> h(81, std::numeric_limits<double>::quiet_NaN());
    const double far = -4.03981033463327e34, near = -15032385536;
    machined::RaiseToTriangle(g, block, {{0, 1, near}, {far, far, far}, {far, far, far}}, h.data());
    int met = 0;
    for (double z : h)
        if (!std::isnan(z)) {
            ++met;
            EXPECT_GE(z, far);
            EXPECT_LE(z, near);
        }
    EXPECT_GT(met, 0);
}

}  // namespace
