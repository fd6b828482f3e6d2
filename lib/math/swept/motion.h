#pragma once

// The motion of one move (internal): the tip on the straight line from p0 to p1, the axis turned
// at a constant rate phi about k = a0 x a1 / |a0 x a1|, omega = phi k, so a point X moves with
// v(X) = u + omega x (X - p(tau)). A half turn (a1 = -a0) turns about e2 = a0 x e1, e1 the x axis
// made perpendicular to a0 (the y axis when a0 lies along x). With a TipPath the tip follows the
// path instead, p(tau) and its velocity p'(tau) in place of p0 + tau u and u; the turn is the same.

#include <cmath>
#include <cstddef>

#include "math/swept/swept_surface.h"

namespace swept::detail {

// As the angle constants are formed, so that the sections fall on the curve's angles.
inline const double kDegToRad = 4 * std::atan(1.0) / 180;

// The move: the tip's displacement u, the frame (e1, e2, a0) of the tool at tau = 0, and the
// turn of angle phi about k, omega = phi k. The frame turns with the tool, so a section's angle
// names the same section of the cutter at every instant.
struct Motion {
    Vec3 p0, u, a0, e1, e2, k, omega;
    double phi = 0;
    bool turns = false;
    TipPath path;                             // a Line: the tip at p0 + tau u
    Vec3 arcSide;                             // an arc's normal x start
    std::size_t spanFirst = 0, spanLast = 0;  // the knot spans a curve's part crosses
};

// Throws SweepError for a tip that is not finite or beyond 1e100, a move beyond the doubles, or
// an axis of length 0 or not finite.
Motion MakeMotion(const Pose& p0, const Pose& p1);

// The same, the tip on the path; SweepError too for a path that is not one.
Motion MakeMotion(const Pose& p0, const Pose& p1, const TipPath& path);

struct Frame {
    Vec3 tip, e1, e2, a;
};

Frame FrameAt(const Motion& m, double tau);

// The tip at tau and its velocity per unit of tau (u on a line).
Vec3 TipAt(const Motion& m, double tau);
Vec3 TipVelocityAt(const Motion& m, double tau);

// The tip's largest speed over the move, or a close bound of it: |u| on a line.
double TipSpeed(const Motion& m);

// Nothing moves: no turn, and the tip stays where it is.
bool Still(const Motion& m);

// The steps a curve's part needs, sampled a few times in each knot span it crosses: at no
// sample is the tip's chord longer than `spacing` per step or its tangent's turn more than
// `degree` (radians), the turn's own count left in byTurn. SweepError where the curve's points
// leave the range of doubles.
double CurveSteps(const Motion& m, double spacing, double degree, double& byTurn);

}  // namespace swept::detail
