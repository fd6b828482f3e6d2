// Moves whose tip follows an arc or a NURBS curve, held to the paths written out here from their
// definitions: every vertex on the cutter posed on the path at its instant, its normal grazing
// with the path's own tangent there; the curve's points against the Cox-de Boor recursion; a
// straight path bit for bit the straight move; and what the curve and the paths refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/vec3_ops.h"
#include "math/swept/swept_surface.h"

namespace {

using swept::CutterSolid;
using swept::NurbsCurve;
using swept::Part;
using swept::Pose;
using swept::SweepVertex;
using swept::TipPath;
using swept::Vec3;

const double kPi = 4 * std::atan(1.0);

using namespace vec3_ops;

// What a move sends; each triangle checked as it comes: wound outward by its vertices' normals,
// and of an area above 0.
struct Mesh : swept::SweepVisitor {
    std::vector<SweepVertex> vertices;
    std::size_t triangles = 0, inward = 0;
    void Vertex(const SweepVertex& v) override { vertices.push_back(v); }
    void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) override
    {
        ++triangles;
        const SweepVertex &p = vertices.at(a), &q = vertices.at(b), &r = vertices.at(c);
        const Vec3 face = Cross(Sub(q.point, p.point), Sub(r.point, p.point));
        if (!(Dot(face, Add(Add(p.normal, q.normal), r.normal)) > 0)) ++inward;
    }
};

// The distance from X to the part's surface of the cutter at (tip, axis), and its outward normal
// there; far off the part's patch, a large distance.
std::pair<double, Vec3> OnPart(const CutterSolid& c, Vec3 tip, Vec3 axis, Vec3 X, Part part)
{
    const Vec3 d = Sub(X, tip);
    const double z = Dot(d, axis);
    const Vec3 side = Sub(d, Mul(axis, z));
    const double rho = Len(side);
    const Vec3 radial = rho > 0 ? Mul(side, 1 / rho) : Vec3{};
    const double slack = 1e-9 * (c.R + c.r);
    switch (part) {
    case Part::FlatEnd:
        if (rho > c.R + slack) return {1e9, {}};
        return {std::fabs(z), Mul(axis, -1)};
    case Part::Shank:
        if (z < c.r - slack || z > c.fluteLength + slack) return {1e9, {}};
        return {std::fabs(rho - (c.R + c.r)), radial};
    case Part::Corner: {
        const Vec3 centre = Add(Add(tip, Mul(radial, c.R)), Mul(axis, c.r));
        const Vec3 out = Sub(X, centre);
        // A flat end mill's rim: the point on it, its normal any between the disc's and the
        // shank's.
        if (c.r == 0) return {Len(out), {}};
        return {std::fabs(Len(out) - c.r), Unit(out)};
    }
    }
    return {1e9, {}};
}

// A path written out: the tip and its velocity per unit of tau.
struct Written {
    std::function<Vec3(double)> tip, velocity;
};

// Every vertex lies on the cutter posed at its instant's tip with the fixed axis, its normal is
// the part's, and it grazes: the normal is perpendicular to the tip's velocity, the velocity of
// every point of a cutter that does not turn.
void ExpectExactOnPath(const CutterSolid& c, Vec3 axis, const Written& path, const Mesh& mesh,
                       const std::string& what)
{
    ASSERT_GT(mesh.vertices.size(), 0u) << what;
    ASSERT_GT(mesh.triangles, 0u) << what;
    EXPECT_EQ(mesh.inward, 0u) << what;
    const double size = c.R + c.r + c.fluteLength;
    double worstDistance = 0, worstNormal = 0, worstGrazing = 0;
    for (const SweepVertex& v : mesh.vertices) {
        const Vec3 tip = path.tip(v.tau), velocity = path.velocity(v.tau);
        const auto [distance, normal] = OnPart(c, tip, axis, v.point, v.part);
        worstDistance = std::max(worstDistance, distance);
        if (c.r == 0 && v.part == Part::Corner) {
            // Between the disc's and the shank's normals: perpendicular to the rim's tangent.
            const Vec3 tangent = Cross(axis, Sub(v.point, tip));
            worstNormal = std::max(worstNormal, std::fabs(Dot(v.normal, Unit(tangent))));
        } else {
            worstNormal = std::max(worstNormal, Len(Sub(normal, v.normal)));
        }
        worstGrazing = std::max(worstGrazing, std::fabs(Dot(v.normal, Unit(velocity))));
    }
    EXPECT_LT(worstDistance, 1e-9 * size) << what;
    EXPECT_LT(worstNormal, 1e-9) << what;
    EXPECT_LT(worstGrazing, 1e-9) << what;
}

// The arc as its definition gives it, centre c, unit normal n, from the start's angle 0.
Written ArcWritten(Vec3 centre, Vec3 n, Vec3 start, double turn, double rho0, double rho1,
                   double h0, double h1)
{
    const Vec3 side = Cross(n, start);
    Written w;
    w.tip = [=](double s) {
        const double a = turn * s, rho = rho0 + (rho1 - rho0) * s;
        return Add(centre, Add(Mul(Add(Mul(start, std::cos(a)), Mul(side, std::sin(a))), rho),
                               Mul(n, h0 + (h1 - h0) * s)));
    };
    w.velocity = [=](double s) {
        const double a = turn * s, rho = rho0 + (rho1 - rho0) * s;
        const Vec3 radial = Add(Mul(start, std::cos(a)), Mul(side, std::sin(a)));
        const Vec3 along = Sub(Mul(side, std::cos(a)), Mul(start, std::sin(a)));
        return Add(Add(Mul(radial, rho1 - rho0), Mul(along, rho * turn)), Mul(n, h1 - h0));
    };
    return w;
}

TipPath ArcPath(Vec3 centre, Vec3 n, Vec3 start, double turn, double rho0, double rho1, double h0,
                double h1)
{
    TipPath p;
    p.kind = TipPath::Kind::Arc;
    p.centre = centre;
    p.normal = n;
    p.start = start;
    p.turn = turn;
    p.rho0 = rho0;
    p.rho1 = rho1;
    p.height0 = h0;
    p.height1 = h1;
    return p;
}

struct ArcCase {
    const char* name;
    Vec3 centre, normal, start;
    double turn, rho0, rho1, h0, h1;
    Vec3 axis;
};

TEST(TipPath, EveryVertexOfAnArcMoveIsOnTheCutterPosedOnTheArcAndGrazesItsTangent)
{
    const double s = std::sqrt(0.5);
    const ArcCase cases[] = {
        {"quarter_counter_clockwise",
         {0, 0, 0},
         {0, 0, 1},
         {1, 0, 0},
         kPi / 2,
         20,
         20,
         0,
         0,
         {0, 0, 1}},
        {"clockwise_seen_from_above",
         {5, -3, 2},
         {0, 0, -1},
         {0, 1, 0},
         2.5,
         12,
         12,
         0,
         0,
         {0, 0, 1}},
        {"full_circle", {0, 0, 0}, {0, 0, 1}, {0, -1, 0}, 2 * kPi, 8, 8, 0, 0, {0, 0, 1}},
        {"three_turns_of_a_helix_down",
         {1, 1, 0},
         {0, 0, 1},
         {1, 0, 0},
         6 * kPi,
         6,
         6,
         0,
         -9,
         {0, 0, 1}},
        {"spiral_in", {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, kPi, 15, 9, 0, 0, {0, 0, 1}},
        {"in_a_tilted_plane_with_a_tilted_axis",
         {0, 0, 0},
         {0, s, s},
         {1, 0, 0},
         1.2,
         10,
         10,
         0,
         0,
         {0.3, 0, 1}},
        {"tight_arc_smaller_than_the_cutter",
         {0, 0, 0},
         {0, 0, 1},
         {1, 0, 0},
         kPi / 2,
         1.5,
         1.5,
         0,
         0,
         {0, 0, 1}},
    };
    for (const CutterSolid& cutter : {CutterSolid{3, 2, 20}, CutterSolid{5, 0, 20}})
        for (const ArcCase& c : cases) {
            const Vec3 axis = Unit(c.axis);
            const Written w =
                ArcWritten(c.centre, c.normal, c.start, c.turn, c.rho0, c.rho1, c.h0, c.h1);
            const TipPath path =
                ArcPath(c.centre, c.normal, c.start, c.turn, c.rho0, c.rho1, c.h0, c.h1);
            const Pose p0{w.tip(0), axis}, p1{w.tip(1), axis};
            Mesh mesh;
            swept::SweepMove(cutter, p0, p1, path, {.sections = 48, .steps = 0}, mesh);
            ExpectExactOnPath(cutter, axis, w, mesh,
                              std::string(c.name) + (cutter.r == 0 ? " flat end mill" : ""));
            // The pose and the velocity the library gives are the arc's.
            for (double tau : {0.0, 0.3, 0.77, 1.0}) {
                EXPECT_LT(Len(Sub(swept::PoseAt(p0, p1, path, tau).tip, w.tip(tau))), 1e-12 * 30)
                    << c.name;
                EXPECT_LT(
                    Len(Sub(swept::VelocityAt(p0, p1, path, tau, {1, 2, 3}), w.velocity(tau))),
                    1e-12 * 200)
                    << c.name;
            }
        }
}

TEST(TipPath, AnArcsStepsKeepItsTangentWithinADegreeAndItsTipWithinAQuarterOfR)
{
    const CutterSolid cutter{3, 2, 20};
    const Pose p{{20, 0, 0}, {0, 0, 1}};
    // Long and gently curved: the tip's spacing; tight: the tangent's turn.
    const TipPath wide = ArcPath({}, {0, 0, 1}, {1, 0, 0}, 0.5, 200, 200, 0, 0);
    EXPECT_EQ(swept::DefaultSteps(cutter, p, p, wide), 200u);  // 100 mm of arc, 0.5 a step
    const TipPath tight = ArcPath({}, {0, 0, 1}, {1, 0, 0}, 2 * kPi, 1, 1, 0, 0);
    EXPECT_EQ(swept::DefaultSteps(cutter, p, p, tight), 360u);
    // A piece of the arc keeps its share.
    EXPECT_EQ(swept::DefaultSteps(cutter, p, p, tight.Piece(0.25, 0.5)), 90u);
}

TEST(TipPath, APieceOfAnArcIsThatPartOfIt)
{
    const TipPath arc = ArcPath({1, 2, 3}, {0, 0, 1}, {0, 1, 0}, 3, 10, 12, 1, -1);
    const Written w = ArcWritten({1, 2, 3}, {0, 0, 1}, {0, 1, 0}, 3, 10, 12, 1, -1);
    const TipPath piece = arc.Piece(0.2, 0.6);
    const Pose a{w.tip(0.2), {0, 0, 1}}, b{w.tip(0.6), {0, 0, 1}};
    for (double tau : {0.0, 0.5, 1.0}) {
        const double s = 0.2 + 0.4 * tau;
        EXPECT_LT(Len(Sub(swept::PoseAt(a, b, piece, tau).tip, w.tip(s))), 1e-12 * 20);
        EXPECT_LT(Len(Sub(swept::VelocityAt(a, b, piece, tau, {}), Mul(w.velocity(s), 0.4))),
                  1e-12 * 50);
    }
}

// The curve by the Cox-de Boor recursion on its definition: the basis functions of degree p as
// weighted sums of those of degree p - 1, on spans closed at their start (at their end with
// `left`, for the limit from below at a knot), the curve's own ends always closed.
double Basis(const std::vector<double>& U, std::size_t i, unsigned p, double u, bool left)
{
    if (p == 0) {
        if (!(U[i] < U[i + 1])) return 0;
        if (u == U.front()) return U[i] == U.front() ? 1 : 0;
        if (u == U.back()) return U[i + 1] == U.back() ? 1 : 0;
        return (left ? U[i] < u && u <= U[i + 1] : U[i] <= u && u < U[i + 1]) ? 1 : 0;
    }
    double b = 0;
    if (U[i + p] > U[i]) b += (u - U[i]) / (U[i + p] - U[i]) * Basis(U, i, p - 1, u, left);
    if (U[i + p + 1] > U[i + 1])
        b += (U[i + p + 1] - u) / (U[i + p + 1] - U[i + 1]) * Basis(U, i + 1, p - 1, u, left);
    return b;
}

// Its derivative: p N_{i,p-1} / (U[i+p] - U[i]) - p N_{i+1,p-1} / (U[i+p+1] - U[i+1]).
double BasisDerivative(const std::vector<double>& U, std::size_t i, unsigned p, double u, bool left)
{
    double d = 0;
    if (U[i + p] > U[i]) d += p / (U[i + p] - U[i]) * Basis(U, i, p - 1, u, left);
    if (U[i + p + 1] > U[i + 1])
        d -= p / (U[i + p + 1] - U[i + 1]) * Basis(U, i + 1, p - 1, u, left);
    return d;
}

Vec3 Recursion(unsigned p, const std::vector<double>& U, const std::vector<Vec3>& P,
               const std::vector<double>& w, double u, bool left = false)
{
    Vec3 A;
    double W = 0;
    for (std::size_t i = 0; i < P.size(); ++i) {
        const double b = Basis(U, i, p, u, left) * w[i];
        A = Add(A, Mul(P[i], b));
        W += b;
    }
    return Mul(A, 1 / W);
}

// C' = (A' - W' C) / W.
Vec3 RecursionDerivative(unsigned p, const std::vector<double>& U, const std::vector<Vec3>& P,
                         const std::vector<double>& w, double u, bool left)
{
    Vec3 A, dA;
    double W = 0, dW = 0;
    for (std::size_t i = 0; i < P.size(); ++i) {
        const double b = Basis(U, i, p, u, left) * w[i];
        const double db = BasisDerivative(U, i, p, u, left) * w[i];
        A = Add(A, Mul(P[i], b));
        W += b;
        dA = Add(dA, Mul(P[i], db));
        dW += db;
    }
    return Mul(Sub(dA, Mul(A, dW / W)), 1 / W);
}

struct CurveCase {
    const char* name;
    unsigned degree;
    std::vector<double> knots;
    std::vector<Vec3> points;
    std::vector<double> weights;
};

const std::vector<CurveCase>& Curves()
{
    static const std::vector<CurveCase> curves = {
        {"cubic_of_three_spans",
         3,
         {0, 0, 0, 0, 0.3, 0.5, 1, 1, 1, 1},
         {{0, 0, 0}, {10, 25, 0}, {30, -20, 2}, {45, 10, 3}, {60, 30, 0}, {80, 0, 1}},
         {1, 1, 1, 1, 1, 1}},
        {"rational_quarter_circle",
         2,
         {0, 0, 0, 1, 1, 1},
         {{20, 0, 0}, {20, 20, 0}, {0, 20, 0}},
         {1, std::sqrt(0.5), 1}},
        {"quadratic_with_a_double_knot_and_weights",
         2,
         {2, 2, 2, 3, 3, 5, 5, 5},
         {{0, 0, 0}, {5, 8, -1}, {10, 0, -2}, {15, -8, -1}, {20, 0, 0}},
         {1, 2, 0.5, 1.5, 1}},
        {"straight_degree_one", 1, {0, 0, 1, 1}, {{0, 0, 0}, {9, 12, 0}}, {1, 1}},
    };
    return curves;
}

TEST(NurbsCurve, ItsPointsAreThoseOfTheRecursion)
{
    for (const CurveCase& c : Curves()) {
        const NurbsCurve curve(c.degree, c.knots, c.points, c.weights);
        EXPECT_EQ(curve.PointAt(curve.First()), c.points.front()) << c.name;
        EXPECT_EQ(curve.PointAt(curve.Last()), c.points.back()) << c.name;
        double worst = 0;
        for (int i = 0; i <= 200; ++i) {
            const double u = curve.First() + (curve.Last() - curve.First()) * i / 200;
            const Vec3 expected = Recursion(c.degree, c.knots, c.points, c.weights, u);
            worst = std::max(worst, Len(Sub(curve.PointAt(u), expected)));
        }
        EXPECT_LT(worst, 1e-12 * 100) << c.name;
    }
    // The rational quarter is a circle's.
    const CurveCase& q = Curves()[1];
    const NurbsCurve quarter(q.degree, q.knots, q.points, q.weights);
    for (double u : {0.1, 0.5, 0.9}) EXPECT_NEAR(Len(quarter.PointAt(u)), 20, 1e-12);
}

TEST(TipPath, EveryVertexOfACurveMoveIsOnTheCutterPosedOnTheCurveAndGrazesItsTangent)
{
    const CutterSolid cutter{3, 2, 12};
    for (const CurveCase& c : Curves()) {
        const auto curve =
            std::make_shared<const NurbsCurve>(c.degree, c.knots, c.points, c.weights);
        // Each knot span as its own move, as the reader gives them.
        for (std::size_t i = c.degree; i + 1 < c.knots.size() - c.degree; ++i) {
            const double u0 = c.knots[i], u1 = c.knots[i + 1];
            if (!(u0 < u1)) continue;
            TipPath path;
            path.kind = TipPath::Kind::Curve;
            path.curve = curve;
            path.first = u0;
            path.last = u1;
            Written w;
            w.tip = [&](double tau) {
                return Recursion(c.degree, c.knots, c.points, c.weights, u0 + (u1 - u0) * tau);
            };
            // At the span's end, the limit from within it.
            w.velocity = [&](double tau) {
                return Mul(RecursionDerivative(c.degree, c.knots, c.points, c.weights,
                                               u0 + (u1 - u0) * tau, tau == 1),
                           u1 - u0);
            };
            const Vec3 axis{0, 0, 1};
            const Pose p0{w.tip(0), axis}, p1{w.tip(1), axis};
            Mesh mesh;
            swept::SweepMove(cutter, p0, p1, path, {.sections = 36, .steps = 0}, mesh);
            const std::string what = std::string(c.name) + " span " + std::to_string(i);
            ASSERT_GT(mesh.vertices.size(), 0u) << what;
            EXPECT_EQ(mesh.inward, 0u) << what;
            double worstDistance = 0, worstGrazing = 0;
            for (const SweepVertex& v : mesh.vertices) {
                const auto [distance, normal] = OnPart(cutter, w.tip(v.tau), axis, v.point, v.part);
                worstDistance = std::max(worstDistance, distance);
                worstGrazing =
                    std::max(worstGrazing, std::fabs(Dot(v.normal, Unit(w.velocity(v.tau)))));
            }
            EXPECT_LT(worstDistance, 1e-9 * 20) << what;
            EXPECT_LT(worstGrazing, 1e-9) << what;
        }
    }
}

TEST(TipPath, ACurvesStepsKeepItsTipWithinAQuarterOfRAndItsTangentWithinADegree)
{
    const CutterSolid cutter{3, 2, 12};
    std::vector<CurveCase> curves = Curves();
    // Straight, at a speed that runs from 2 to 28: the fast end sets the steps.
    curves.push_back(
        {"uneven_speed", 2, {0, 0, 0, 1, 1, 1}, {{0, 0, 0}, {1, 0, 0}, {15, 0, 0}}, {1, 1, 1}});
    for (const CurveCase& c : curves) {
        const auto curve =
            std::make_shared<const NurbsCurve>(c.degree, c.knots, c.points, c.weights);
        // The whole of a curve whose tangent is continuous, or else a span, as the reader gives
        // them: a corner at a knot is where two moves meet.
        TipPath path;
        path.kind = TipPath::Kind::Curve;
        path.curve = curve;
        path.first = c.knots.front();
        path.last = c.knots.back();
        if (std::string(c.name).find("double_knot") != std::string::npos) path.last = 3;
        const Pose a{curve->PointAt(path.first), {0, 0, 1}},
            b{curve->PointAt(path.last), {0, 0, 1}};
        const std::uint64_t steps = swept::DefaultSteps(cutter, a, b, path);
        double length = 0, turning = 0, longest = 0, sharpest = 0;
        // Each step, sampled finely: its chord and the tangent's turn over it.
        constexpr int kFine = 16;
        for (std::uint64_t k = 0; k < steps; ++k) {
            const double t0 = double(k) / double(steps), t1 = double(k + 1) / double(steps);
            const Vec3 p0 = swept::PoseAt(a, b, path, t0).tip,
                       p1 = swept::PoseAt(a, b, path, t1).tip;
            longest = std::max(longest, Len(Sub(p1, p0)));
            length += Len(Sub(p1, p0));
            double turn = 0;
            for (int f = 0; f < kFine; ++f) {
                const double u = t0 + (t1 - t0) * f / kFine, v = t0 + (t1 - t0) * (f + 1) / kFine;
                const Vec3 du = Unit(swept::VelocityAt(a, b, path, u, {}));
                const Vec3 dv = Unit(swept::VelocityAt(a, b, path, v, {}));
                turn += std::atan2(Len(Cross(du, dv)), Dot(du, dv));
            }
            sharpest = std::max(sharpest, turn);
            turning += turn;
        }
        EXPECT_LE(longest, 1.02 * cutter.r / 4) << c.name;
        EXPECT_LE(sharpest, 1.02 * kPi / 180) << c.name;
        // No more than the fastest part or the sharpest turn needs, taken over the whole curve.
        EXPECT_LE(double(steps), 1 + 30 * std::max(length / (cutter.r / 4), turning / (kPi / 180)))
            << c.name;
    }
}

TEST(TipPath, AStraightPathIsTheStraightMoveBitForBit)
{
    const CutterSolid cutter{3, 2, 20};
    const Pose p0{{1, 2, 3}, {0, 0, 1}}, p1{{14, -5, 2}, {0.2, -0.1, 1}};
    Mesh a, b;
    swept::SweepMove(cutter, p0, p1, {.sections = 36, .steps = 0}, a);
    swept::SweepMove(cutter, p0, p1, TipPath{}, {.sections = 36, .steps = 0}, b);
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    for (std::size_t i = 0; i < a.vertices.size(); ++i) {
        EXPECT_EQ(a.vertices[i].point, b.vertices[i].point);
        EXPECT_EQ(a.vertices[i].normal, b.vertices[i].normal);
        EXPECT_EQ(a.vertices[i].tau, b.vertices[i].tau);
    }
    EXPECT_EQ(a.triangles, b.triangles);
    EXPECT_EQ(swept::DefaultSteps(cutter, p0, p1), swept::DefaultSteps(cutter, p0, p1, {}));
}

struct BadCurve {
    const char* name;
    unsigned degree;
    std::vector<double> knots;
    std::vector<double> weights;
    std::size_t points;
    std::string message;
};

TEST(NurbsCurve, RefusesWhatIsNoClampedCurve)
{
    const BadCurve cases[] = {
        {"degree_0", 0, {0, 1}, {1}, 1, "a curve's degree must be from 1 to 15"},
        {"too_few_points",
         3,
         {0, 0, 0, 0, 1, 1, 1},
         {1, 1, 1},
         3,
         "a curve needs more control points than its degree"},
        {"knots_miscounted",
         2,
         {0, 0, 0, 1, 1},
         {1, 1, 1},
         3,
         "a curve of 3 control points and degree 2 takes 6 knots, not 5"},
        {"decreasing",
         2,
         {0, 0, 0, 2, 1, 1, 1},
         {1, 1, 1, 1},
         4,
         "a curve's knots must not decrease"},
        {"not_clamped",
         2,
         {0, 0, 0.5, 1, 1, 1},
         {1, 1, 1},
         3,
         "a curve's first and last degree + 1 knots must each be equal"},
        {"end_repeated_too_often",
         1,
         {0, 0, 0, 1, 1},
         {1, 1, 1},
         3,
         "a curve's end knots must be repeated degree + 1 times, no more"},
        {"gap_inside",
         1,
         {0, 0, 0.5, 0.5, 1, 1},
         {1, 1, 1, 1},
         4,
         "a curve's inner knot is repeated more than its degree"},
        {"weight_0", 1, {0, 0, 1, 1}, {1, 0}, 2, "a curve's weights must be above 0"},
        {"weights_far_apart",
         1,
         {0, 0, 1, 1},
         {1e-60, 1e60},
         2,
         "a curve's weights are more than 1e100 apart"},
        {"weights_miscounted",
         1,
         {0, 0, 1, 1},
         {1},
         2,
         "a curve needs a weight for each control point"},
    };
    for (const BadCurve& c : cases) {
        std::vector<Vec3> points(c.points);
        for (std::size_t i = 0; i < points.size(); ++i) points[i] = {double(i), 0, 0};
        try {
            NurbsCurve(c.degree, c.knots, points, c.weights);
            ADD_FAILURE() << c.name << " accepted";
        } catch (const swept::SweepError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.name;
        }
    }
}

TEST(TipPath, RefusesAPathThatIsNoneBeforeSendingAnything)
{
    const CutterSolid cutter{3, 2, 20};
    const Pose p{{20, 0, 0}, {0, 0, 1}};
    const TipPath good = ArcPath({}, {0, 0, 1}, {1, 0, 0}, 1, 20, 20, 0, 0);
    auto bent = [&](auto change) {
        TipPath t = good;
        change(t);
        return t;
    };
    const std::pair<TipPath, std::string> cases[] = {
        {bent([](TipPath& t) {
             t.normal = {0, 0, 2};
         }),
         "an arc's normal and start must be perpendicular unit vectors"},
        {bent([](TipPath& t) {
             t.start = {0, 0.6, 0.8};
         }),
         "an arc's normal and start must be perpendicular unit vectors"},
        {bent([](TipPath& t) { t.turn = 0; }),
         "an arc's turn must be above 0 and at most 1e9 radians"},
        {bent([](TipPath& t) { t.rho1 = -1; }), "an arc's radius is below 0"},
        {bent([](TipPath& t) { t.centre.x = 1e101; }),
         "an arc's centre is not finite or beyond 1e100"},
        {bent([](TipPath& t) { t.last = 1.5; }),
         "an arc's part must lie within the arc, from 0 to 1"},
        {bent([](TipPath& t) { t.first = t.last; }),
         "a path's part must run from a first parameter below its last"},
        {bent([](TipPath& t) { t.kind = TipPath::Kind::Curve; }), "a curve's path has no curve"},
    };
    for (const auto& [path, message] : cases) {
        Mesh mesh;
        try {
            swept::SweepMove(cutter, p, p, path, {}, mesh);
            ADD_FAILURE() << message << ": accepted";
        } catch (const swept::SweepError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
        EXPECT_TRUE(mesh.vertices.empty()) << message;
    }
}

}  // namespace
