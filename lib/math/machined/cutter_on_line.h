#pragma once

// Where a vertical line meets the cutter's solid at one pose: the lowest point of the solid on
// the line, or, when the line misses it, the point of the line nearest to it.
//
// The solid is the flat end (radius R, at the tip), the corner (the tube of radius r about the
// circle of radius R that lies r above the tip) and the shank (radius R + r) up to the flute
// length F above the tip; r = 0 is a flat end mill, R = 0 a ball end. Seen from its axis it is
// C = { X : h(X) <= F, dist(X, Z) <= r }, Z the solid cylinder { rho <= R, h >= r } (h the
// height along the axis above the tip, rho the distance from the axis): convex, so a line meets
// it in one segment, and the distance to Z is a convex function along the line. The lowest point
// is the root of dist(X, Z) = r reached by Newton's method from below, which on a convex function
// climbs to the root without passing it; the normal there is the distance's gradient.

#include "math/swept/swept_surface.h"

namespace machined {

using swept::CutterSolid;
using swept::Vec3;

// The line through (x, y) against the cutter. Where it meets the solid: `z` is its lowest point
// and `normal` the solid's outward unit normal there (-a on the flat end, +a on the top; at the
// flat end mill's rim, where two faces meet, the face the line enters by). Where it misses:
// `z` is the height of the line's point nearest to the solid and `normal` the unit direction
// from the solid toward that point, which is horizontal unless the nearest point of the solid is
// on its top.
struct LineContact {
    bool meets = false;
    double z = 0;
    Vec3 normal;
};

// The cutter's solid with the tip at `tip` and the unit axis `axis` (from the tip toward the
// spindle), against the vertical line through (x, y). Needs R >= 0, r >= 0, F >= r, all finite,
// and |axis| = 1 to rounding. The nearest point of a line that misses is only sought with
// `nearest` (else `z` and `normal` are left 0).
LineContact CutterOnLine(const CutterSolid& cutter, const Vec3& tip, const Vec3& axis, double x,
                         double y, bool nearest);

}  // namespace machined
