#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "math/machining/scallop.h"
#include "math/machining/surface_rays.h"

namespace {

using machining::Cutter;
using machining::kEndlessShank;
using machining::Part;
using machining::Passes;
using machining::PassProfile;
using machining::Pattern;
using machining::Pose;
using machining::ProfilePoint;
using machining::Refusal;
using machining::ScallopSolver;

constexpr double kPi = std::numbers::pi;

struct V2 {
    double c, n;
};

// The cutter as a solid, from scratch: the lower quarter of the corner torus, the shank and,
// with a flute length, the shank's flat top, swept about the axis a = (sin L cos T, sin T,
// cos L cos T) in (f, c, N), tip at the origin. Rays through its shadow along f are met by
// scanning the sweep angle and each generator, with no use of the profile's formulation.
class BruteCutter {
public:
    BruteCutter(Cutter k, Pose p, double fluteLength = kEndlessShank)
        : k_(k), top_(fluteLength != kEndlessShank), shank_(top_ ? fluteLength - k.r : 1e3)
    {
        const double L = p.leadDegrees * kPi / 180, T = p.tiltDegrees * kPi / 180;
        a_[0] = std::sin(L) * std::cos(T);
        a_[1] = std::sin(T);
        a_[2] = std::cos(L) * std::cos(T);
        // e1 = a x f normalised, e2 = a x e1.
        const double n = std::hypot(a_[2], a_[1]);
        e1_[0] = 0;
        e1_[1] = a_[2] / n;
        e1_[2] = -a_[1] / n;
        e2_[0] = a_[1] * e1_[2] - a_[2] * e1_[1];
        e2_[1] = a_[2] * e1_[0] - a_[0] * e1_[2];
        e2_[2] = a_[0] * e1_[1] - a_[1] * e1_[0];
        // The contact: the lowest point, the solid's support point for -N (the flat's middle
        // where the flat end lies on the surface).
        const double w[3] = {0, 0, -1};
        // w - (w.a) a, its N component -(1 - aN^2) written from its parts.
        const double wp[3] = {a_[2] * a_[0], a_[2] * a_[1], -(a_[0] * a_[0] + a_[1] * a_[1])};
        const double len = std::sqrt(wp[0] * wp[0] + wp[1] * wp[1] + wp[2] * wp[2]);
        double p3[3];
        for (int i = 0; i < 3; ++i)
            p3[i] = k.r * a_[i] + (len > 1e-300 ? k.R * wp[i] / len : 0) + k.r * w[i];
        contact_ = {p3[1], p3[2]};
    }

    // A point of the generator at sweep angle al: t in [-1, 0) runs from the axis across the
    // flat end, t in [0, 1] down the corner's quarter from the flat's rim to the equator, t in
    // (1, 2] up the shank, t in (2, 3] across its top back to the axis.
    V2 point(double al, double t) const
    {
        const double b = std::clamp(t, 0.0, 1.0) * kPi / 2;
        const double rad = t < 0   ? k_.R * (1 + t)
                           : t > 2 ? (k_.R + k_.r) * (3 - t)
                                   : k_.R + k_.r * std::sin(b);
        const double up = k_.r * (1 - std::cos(b)) + (t > 1 ? (std::min(t, 2.0) - 1) * shank_ : 0);
        const double ca = std::cos(al), sa = std::sin(al);
        V2 v;
        v.c = rad * (ca * e1_[1] + sa * e2_[1]) + up * a_[1] - contact_.c;
        v.n = rad * (ca * e1_[2] + sa * e2_[2]) + up * a_[2] - contact_.n;
        return v;
    }

    // The extreme distance along the ray from o in direction e (unit) at which it meets the
    // shadow: the nearest (entering from below) or the farthest; nothing if it misses.
    std::optional<double> ray(V2 o, V2 e, bool farthest) const
    {
        auto crossing = [&](double al) -> std::optional<double> {
            std::optional<double> best;
            auto side = [&](double t) {
                const V2 p = point(al, t);
                return e.c * (p.n - o.n) - e.n * (p.c - o.c);
            };
            const int n = 48;
            double t0 = -1, f0 = side(-1);
            for (int i = 0; i <= n + (top_ ? 2 : 1); ++i) {
                const double t1 = i <= n ? double(i) / n : double(i - n + 1), f1 = side(t1);
                if ((f0 <= 0) != (f1 <= 0)) {
                    double lo = t0, hi = t1, flo = f0;
                    for (int it = 0; it < 80; ++it) {
                        const double mid = 0.5 * (lo + hi), fm = side(mid);
                        if ((fm <= 0) == (flo <= 0)) {
                            lo = mid;
                            flo = fm;
                        } else {
                            hi = mid;
                        }
                    }
                    const V2 p = point(al, 0.5 * (lo + hi));
                    const double lam = (p.c - o.c) * e.c + (p.n - o.n) * e.n;
                    if (lam > 0 && (!best || (farthest ? lam > *best : lam < *best))) best = lam;
                }
                t0 = t1;
                f0 = f1;
            }
            return best;
        };
        const int grid = 720;
        std::optional<double> best;
        int bestAt = 0;
        for (int i = 0; i < grid; ++i) {
            const auto lam = crossing(2 * kPi * i / grid);
            if (lam && (!best || (farthest ? *lam > *best : *lam < *best))) {
                best = lam;
                bestAt = i;
            }
        }
        if (!best) return best;
        // Golden-section refinement of the sweep angle about the best of the grid.
        auto value = [&](double al) {
            const auto lam = crossing(al);
            if (!lam) return 1e300;
            return farthest ? -*lam : *lam;
        };
        const double g = (std::sqrt(5.0) - 1) / 2;
        double lo = 2 * kPi * (bestAt - 1) / grid, hi = 2 * kPi * (bestAt + 1) / grid;
        double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
        double v1 = value(x1), v2 = value(x2);
        for (int it = 0; it < 60; ++it) {
            if (v1 < v2) {
                hi = x2;
                x2 = x1;
                v2 = v1;
                x1 = hi - g * (hi - lo);
                v1 = value(x1);
            } else {
                lo = x1;
                x1 = x2;
                v1 = v2;
                x2 = lo + g * (hi - lo);
                v2 = value(x2);
            }
        }
        const double v = std::min({v1, v2, farthest ? -*best : *best});
        return farthest ? -v : v;
    }

    // The profile's height at `across`: the lowest point of the shadow over it.
    std::optional<double> up(double across) const
    {
        const double depth = 100 * (k_.R + k_.r);
        const auto lam = ray({across, -depth}, {0, 1}, false);
        if (!lam) return lam;
        return *lam - depth;
    }

private:
    Cutter k_;
    double a_[3], e1_[3], e2_[3];
    bool top_;
    // An endless shank 1e3 long: long enough for every ray here, short enough to keep its digits.
    double shank_;
    V2 contact_;
};

// The surface seen from its axis: a ray from the axis through p, and the distance along it.
struct Polar {
    V2 origin, dir;
    double dist;
};
Polar FromAxis(double rho, ProfilePoint p)
{
    const V2 o{0, -rho};
    const double dc = p.across - o.c, dn = p.up - o.n, len = std::hypot(dc, dn);
    return {o, {dc / len, dn / len}, len};
}

// A point of the first pass's frame lies on the profile of pass i: pass i lies i stepovers
// along the surface, mirrored where zig-zag runs it the other way.
void ExpectOnPass(const BruteCutter& brute, const Passes& passes, double stepover, int i,
                  ProfilePoint p, double tol)
{
    const bool mirrored = passes.pattern == Pattern::Zigzag && i % 2 == 1;
    if (!passes.surfaceRadius) {
        const double own = p.across - i * stepover;
        const auto up = brute.up(mirrored ? -own : own);
        ASSERT_TRUE(up) << "pass " << i;
        EXPECT_NEAR(*up, p.up, tol) << "pass " << i;
        return;
    }
    const double rho = *passes.surfaceRadius;
    // Into the pass's frame: turned back about the axis, mirrored for zig-zag.
    const double beta = -i * stepover / rho;  // pass i is the first turned by beta
    const double c = std::cos(beta), s = std::sin(beta);
    const double dc = p.across, dn = p.up + rho;
    ProfilePoint own{c * dc + s * dn, -s * dc + c * dn - rho};
    if (mirrored) own.across = -own.across;
    const Polar at = FromAxis(rho, own);
    const auto lam = brute.ray(at.origin, at.dir, rho < 0);
    ASSERT_TRUE(lam) << "pass " << i;
    EXPECT_NEAR(*lam, at.dist, tol) << "pass " << i;
}

// Each cusp of the answer lies on the two passes it lies between: one way's on the first two,
// zig-zag's first on passes 0 and 1 and its second on passes 1 and 2.
void ExpectOnBothProfiles(const BruteCutter& brute, const Passes& passes,
                          const machining::Scallop& scallop, double tol)
{
    for (int i = 0; i < scallop.cuspCount; ++i) {
        SCOPED_TRACE(i == 0 ? "first cusp" : "second cusp");
        ExpectOnPass(brute, passes, scallop.stepover, i, scallop.cusps[i].point, tol);
        ExpectOnPass(brute, passes, scallop.stepover, i + 1, scallop.cusps[i].point, tol);
    }
}

double HeightOf(const Passes& passes, ProfilePoint p)
{
    if (!passes.surfaceRadius) return p.up;
    const double rho = *passes.surfaceRadius;
    const double d = std::hypot(p.across, p.up + rho);
    return rho > 0 ? d - rho : -rho - d;
}

struct Row {
    const char* name;
    Cutter cutter;
    Pose pose;
    std::optional<double> rho;
    Pattern pattern;
    double stepover;
    double flute = kEndlessShank;
    std::optional<Part> on = {};  // where the scallop's cusp lies, where the row is about it
};

class ScallopTable : public testing::TestWithParam<Row> {};

// Every scallop within 1e-9 (R + r) of the solid's own, each cusp on both its passes' profiles,
// the scallop the higher, and the stepover for its height the largest.
TEST_P(ScallopTable, CuspLiesOnBothPassesAndTheInverseIsTheLargest)
{
    const Row row = GetParam();
    const Passes passes{row.pattern, row.rho};
    const ScallopSolver solver(row.cutter, row.pose, passes, row.flute);
    const double scale = row.cutter.R + row.cutter.r;
    ASSERT_FALSE(solver.gouge()) << "depth " << solver.gouge()->depth;
    const auto answer = solver.forStepover(row.stepover);
    ASSERT_EQ(answer.refusal, Refusal::None);
    const auto& sc = answer.scallop;
    ASSERT_EQ(sc.cuspCount, row.pattern == Pattern::Zigzag ? 2 : 1);
    for (int i = 0; i < sc.cuspCount; ++i) {
        EXPECT_GE(sc.cusps[i].height, 0);
        EXPECT_NEAR(HeightOf(passes, sc.cusps[i].point), sc.cusps[i].height, 1e-12 * scale);
        EXPECT_LE(sc.cusps[i].height, sc.height);
    }
    EXPECT_NEAR(HeightOf(passes, sc.cusp), sc.height, 1e-12 * scale);
    if (row.on) {
        EXPECT_EQ(sc.on, *row.on);
    }
    const BruteCutter brute(row.cutter, row.pose, row.flute);
    ExpectOnBothProfiles(brute, passes, sc, 1e-9 * scale);

    const auto inverse = solver.forHeight(sc.height);
    ASSERT_EQ(inverse.refusal, Refusal::None);
    // At least this stepover, since its scallop is the height...
    EXPECT_GE(inverse.scallop.stepover, row.stepover - 1e-7 * scale);
    EXPECT_LE(inverse.scallop.height, sc.height + 1e-9 * scale);
    // ...and no more than that: a little wider is already above the height.
    const auto wider = solver.forStepover(inverse.scallop.stepover + 1e-7 * scale);
    if (wider.refusal == Refusal::None) {
        EXPECT_GT(wider.scallop.height, sc.height);
    }
}

const Cutter kBull{3, 2}, kBall{0, 3}, kWide{5, 0.5}, kTall{1, 4}, kFlatEnd{4, 0};

INSTANTIATE_TEST_SUITE_P(
    CuttersPosesSurfaces, ScallopTable,
    testing::Values(
        Row{"bull_flat_lead10_tilt5_oneway", kBull, {10, 5}, {}, Pattern::OneWay, 4},
        Row{"bull_flat_lead10_tilt5_zigzag", kBull, {10, 5}, {}, Pattern::Zigzag, 4},
        Row{"bull_flat_upright_oneway", kBull, {0, 0}, {}, Pattern::OneWay, 8},
        Row{"bull_flat_tilt20_oneway", kBull, {0, 20}, {}, Pattern::OneWay, 5},
        Row{"bull_flat_tilt20_zigzag", kBull, {0, 20}, {}, Pattern::Zigzag, 5},
        Row{"bull_flat_lead30_oneway", kBull, {30, 0}, {}, Pattern::OneWay, 6},
        Row{"bull_flat_negative_angles_oneway", kBull, {-15, -40}, {}, Pattern::OneWay, 3},
        Row{"bull_flat_lead_1e_minus6_oneway", kBull, {1e-6, 0}, {}, Pattern::OneWay, 7.5},
        Row{"bull_flat_tilt_1e_minus6_zigzag", kBull, {0, 1e-6}, {}, Pattern::Zigzag, 3.5},
        Row{"bull_flat_steep_oneway", kBull, {80, 10}, {}, Pattern::OneWay, 3},
        Row{"ball_flat_tilted_oneway", kBall, {25, -35}, {}, Pattern::OneWay, 2},
        Row{"wide_flat_lead45_tilt30_oneway", kWide, {45, 30}, {}, Pattern::OneWay, 4},
        Row{"tall_flat_lead5_tilt60_zigzag", kTall, {5, 60}, {}, Pattern::Zigzag, 3},
        Row{"bull_convex_lead10_tilt5_oneway", kBull, {10, 5}, 30.0, Pattern::OneWay, 4},
        Row{"bull_convex_lead10_tilt5_zigzag", kBull, {10, 5}, 30.0, Pattern::Zigzag, 4},
        Row{"bull_convex_small_upright_oneway", kBull, {0, 0}, 4.0, Pattern::OneWay, 5},
        Row{"bull_convex_tilt20_oneway", kBull, {0, 20}, 12.0, Pattern::OneWay, 3},
        Row{"wide_convex_lead45_tilt30_zigzag", kWide, {45, 30}, 50.0, Pattern::Zigzag, 4},
        Row{"bull_concave_tilt40_oneway", kBull, {0, 40}, -60.0, Pattern::OneWay, 3},
        Row{"bull_concave_lead60_tilt20_zigzag", kBull, {60, 20}, -40.0, Pattern::Zigzag, 3},
        Row{"ball_concave_lead20_oneway", kBall, {20, 0}, -15.0, Pattern::OneWay, 4},
        Row{"tall_concave_lead30_tilt30_oneway", kTall, {30, 30}, -25.0, Pattern::OneWay, 2},
        // A flute length: cusps on the shank's side, and on the rim of its top beyond it.
        Row{"bull_flat_tilt20_zigzag_shank",
            kBull,
            {0, 20},
            {},
            Pattern::Zigzag,
            6,
            8,
            Part::Shank},
        Row{"bull_flat_lead25_tilt20_zigzag_rim",
            kBull,
            {25, 20},
            {},
            Pattern::Zigzag,
            10.1,
            8,
            Part::Shank},
        Row{"bull_flat_lead25_tilt20_oneway_shank",
            kBull,
            {25, 20},
            {},
            Pattern::OneWay,
            10,
            8,
            Part::Shank},
        Row{"bull_flat_lead25_tilt20_oneway_corner",
            kBull,
            {25, 20},
            {},
            Pattern::OneWay,
            5,
            8,
            Part::Corner},
        Row{"bull_convex_lead25_tilt20_zigzag_rim",
            kBull,
            {25, 20},
            30.0,
            Pattern::Zigzag,
            8.16,
            8,
            Part::Shank},
        Row{"bull_concave_lead25_tilt20_zigzag_rim",
            kBull,
            {25, 20},
            -60.0,
            Pattern::Zigzag,
            11.3,
            8,
            Part::Shank},
        Row{"bull_concave_lead25_tilt_minus20_oneway",
            kBull,
            {25, -20},
            -60.0,
            Pattern::OneWay,
            9,
            8},
        // Flat end mills: the profile is the rim's ellipse, and the shank beyond it.
        Row{"flat_end_flat_lead10_tilt5_oneway", kFlatEnd, {10, 5}, {}, Pattern::OneWay, 3, 16},
        Row{"flat_end_flat_lead10_tilt5_zigzag", kFlatEnd, {10, 5}, {}, Pattern::Zigzag, 7, 16},
        Row{"flat_end_flat_lead30_zigzag",
            kFlatEnd,
            {30, 0},
            {},
            Pattern::Zigzag,
            6,
            16,
            Part::Corner},
        // Tilted, the flat seen edge on rises from the contact at its edge, where the shank
        // begins: the next pass's flat meets this one's shank.
        Row{"flat_end_flat_tilt10_oneway_shank",
            kFlatEnd,
            {0, 10},
            {},
            Pattern::OneWay,
            7,
            16,
            Part::Shank},
        Row{"bull_flat_upright_zigzag_flat", kBull, {0, 0}, {}, Pattern::Zigzag, 5, 20, Part::Flat},
        Row{"flat_end_convex_lead20_tilt10_zigzag",
            kFlatEnd,
            {20, 10},
            25.0,
            Pattern::Zigzag,
            5,
            16},
        Row{"flat_end_concave_lead40_tilt30_oneway",
            kFlatEnd,
            {40, 30},
            -50.0,
            Pattern::OneWay,
            3,
            16}),
    [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// The closed forms: an upright cutter on a flat surface, and a ball end, whatever its pose, on
// a flat surface and on cylinders, where the profiles are circles of radius r.
TEST(ScallopClosedForms, UprightCutterOnAFlatSurface)
{
    const Cutter k{3, 2};
    for (Pattern pattern : {Pattern::OneWay, Pattern::Zigzag}) {
        const ScallopSolver solver(k, {0, 0}, {pattern, {}});
        for (double s : {0.5, 3.0, 6.0, 6.0 + 1e-9, 7.0, 9.5, 10.0}) {
            const double e = s / 2 - k.R;
            const double exact = s <= 2 * k.R ? 0 : k.r - std::sqrt(k.r * k.r - e * e);
            const auto a = solver.forStepover(s);
            ASSERT_EQ(a.refusal, Refusal::None) << s;
            EXPECT_NEAR(a.scallop.height, exact, 1e-9 * (k.R + k.r)) << s;
            EXPECT_DOUBLE_EQ(a.scallop.cusp.across, s / 2) << s;
        }
        // The largest stepover with no scallop at all is where the flats just meet.
        EXPECT_NEAR(solver.forHeight(0).scallop.stepover, 2 * k.R, 1e-7 * (k.R + k.r));
        EXPECT_EQ(solver.forStepover(10 + 1e-9).refusal, Refusal::NeverMeet);
    }
}

TEST(ScallopClosedForms, BallEndLooksTheSameInAnyPose)
{
    const double r = 2.5;
    for (Pose pose : {Pose{0, 0}, Pose{10, 5}, Pose{-30, 20}, Pose{1e-6, 0}}) {
        for (std::optional<double> rho :
             {std::optional<double>{}, std::optional<double>{20.0}, std::optional<double>{-20.0}}) {
            for (Pattern pattern : {Pattern::OneWay, Pattern::Zigzag}) {
                const ScallopSolver solver({0, r}, pose, {pattern, rho});
                for (double s : {0.3, 2.0, 4.0}) {
                    double exact;
                    if (!rho) {
                        exact = r - std::sqrt(r * r - s * s / 4);
                    } else {
                        // Two circles of radius r, centres on the circle of radius |rho| +- r,
                        // s / |rho| apart about the axis: the cusp on their bisector.
                        const double R0 = *rho > 0 ? *rho + r : -*rho - r;
                        const double half = s / std::fabs(*rho) / 2;
                        const double along = R0 * std::cos(half), off = R0 * std::sin(half);
                        const double chord = std::sqrt(r * r - off * off);
                        exact = *rho > 0 ? along - chord - *rho : -*rho - (along + chord);
                    }
                    const auto a = solver.forStepover(s);
                    ASSERT_EQ(a.refusal, Refusal::None);
                    EXPECT_NEAR(a.scallop.height, exact, 1e-9 * r)
                        << pose.leadDegrees << " " << pose.tiltDegrees << " " << s;
                    const auto back = solver.forHeight(exact);
                    EXPECT_NEAR(back.scallop.stepover, s, 1e-7 * r);
                }
            }
        }
    }
}

// Zig-zag's cusp lies halfway between the contacts; one way's does not once the cutter is
// tilted, and does without tilt.
TEST(ScallopPatterns, ZigzagCuspHalfwayOneWayNotOnceTilted)
{
    const Cutter k{3, 2};
    const double s = 4;
    const auto zig = ScallopSolver(k, {10, 5}, {Pattern::Zigzag, {}}).forStepover(s);
    EXPECT_DOUBLE_EQ(zig.scallop.cusp.across, s / 2);
    const auto one = ScallopSolver(k, {10, 5}, {Pattern::OneWay, {}}).forStepover(s);
    EXPECT_GT(std::fabs(one.scallop.cusp.across - s / 2), 1e-3);
    const auto untilted = ScallopSolver(k, {10, 0}, {Pattern::OneWay, {}}).forStepover(s);
    EXPECT_NEAR(untilted.scallop.cusp.across, s / 2, 1e-12);
    // On a cylinder: halfway in angle about its axis.
    const double rho = 25;
    const auto zc = ScallopSolver(k, {10, 5}, {Pattern::Zigzag, rho}).forStepover(s);
    const double angle = std::atan2(zc.scallop.cusp.across, zc.scallop.cusp.up + rho);
    EXPECT_NEAR(angle, s / rho / 2, 1e-14);
}

// Zig-zag with tilt: the profile is lopsided, so the cusps alternate, the first on the side the
// axis leans to and the second on the other; tilted the other way they trade places, and the
// scallop is the higher either way. D10 r2, lead 10, 4 mm apart: 0.2242 and 0.1177.
TEST(ScallopPatterns, ZigzagAlternatesItsTwoCusps)
{
    const Cutter k{3, 2};
    const double s = 4;
    const auto plus = ScallopSolver(k, {10, 5}, {Pattern::Zigzag, {}}, 20).forStepover(s).scallop;
    const auto minus = ScallopSolver(k, {10, -5}, {Pattern::Zigzag, {}}, 20).forStepover(s).scallop;
    ASSERT_EQ(plus.cuspCount, 2);
    ASSERT_EQ(minus.cuspCount, 2);
    EXPECT_NEAR(plus.cusps[0].height, 0.2242, 5e-5);
    EXPECT_NEAR(plus.cusps[1].height, 0.1177, 5e-5);
    EXPECT_NEAR(minus.cusps[0].height, plus.cusps[1].height, 1e-12);
    EXPECT_NEAR(minus.cusps[1].height, plus.cusps[0].height, 1e-12);
    EXPECT_EQ(plus.height, plus.cusps[0].height);
    EXPECT_EQ(minus.height, minus.cusps[1].height);
    EXPECT_EQ(plus.cusp.across, s / 2);
    EXPECT_EQ(minus.cusp.across, 3 * s / 2);
    // Each to 1e-9 on both its passes' profiles: the solid's own figures.
    ExpectOnBothProfiles(BruteCutter(k, {10, 5}, 20), {Pattern::Zigzag, {}}, plus, 1e-9);
    ExpectOnBothProfiles(BruteCutter(k, {10, -5}, 20), {Pattern::Zigzag, {}}, minus, 1e-9);

    // The stepover for a height keeps the higher cusp within it, whichever side that is.
    for (const Pose pose : {Pose{10, 5}, Pose{10, -5}}) {
        const ScallopSolver solver(k, pose, {Pattern::Zigzag, {}}, 20);
        const auto back = solver.forHeight(0.2242414752686).scallop;
        EXPECT_NEAR(back.stepover, s, 1e-9) << pose.tiltDegrees;
        EXPECT_LE(back.height, 0.2242414752686) << pose.tiltDegrees;
        const auto low = solver.forHeight(0.05).scallop;
        EXPECT_NEAR(std::max(low.cusps[0].height, low.cusps[1].height), 0.05, 1e-12);
        EXPECT_GT(solver.forStepover(low.stepover * (1 + 1e-6)).scallop.height, 0.05);
    }
}

// With neither lead nor tilt the flat end lies on the surface: the profile is a straight flat
// between two arcs of radius r. Beside it (1e-6 degrees) the profile hardly moves, and one way's
// scallop with it; the contact, though, leaves the flat's middle for its lowest point, so that
// zig-zag's mirror image is another profile, held to the solid alone.
TEST(ProfileDegenerate, FlatEndOnTheSurfaceAndBesideIt)
{
    const Cutter k{3, 2};
    const PassProfile exact(k, {0, 0});
    for (double t = 0; t <= 1.0; t += 1.0 / 64) {
        const double kk = exact.kMin() + t * (exact.kMax() - exact.kMin());
        const ProfilePoint p = exact.at(kk).point;
        const double beyond = std::max(0.0, std::fabs(p.across) - k.R);
        const double want = k.r - std::sqrt(std::max(0.0, k.r * k.r - beyond * beyond));
        EXPECT_NEAR(p.up, want, 1e-15 * (k.R + k.r)) << kk;
    }
    const auto points = exact.curve(101);
    EXPECT_NE(std::find_if(points.begin(), points.end(),
                           [](ProfilePoint p) { return p.across == 0 && p.up == 0; }),
              points.end());
    EXPECT_NEAR(points.front().across, -(k.R + k.r), 1e-15);
    EXPECT_NEAR(points.back().across, k.R + k.r, 1e-15);
    for (std::size_t i = 1; i < points.size(); ++i)
        EXPECT_LT(points[i - 1].across, points[i].across);
    const BruteCutter bruteExact(k, {0, 0});
    for (Pose beside : {Pose{1e-6, 0}, Pose{0, 1e-6}, Pose{1e-6, -1e-6}}) {
        const BruteCutter brute(k, beside);
        for (Pattern pattern : {Pattern::OneWay, Pattern::Zigzag}) {
            for (double s : {2.0, 3.5, 6.0, 7.0}) {
                if (pattern == Pattern::Zigzag && s > 2 * k.r) continue;
                const auto at = ScallopSolver(k, {0, 0}, {pattern, {}}).forStepover(s);
                const auto near = ScallopSolver(k, beside, {pattern, {}}).forStepover(s);
                ASSERT_EQ(near.refusal, Refusal::None);
                // Within what 1e-6 degrees can lift the flat: 2 R sin(1e-6 degrees).
                if (pattern == Pattern::OneWay) {
                    EXPECT_NEAR(near.scallop.height, at.scallop.height, 2.1e-7) << s;
                }
                ExpectOnBothProfiles(brute, {pattern, {}}, near.scallop, 1e-9 * 5);
                ExpectOnBothProfiles(bruteExact, {pattern, {}}, at.scallop, 1e-9 * 5);
            }
        }
    }
}

// The profile's points against the solid's shadow, over the whole corner.
TEST(ProfileCurve, PointsLieOnTheShadowsLowerBoundary)
{
    struct Case {
        Cutter k;
        Pose pose;
    };
    for (const Case& c : {Case{{3, 2}, {10, 5}}, Case{{3, 2}, {0, 30}}, Case{{5, 0.5}, {45, -30}},
                          Case{{1, 4}, {-70, 10}}, Case{{3, 2}, {1e-6, 1e-6}}}) {
        const PassProfile profile(c.k, c.pose);
        const BruteCutter brute(c.k, c.pose);
        const auto points = profile.curve(24);
        for (std::size_t i = 1; i + 1 < points.size(); ++i) {
            const auto up = brute.up(points[i].across);
            ASSERT_TRUE(up);
            EXPECT_NEAR(*up, points[i].up, 1e-9 * (c.k.R + c.k.r))
                << c.pose.leadDegrees << " " << c.pose.tiltDegrees << " " << points[i].across;
        }
    }
}

// With a flute length the profile goes on, on the side the axis leans to, up the shank's side
// to its top and round the rim of the top to its vertical tangent: every point of it on the
// solid's shadow, the side straight, the rim's last point the rightmost (or leftmost).
TEST(ProfileCurve, ShankAndRimUpToTheFluteLength)
{
    struct Case {
        Cutter k;
        Pose pose;
        double flute;
    };
    for (const Case& c :
         {Case{{3, 2}, {25, 20}, 8}, Case{{3, 2}, {0, 30}, 6}, Case{{5, 0.5}, {45, -30}, 4},
          Case{{4, 0}, {10, 5}, 16}, Case{{3, 2}, {60, 70}, 2}}) {
        SCOPED_TRACE(testing::Message() << c.pose.leadDegrees << " " << c.pose.tiltDegrees);
        const PassProfile profile(c.k, c.pose, c.flute);
        const PassProfile endless(c.k, c.pose);
        const BruteCutter brute(c.k, c.pose, c.flute);
        const double scale = c.k.R + c.k.r;
        const auto points = profile.curve(24);
        const auto corner = endless.curve(24);
        const int side = profile.shankSide();
        ASSERT_NE(side, 0);
        ASSERT_GT(points.size(), corner.size());
        // The corner's points are the endless profile's, the shank's after them.
        const std::size_t first = side > 0 ? 0 : points.size() - corner.size();
        for (std::size_t i = 0; i < corner.size(); ++i) {
            EXPECT_EQ(points[first + i].across, corner[i].across);
            EXPECT_EQ(points[first + i].up, corner[i].up);
        }
        const ProfilePoint top = profile.shankTop();
        const ProfilePoint end = side > 0 ? corner.back() : corner.front();
        const double along = std::hypot(top.across - end.across, top.up - end.up);
        const double T = c.pose.tiltDegrees * kPi / 180, L = c.pose.leadDegrees * kPi / 180;
        EXPECT_NEAR(along, (c.flute - c.k.r) * std::hypot(std::sin(T), std::cos(L) * std::cos(T)),
                    1e-12 * c.flute);
        for (std::size_t i = 0; i < points.size(); ++i) {
            const double x = points[i].across;
            EXPECT_EQ(side * x <= side * points[side > 0 ? points.size() - 1 : 0].across, true);
            // Beside the vertical tangents the brute's ray grazes the shadow.
            if (i == 0 || i + 1 == points.size()) continue;
            const auto up = brute.up(x);
            ASSERT_TRUE(up) << x;
            EXPECT_NEAR(*up, points[i].up, 1e-9 * scale) << x;
        }
        // Where the rim is seen at an angle its arc ends in a vertical tangent.
        if (profile.feedComponent() != 0) {
            const auto last = profile.rimAt(profile.rimEnd());
            EXPECT_EQ(std::fabs(last.sinPhi), 1);
            EXPECT_GT(last.speed, 0);
        }
    }
}

// A flat end mill's profile is the lower arc of its rim's ellipse, semi-axes R across the
// projected axis and R |a_f| along it, exactly; untilted, its scallop is the ellipse's height at
// half the stepover.
TEST(FlatEndMill, ProfileIsTheRimsEllipse)
{
    const double R = 4;
    for (const Pose pose : {Pose{10, 0}, Pose{30, 0}, Pose{10, 5}, Pose{-20, -15}, Pose{1e-6, 0}}) {
        SCOPED_TRACE(testing::Message() << pose.leadDegrees << " " << pose.tiltDegrees);
        const PassProfile profile({R, 0}, pose);
        const double L = pose.leadDegrees * kPi / 180, T = pose.tiltDegrees * kPi / 180;
        const double af = std::sin(L) * std::cos(T);
        const double sg = profile.axisSin(), cg = profile.axisCos();
        const ProfilePoint c = profile.ellipseCentre();
        for (double t = 0; t <= 1; t += 1.0 / 32) {
            const double k = profile.kMin() + t * (profile.kMax() - profile.kMin());
            const ProfilePoint p = profile.at(k).point;
            const double dx = p.across - c.across, dy = p.up - c.up;
            const double x = dx * cg - dy * sg, y = dx * sg + dy * cg;
            EXPECT_NEAR(x * x / (R * R) + y * y / (R * R * af * af), 1, 1e-9) << k;
        }
        if (pose.tiltDegrees != 0) continue;
        for (Pattern pattern : {Pattern::OneWay, Pattern::Zigzag}) {
            const ScallopSolver solver({R, 0}, pose, {pattern, {}}, 16);
            for (double s : {0.5, 3.0, 7.5}) {
                const double half = s / 2 / R;
                const double exact =
                    R * std::fabs(af) * half * half / (1 + std::sqrt(1 - half * half));
                const auto a = solver.forStepover(s);
                ASSERT_EQ(a.refusal, Refusal::None);
                EXPECT_NEAR(a.scallop.height, exact, 1e-12 * R) << s;
                EXPECT_EQ(a.scallop.on, Part::Corner);
                EXPECT_NEAR(solver.forHeight(exact).scallop.stepover, s, 1e-7 * R) << s;
            }
            EXPECT_EQ(solver.forStepover(2 * R * (1 + 1e-9)).refusal, Refusal::NeverMeet);
        }
    }
    // Upright it is its flat, which leaves nothing up to the stepover of its diameter.
    const ScallopSolver upright({R, 0}, {}, {Pattern::Zigzag, {}}, 16);
    const auto flat = upright.forStepover(2 * R * (1 - 1e-9)).scallop;
    EXPECT_EQ(flat.height, 0);
    EXPECT_EQ(flat.on, Part::Flat);
    EXPECT_EQ(upright.forStepover(2 * R * (1 + 1e-9)).refusal, Refusal::NeverMeet);
    const auto rows = PassProfile({R, 0}, {}, 16).curve(11);
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows.front().across, -R);
    EXPECT_EQ(rows.back().across, R);
}

// Passes that would meet only on the shank above the flute length are refused as such; below
// it they meet on the shank, a wall.
TEST(ScallopRefusals, PassesThatMeetOnlyAboveTheFluteLength)
{
    const Cutter k{4, 1};
    const Passes zigzag{Pattern::Zigzag, {}};
    const auto wall = ScallopSolver(k, {0, 5}, zigzag, 20).forStepover(5);
    ASSERT_EQ(wall.refusal, Refusal::None);
    EXPECT_EQ(wall.scallop.on, Part::Shank);
    EXPECT_NEAR(wall.scallop.height, 18.1014175112, 1e-9);
    EXPECT_EQ(ScallopSolver(k, {0, 5}, zigzag, 18).forStepover(5).refusal, Refusal::AboveFlutes);
    EXPECT_EQ(ScallopSolver(k, {0, 5}, zigzag).forStepover(5).scallop.height, wall.scallop.height);
    // Wider than the other side's vertical tangent no flute length helps.
    EXPECT_EQ(ScallopSolver(k, {0, 5}, zigzag, 20).forStepover(50).refusal, Refusal::NeverMeet);
    // On a convex cylinder the rays fan out: past the point of the rim whose tangent passes
    // through the axis they meet the cutter no more.
    const ScallopSolver convex({3, 2}, {25, 20}, {Pattern::Zigzag, 30.0}, 8);
    const auto widest = convex.forHeight(1e6).scallop;
    EXPECT_EQ(widest.on, Part::Shank);
    EXPECT_EQ(convex.forStepover(widest.stepover * (1 - 1e-9)).refusal, Refusal::None);
    EXPECT_EQ(convex.forStepover(widest.stepover * (1 + 1e-9)).refusal, Refusal::AboveFlutes);
}

// A flat end on a concave surface always reaches into it; so does a ball wider than the
// surface's radius. A tilted corner that fits does not.
TEST(Gouging, ConcaveSurfacesReportDepthAndWhere)
{
    const Cutter k{3, 2};
    const double rho = 50;
    const ScallopSolver upright(k, {0, 0}, {Pattern::OneWay, -rho});
    ASSERT_TRUE(upright.gouge());
    // Deepest on the arc beyond the flat's edge: |E - A| + r - |rho| for the edge's centre E.
    const double exact = std::hypot(k.R, rho - k.r) + k.r - rho;
    EXPECT_NEAR(upright.gouge()->depth, exact, 1e-12 * rho);
    const ProfilePoint w = upright.gouge()->where;
    EXPECT_NEAR(std::hypot(w.across, rho - w.up) - rho, exact, 1e-12 * rho);
    EXPECT_EQ(upright.forStepover(1).refusal, Refusal::Gouges);
    EXPECT_EQ(upright.forHeight(0.01).refusal, Refusal::Gouges);

    const ScallopSolver ball({0, 3}, {10, 20}, {Pattern::Zigzag, -2.5});
    ASSERT_TRUE(ball.gouge());
    EXPECT_GT(ball.gouge()->depth, 0.1);

    // Against the solid: the deepest point found lies on the profile, and no ray from the axis
    // finds the profile farther out.
    for (Pose pose : {Pose{0, 0}, Pose{2, 0}, Pose{0, 0.5}, Pose{1, 1}}) {
        const ScallopSolver solver(k, pose, {Pattern::OneWay, -rho});
        ASSERT_TRUE(solver.gouge());
        const BruteCutter brute(k, pose);
        double deepest = 0;
        for (int i = -40; i <= 40; ++i) {
            const double th = i * (kPi / 2) / 41;
            const auto lam = brute.ray({0, rho}, {std::sin(th), -std::cos(th)}, true);
            if (lam) deepest = std::max(deepest, *lam - rho);
        }
        EXPECT_GE(solver.gouge()->depth, deepest - 1e-9);
        const ProfilePoint g = solver.gouge()->where;
        const Polar at = FromAxis(-rho, g);
        const auto lam = brute.ray(at.origin, at.dir, true);
        ASSERT_TRUE(lam);
        EXPECT_NEAR(*lam - rho, solver.gouge()->depth, 1e-9);
    }
    // The rows of the table that run on concave surfaces fit: no ray finds a gouge either.
    const ScallopSolver fits(k, {0, 40}, {Pattern::OneWay, -60.0});
    EXPECT_FALSE(fits.gouge());
}

// On a concave surface the shank reaches the far wall only as far as it is long: the tilted
// cutter that an endless shank would take 340 mm up to the wall does not gouge with its flute
// length (D29.46 r2.013, lead 42.9, tilt -36.5, R-337.9). A short shank's top and its rim gouge a
// tight trough where they reach beyond it, and the depth is the solid's own.
TEST(Gouging, TheShankUpToItsFluteLength)
{
    const Cutter k{29.46 / 2 - 2.013, 2.013};
    const Pose pose{42.9, -36.5};
    const Passes trough{Pattern::OneWay, -337.9};
    EXPECT_TRUE(ScallopSolver(k, pose, trough).gouge());
    for (double flute : {58.92, 59.0}) {
        const ScallopSolver solver(k, pose, trough, flute);
        EXPECT_FALSE(solver.gouge()) << flute;
        EXPECT_EQ(solver.forHeight(0.2).refusal, Refusal::None);
    }
    struct Case {
        Pose pose;
        double rho;
    };
    for (const Case& c :
         {Case{{0, 75}, 12}, Case{{40, 60}, 8}, Case{{40, -50}, 6}, Case{{40, 80}, 12}}) {
        const Pose tight = c.pose;
        const double rho = c.rho, flute = 8;
        SCOPED_TRACE(testing::Message() << tight.leadDegrees << " " << tight.tiltDegrees);
        const ScallopSolver solver({3, 2}, tight, {Pattern::OneWay, -rho}, flute);
        ASSERT_TRUE(solver.gouge());
        const BruteCutter brute({3, 2}, tight, flute);
        double deepest = 0;
        for (int i = -80; i <= 80; ++i) {
            const double th = i * (kPi / 2) / 81;
            const auto lam = brute.ray({0, rho}, {std::sin(th), -std::cos(th)}, true);
            if (lam) deepest = std::max(deepest, *lam - rho);
        }
        EXPECT_GE(solver.gouge()->depth, deepest - 1e-9);
        const ProfilePoint g = solver.gouge()->where;
        if (g.up < rho) {
            const Polar at = FromAxis(-rho, g);
            const auto lam = brute.ray(at.origin, at.dir, true);
            ASSERT_TRUE(lam);
            EXPECT_NEAR(*lam - rho, solver.gouge()->depth, 1e-9);
        }
    }
}

// The rays of each surface: the point at a height on the ray at x lies on that ray, at that
// height and ray coordinate; and where a ray passes through a point of a profile, the height on
// the tangent line there is the point's own.
TEST(SurfaceRays, HeightsAlongEachSurfacesRays)
{
    using machining::detail::SurfaceRays;
    const PassProfile profile({3, 2}, {10, 25});
    for (std::optional<double> rho :
         {std::optional<double>{}, std::optional<double>{30.0}, std::optional<double>{-30.0}}) {
        SCOPED_TRACE(rho ? *rho : 0.0);
        const SurfaceRays rays(rho);
        const double unit = rho ? 1 / std::fabs(*rho) : 1;  // x is an angle on a cylinder
        for (double x : {2.5 * unit, -1.0 * unit, 1e-6 * unit}) {
            for (double h : {0.0, 0.5, 4.0}) {
                const ProfilePoint p = rays.cuspPoint(x, h);
                const machining::detail::Ray r = rays.ray(x);
                EXPECT_NEAR(r.ex * (p.up - r.ay) - r.ey * (p.across - r.ax), 0, 1e-13) << x;
                EXPECT_NEAR(rays.rayCoordinate(p), x, 1e-15) << x << " " << h;
                EXPECT_NEAR(rays.pointHeight(p), h, 1e-14) << x << " " << h;
            }
        }
        for (double t : {0.25, 0.4, 0.6, 0.75}) {
            const double k = profile.kMin() + t * (profile.kMax() - profile.kMin());
            const PassProfile::Sample s = profile.at(k);
            const double x = rays.rayCoordinate(s.point);
            const auto hit = rays.heightOnRay(rays.ray(x), s);
            EXPECT_FALSE(hit.grazing) << k;
            EXPECT_NEAR(hit.height, rays.pointHeight(s.point), 1e-12) << k;
        }
    }
}

TEST(ScallopRefusals, BadInputAndStepoversTooWide)
{
    EXPECT_THROW(PassProfile({-1, 2}, {}), std::invalid_argument);
    EXPECT_THROW(PassProfile({1, -1e-300}, {}), std::invalid_argument);
    EXPECT_THROW(PassProfile({0, 0}, {}), std::invalid_argument);
    EXPECT_NO_THROW(PassProfile({1, 0}, {}));
    EXPECT_THROW(PassProfile({1, 2}, {}, 2 - 1e-12), std::invalid_argument);
    EXPECT_THROW(PassProfile({1, 0}, {}, 0), std::invalid_argument);
    EXPECT_THROW(PassProfile({1, 2}, {}, std::nan("")), std::invalid_argument);
    EXPECT_NO_THROW(PassProfile({1, 2}, {}, 2));
    EXPECT_THROW(PassProfile({1, 1}, {90, 0}), std::invalid_argument);
    EXPECT_THROW(PassProfile({1, 1}, {0, -90}), std::invalid_argument);
    EXPECT_THROW(ScallopSolver({1, 1}, {}, {Pattern::OneWay, 0.0}), std::invalid_argument);
    const ScallopSolver s({3, 2}, {10, 0}, {});
    EXPECT_THROW(s.forStepover(0), std::invalid_argument);
    EXPECT_THROW(s.forStepover(std::numeric_limits<double>::infinity()), std::invalid_argument);
    EXPECT_THROW(s.forHeight(-1e-300), std::invalid_argument);
    // Untilted, the profile ends in vertical tangents R + r either side of the contact.
    EXPECT_EQ(s.forStepover(10 - 1e-9).refusal, Refusal::None);
    EXPECT_EQ(s.forStepover(10 + 1e-9).refusal, Refusal::NeverMeet);
    // A height beyond what it can bridge: the widest stepover, whose scallop is the ends'.
    const auto widest = s.forHeight(100);
    EXPECT_NEAR(widest.scallop.stepover, 10, 1e-9);
    // On a convex cylinder the shank's side runs off at its own angle about the axis: zig-zag
    // passes turned by more than twice that never meet.
    const ScallopSolver convex({3, 2}, {0, 20}, {Pattern::Zigzag, 12.0});
    const double asymptote = 2 * 12.0 * (20 * kPi / 180);
    EXPECT_EQ(convex.forStepover(asymptote * 0.99).refusal, Refusal::None);
    EXPECT_GT(convex.forStepover(asymptote * 0.99).scallop.height, 100);
    EXPECT_EQ(convex.forStepover(asymptote * 1.01).refusal, Refusal::NeverMeet);
    EXPECT_LT(convex.forHeight(1e6).scallop.stepover, asymptote);
    // Tilted, an endless shank's side continues the profile on the side the axis leans to:
    // zig-zag's first cusp bridges any stepover there, but its second, on the other side, only
    // up to that side's vertical tangent.
    const ScallopSolver tilted({3, 2}, {0, 30}, {Pattern::Zigzag, {}});
    const double otherEnd = -tilted.profile().at(tilted.profile().kMin()).point.across;
    EXPECT_EQ(tilted.forStepover(2 * otherEnd * (1 - 1e-9)).refusal, Refusal::None);
    EXPECT_EQ(tilted.forStepover(2 * otherEnd * (1 + 1e-9)).refusal, Refusal::NeverMeet);
    const auto tiltedWidest = tilted.forHeight(1e6).scallop;
    EXPECT_NEAR(tiltedWidest.stepover, 2 * otherEnd, 1e-9 * 5);
    EXPECT_NEAR(tiltedWidest.cusps[1].height, tilted.profile().at(tilted.profile().kMin()).point.up,
                1e-9 * 5);
}

}  // namespace
