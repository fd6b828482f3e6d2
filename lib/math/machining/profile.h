#pragma once

#include <cstddef>
#include <limits>
#include <numbers>
#include <vector>

#include "math/geometry/cutter.h"

namespace machining {

// The cutter, as a bull-nose end mill: a flat end of radius R at the tip, the corner torus of
// tube radius r whose centre circle of radius R lies r above the tip, and a shank of radius
// R + r above it up to the flute length; R >= 0, r >= 0 (a flat end mill: the corner is the flat
// end's sharp rim), R + r > 0. Its feed vector plays no part here: the pose says how the axis
// stands to the feed.
using geometry::Cutter;

// The flute length of a shank without end: the cutter as it was before it had one, kept for the
// closed forms and the tests that reach far up its side.
inline constexpr double kEndlessShank = std::numeric_limits<double>::infinity();

// The tool axis in the surface frame (f feed, c = N x f across, N out of the material): leaned
// toward the feed by the lead and toward c by the tilt, both in (-90, 90) degrees:
// a = (sin L cos T, sin T, cos L cos T).
struct Pose {
    double leadDegrees = 0, tiltDegrees = 0;
};

// The part of the cutter a point of the profile lies on: the flat end seen edge on, the corner
// (a flat end mill's sharp rim), or the shank's side and the rim of its top.
enum class Part { Flat, Corner, Shank };

// A point of the (c, N) plane: across the feed and up, from the contact point.
struct ProfilePoint {
    double across = 0, up = 0;
};

// The machined profile of one pass: the lower boundary of the cutter's shadow cast along f onto
// the (c, N) plane, with the origin at the contact point (the lowest point, or the middle of the
// flat where the flat end lies on the surface).
//
// Below the shank's top the cutter is the Minkowski sum of a solid cylinder of radius R, its end
// disc r above the tip, and a ball of radius r; cut off flat at the flute length F above the tip,
// it is convex. The shadow of a convex body along f is
// convex, and its support function in a direction d of the (c, N) plane is the body's own,
// because p.d = pi(p).d for d perpendicular to f; so the shadow's boundary point with outward
// normal d is the shadow of the body's support point for d, a point whose normal is
// perpendicular to f: a silhouette point, and every point of the lower boundary is one. The end
// disc casts an ellipse with semi-axes R (across the projected axis) and R |a_f| (along it);
// adding the ball offsets it by r. So the profile is the lower arc of that ellipse offset by r,
// continued on the side the axis leans to by the shank's straight side, (F - r) |a_c, a_N| long,
// and then by the arc of the shank's top rim, the ellipse of semi-axes R + r and (R + r) |a_f|,
// up to its vertical tangent. Its point for the downward normal
// d = (sin phi, -cos phi) is r (sin phi, 1 - cos phi) plus R times the ellipse's point for that
// normal, both measured from the contact's. Where L = 0 the ellipse is a segment, the flat end
// seen edge on, and the normal at its angle is shared by the whole segment (the sections across
// the feed graze along their whole arc): the profile is then parametrised past that angle by the
// position along the flat, so that no point is left out or found twice.
class PassProfile {
public:
    // Throws std::invalid_argument for R < 0, r < 0, R + r = 0, radii that are not finite, a
    // flute length below r or not above 0, and a lead or tilt outside (-90, 90) degrees.
    PassProfile(Cutter cutter, Pose pose, double fluteLength = kEndlessShank);

    struct Sample {
        ProfilePoint point;
        double phi;             // the downward normal's lean toward c, radians
        double sinPhi, cosPhi;  // of phi
        double speed;           // |dP/dk|; the tangent is (cos phi, sin phi)
        double dPhi;            // d phi / d k: 1 on the corner, 0 along the flat
    };
    // The profile's parameter k runs from kMin() (its left end) to kMax() (its right end) and
    // passes the contact point at kContact(); it is phi, with the flat, when L = 0, inserted as
    // an interval of width kFlatWidth at the flat's normal angle.
    static constexpr double kFlatWidth = 2;
    Sample at(double k) const;
    double kMin() const { return kMin_; }
    double kMax() const { return kMax_; }
    double kContact() const { return kContact_; }

    // The ends of the corner: true where the shank's straight side continues the profile beyond
    // that end (the side the axis leans to, once tilted); false where the profile ends in a
    // vertical tangent.
    bool shankAtLeft() const { return shankLeft_; }
    bool shankAtRight() const { return shankRight_; }
    // +1 where the shank's side continues the right end, -1 the left, 0 neither.
    int shankSide() const { return shankRight_ ? 1 : (shankLeft_ ? -1 : 0); }
    // The shank's side continues upward along (sin g, cos g), g the projected axis's lean.
    double axisSin() const { return sg_; }
    double axisCos() const { return cg_; }

    double fluteLength() const { return fluteLength_; }
    bool endless() const { return fluteLength_ == kEndlessShank; }
    // The shank's side in the plane, from the corner's end to the rim of its top: (F - r) times
    // the projected axis's length; infinite for an endless shank.
    double shankLength() const { return shankLength_; }
    // The top of the shank's side (finite flute length, a shank side only).
    ProfilePoint shankTop() const;
    // The arc of the top rim beyond the shank's side, by its normal's angle phi, from rimStart()
    // (the side's normal, at shankTop()) to rimEnd() (+-90 degrees, the vertical tangent). Its
    // speed is 0 where the lead is 0: the rim is seen edge on, and the arc is the side's top.
    Sample rimAt(double phi) const;
    double rimStart() const
    {
        return shankSide() > 0 ? kMax_ - (flatEdgeOn_ ? kFlatWidth : 0) : kMin_;
    }
    double rimEnd() const { return shankSide() > 0 ? kHalfPi : -kHalfPi; }

    // Points from one end of the profile to the other, at least `count` along the corner, the
    // contact among them and, where the flat end is seen edge on, both ends of the flat; with a
    // flute length, the shank's top and points along the rim's arc after them.
    std::vector<ProfilePoint> curve(std::size_t count) const;

    const Cutter& cutter() const { return cutter_; }
    double feedComponent() const { return af_; }
    bool flatEdgeOn() const { return flatEdgeOn_; }
    double flatNormal() const { return phiFace_; }
    // The parameter of the corner's point with normal phi (not the flat's own normal).
    double kOfPhi(double phi) const;
    // The centre of the end disc's ellipse in the pass's frame; the ellipse's point at the
    // contact in the axis's frame (across the projected axis, along it), in units of R.
    ProfilePoint ellipseCentre() const;
    ProfilePoint ellipseContact() const { return {ellipseContactX_, ellipseContactY_}; }

private:
    static constexpr double kHalfPi = std::numbers::pi / 2;
    double phiOf(double k, double* faceOffset) const;

    Cutter cutter_;
    double fluteLength_;
    double shankLength_;
    double af_;       // the axis's component along the feed: the ellipse's squashing
    double sg_, cg_;  // sin and cos of the projected axis's lean g toward c
    double ellipseContactX_, ellipseContactY_;  // the ellipse's point at the contact
    bool flatEdgeOn_;                           // L = 0 and R > 0: the ellipse is a segment
    double phiFace_;                            // the flat's normal angle when edge on: -g
    double kMin_, kMax_, kContact_;
    bool shankLeft_, shankRight_;
};

}  // namespace machining
