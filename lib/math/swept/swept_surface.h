#pragma once

// The surface a bull-nose cutter sweeps along one move of a five-axis path: at each
// sampled instant the grazing curves (the points whose outward normal is perpendicular to their
// own velocity), joined instant to instant into triangle strips.
//
// How a front uses it: for every move of the path, call SweepMove with the cutter, the move's two
// poses, the options and a visitor. The visitor receives the move's vertices and triangles as
// they are made, strip by strip; a triangle names vertices by their index within the move (the
// count of Vertex calls before them in this move, from 0), and only vertices already sent. So a
// writer adds its own running offset and holds nothing that grows with the path; moves are
// independent of each other and can be computed on any thread in any order, then written in the
// path's order. Every function here is pure and thread-safe.
//
//   struct Writer : swept::SweepVisitor {
//       void Vertex(const swept::SweepVertex& v) override { ... write v, with this move's index }
//       void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) override
//       { ... write offset + a, offset + b, offset + c }
//   };
//   swept::SweepOptions options{.sections = 360, .steps = 0};  // 0: DefaultSteps
//   swept::SweepMove(cutter, previous, next, options, writer);
//
// The motion from (p0, a0) to (p1, a1), tau in [0, 1]: the tip on the straight line
// p(tau) = p0 + tau (p1 - p0), the axis turned at a constant rate about k = a0 x a1 / |a0 x a1|
// from a0 to a1 (no turn when a0 = a1); a point X of the cutter moves with the velocity
// v(X) = (p1 - p0) + omega x (X - p(tau)) per unit of tau, omega = angle(a0, a1) k. A half turn
// (a1 = -a0) has no k of its own: it turns about the unit vector a0 x e1, e1 the x axis made
// perpendicular to a0 (the y axis when a0 lies along x). A move given a TipPath moves its tip on
// an arc or a NURBS curve instead, p(tau) on the path and p'(tau) in place of p1 - p0; the axis
// turns as above.
//
// What each instant sends: on the corner's lower outer quarter, each section's grazing points
// C -/+ r n/|n| (n = w x t, w the section centre's velocity), and the whole quarter arc of every
// section with |n| = 0 (found in closed form, off the grid), or with r = 0 the rim's points C with
// those normals, which are exact there too; on the flat end, its line a . v = 0,
// or, when every point of it grazes (no turn, a motion across the axis), the diameter across the
// velocity; on the shank, its two lines, and the whole circle at a height whose velocity lies
// along the axis, or, in a plunge, both rims of the whole shank (joined at that instant only).
// Neighbours along a curve are at most 360/sections degrees apart both in the section's angle and
// around the section. Strips join a branch to the same branch at the next instant; where one
// appears, vanishes, splits or closes, its strip ends and a new one starts. Each triangle is wound
// outward by its own vertices' normals, whichever way its strip runs.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "math/geometry/cutter.h"

namespace swept {

// A point or direction in double precision.
struct Vec3 {
    double x = 0, y = 0, z = 0;

    friend bool operator==(const Vec3&, const Vec3&) = default;
};

// The tool at one instant: the tip, and the axis from the tip toward the spindle. SweepMove
// normalises the axes it is given; any finite nonzero length serves.
struct Pose {
    Vec3 tip;
    Vec3 axis{0, 0, 1};
};

// The solid of a bull-nose end mill: the flat end of radius R at the tip, the corner torus of tube
// radius r whose centre circle of radius R lies r above the tip, and the cylindrical shank of
// radius R + r from r up to fluteLength above the tip. r = 0 is a flat end mill: the flat disc of
// radius R and the shank of radius R from the tip up, the corner shrunk to the disc's rim, whose
// grazing points carry a normal between the flat end's and the shank's. Needs R >= 0, r >= 0,
// R + r > 0, fluteLength >= r (equal: no shank), all finite.
struct CutterSolid {
    double R = 3, r = 2, fluteLength = 20;
};

// The solid of the program's cutter (its feed plays no part here).
constexpr CutterSolid SolidOf(const geometry::Cutter& cutter, double fluteLength)
{
    return {cutter.R, cutter.r, fluteLength};
}

// Sampling of one move: `sections` points around each grazing curve of the corner and along each
// of the shank and the flat end (more are inserted where a curve moves fast), and `steps`
// intervals of tau (instants tau = k / steps, k = 0..steps); 0 steps: DefaultSteps.
struct SweepOptions {
    std::uint32_t sections = 360;
    std::uint64_t steps = 0;
};

// Which surface of the cutter a vertex lies on.
enum class Part : std::uint8_t { Corner = 0, FlatEnd = 1, Shank = 2 };

// One vertex of the swept surface: a grazing point of the cutter at the instant tau, with the
// cutter's outward unit normal there (on a flat end mill's rim, Part::Corner, the one of the
// rim's normals that grazes).
struct SweepVertex {
    Vec3 point, normal;
    double tau;
    Part part;
};

class SweepVisitor {
public:
    virtual ~SweepVisitor() = default;
    virtual void Vertex(const SweepVertex& vertex) = 0;
    // Indices within the move, of vertices already given, wound by the right-hand rule about
    // the side of the three vertices' outward normals (their sum): counter-clockwise seen from
    // where those normals point. No triangle of zero area is sent.
    virtual void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) = 0;
};

// Refused input: the cutter, a pose or the options cannot be swept (what() is one line saying
// why).
class SweepError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The number of tau intervals that keeps the tip within r/4 (R/4 for a flat end mill) and the
// axis within 1 degree between neighbouring instants, at least 1; 1 for a move whose axis does
// not turn: every instant of it grazes on the same curves, moved along the line, so the strips
// between its two end instants are the exact extrusion. Throws SweepError when that would exceed
// MaxSteps (a move far longer than the cutter's radius can make sense of).
inline constexpr std::uint64_t MaxSteps = std::uint64_t{1} << 32;
std::uint64_t DefaultSteps(const CutterSolid& cutter, const Pose& p0, const Pose& p1);

// The cutter's pose at tau, and the velocity of the point X at that instant (per unit of tau).
Pose PoseAt(const Pose& p0, const Pose& p1, double tau);
Vec3 VelocityAt(const Pose& p0, const Pose& p1, double tau, const Vec3& X);

// A rational B-spline curve the tip can follow: its degree (at least 1), its knots (as many as
// the control points and the degree together, and one more; nondecreasing, the first degree + 1
// of them and the last degree + 1 each equal: the curve starts at the first control point and
// ends at the last), its control points and their weights (above 0, within 1e100 of each other
// in ratio). The constructor checks all that, once, and throws SweepError for what fails.
class NurbsCurve {
public:
    NurbsCurve(unsigned degree, std::vector<double> knots, std::vector<Vec3> points,
               std::vector<double> weights);

    unsigned Degree() const { return degree_; }
    const std::vector<double>& Knots() const { return knots_; }
    const std::vector<Vec3>& Points() const { return points_; }
    const std::vector<double>& Weights() const { return weights_; }
    // The parameters from the curve's start to its end.
    double First() const { return knots_[degree_]; }
    double Last() const { return knots_[points_.size()]; }

    // The point at u, from First() to Last(); the end control points exactly at the ends.
    Vec3 PointAt(double u) const;

private:
    unsigned degree_;
    std::vector<double> knots_;
    std::vector<Vec3> points_;
    std::vector<double> weights_;
};

// How the tip moves from the first pose to the second while tau runs from 0 to 1 (the axis turns
// at its constant rate whatever the path). The poses' tips are the path's ends, to within the
// rounding of the path's own numbers.
struct TipPath {
    enum class Kind : std::uint8_t {
        Line,   // straight from the first pose's tip to the second's
        Arc,    // about an axis: a circle's arc, a helix or a flat spiral
        Curve,  // along a NURBS curve
    };
    Kind kind = Kind::Line;

    // The arc at s in [0, 1]: centre + rho(s) (cos(turn s) start + sin(turn s) normal x start)
    // + height(s) normal, rho and height linear in s from (rho0, height0) to (rho1, height1);
    // counter-clockwise about the unit normal, from the unit start perpendicular to it, by turn
    // radians (above 0; a full circle is 2 pi, more for more turns).
    Vec3 centre, normal{0, 0, 1}, start{1, 0, 0};
    double turn = 0, rho0 = 0, rho1 = 0, height0 = 0, height1 = 0;

    // The curve, for a Curve.
    std::shared_ptr<const NurbsCurve> curve;

    // The part of the arc (s) or of the curve (its parameter) the move takes, from first at
    // tau = 0 to last at tau = 1 (first < last).
    double first = 0, last = 1;

    // The part of this path from tau = a to tau = b, as a path of its own over tau 0 to 1.
    TipPath Piece(double a, double b) const;
};

// As the functions above, the tip on `path`. For a Line they are those above, bit for bit.
// Throws SweepError for a path that is not one: an arc's vectors not unit and perpendicular, its
// turn not above 0, a radius below 0, a number not finite or beyond 1e100; a curve missing, or
// its first and last not within its parameters.
std::uint64_t DefaultSteps(const CutterSolid& cutter, const Pose& p0, const Pose& p1,
                           const TipPath& path);
Pose PoseAt(const Pose& p0, const Pose& p1, const TipPath& path, double tau);
Vec3 VelocityAt(const Pose& p0, const Pose& p1, const TipPath& path, double tau, const Vec3& X);

// Sends the swept surface of the move p0 -> p1 to the visitor. A move in which nothing moves
// (same tip, same axis) sweeps nothing and sends nothing. Throws SweepError for a cutter, pose or
// option it cannot sweep (R < 0, r < 0, R = r = 0, fluteLength < r, an axis of length 0, a
// non-finite number or one beyond 1e100 in size, fewer than 3 sections, more than MaxSteps
// steps), before sending anything; and, while sending, should a move need more vertices than
// 32-bit indices name.
void SweepMove(const CutterSolid& cutter, const Pose& p0, const Pose& p1,
               const SweepOptions& options, SweepVisitor& visitor);

// The swept surface of a move whose tip follows `path`: at each instant the grazing condition
// takes the tip's velocity on the path there (the arc's or the curve's tangent), so every vertex
// is exact for its instant as on a straight move. DefaultSteps for a path also keeps the tip's
// direction within 1 degree between instants.
void SweepMove(const CutterSolid& cutter, const Pose& p0, const Pose& p1, const TipPath& path,
               const SweepOptions& options, SweepVisitor& visitor);

}  // namespace swept
