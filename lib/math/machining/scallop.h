#pragma once

#include <optional>

#include "math/machining/profile.h"

namespace machining {

// Zig-zag: every second pass runs the other way, so its profile is the mirror image of the
// first's about its own contact point.
enum class Pattern { OneWay, Zigzag };

// Neighbouring passes, a stepover apart along the surface. The surface is flat, or a cylinder
// with its axis along the feed: convex for a radius > 0, concave for one < 0; the cutter keeps
// its pose in the local surface frame, so the second pass is the first turned about the axis.
struct Passes {
    Pattern pattern = Pattern::OneWay;
    std::optional<double> surfaceRadius;
};

struct Scallop {
    double stepover = 0;
    double height = 0;  // of the cusp above the design surface (along the radius on a cylinder)
    ProfilePoint cusp;  // where the passes' profiles cross, in the first pass's frame
};

// Where the cutter reaches into a concave surface beside the contact point.
struct Gouge {
    double depth = 0;
    ProfilePoint where;  // the deepest point, in the pass's frame
};

// Why there is no scallop to give.
enum class Refusal {
    None,
    NeverMeet,  // the stepover is wider than the cutter can bridge: the profiles never cross
    Gouges,     // the cutter reaches into the concave surface; see gouge
};

struct ScallopAnswer {
    Refusal refusal = Refusal::None;
    Scallop scallop;  // when refusal is None
    Gouge gouge;      // when refusal is Gouges

    static ScallopAnswer Gouged(const Gouge& gouge) { return {Refusal::Gouges, {}, gouge}; }
};

// The scallop between passes of one cutter in one pose. Building it checks the pose against the
// surface for gouging once; each answer then solves only its own crossing. Pure and immutable:
// one object may answer from many threads.
//
// Each side of a profile climbs away from its contact on a flat or convex surface, so the two
// passes' profiles cross once between the contacts and the crossing is bracketed there. On a
// concave surface that holds while the profile does not come back toward the surface beside
// the contact (as a flat end tilted in a wide trough does, short of gouging); there the crossing
// found is one where the profiles cross, and the stepover for a height the outermost points of
// the profile found at that height.
class ScallopSolver {
public:
    // Throws std::invalid_argument for a cutter or pose PassProfile refuses, or a surface radius
    // that is 0 or not finite.
    ScallopSolver(Cutter cutter, Pose pose, Passes passes);

    // The cusp between two passes `stepover` apart (> 0).
    ScallopAnswer forStepover(double stepover) const;
    // The largest stepover whose scallop does not exceed `height` (>= 0), with that stepover's
    // cusp. Where no stepover the cutter can bridge reaches the height, the widest it can.
    ScallopAnswer forHeight(double height) const;

    const std::optional<Gouge>& gouge() const { return gouge_; }
    const PassProfile& profile() const { return profile_; }

private:
    enum class Kind { Flat, Convex, Concave };
    struct Ray;
    struct Hit {
        double height;
        double slope;          // d height / d x
        double k;              // the profile's parameter at the hit
        bool grazing = false;  // the ray runs along the tangent line there
    };
    struct Side {
        double kEnd;  // where the corner's usable part ends on this side
        double xEnd;  // the ray coordinate of that end
        double heightEnd;
        bool line;      // the shank's straight side continues past kEnd
        double xLimit;  // the largest |x| with a hit (infinite where the line runs to infinity)
        bool open;      // the height grows without bound toward xLimit
        double heightLimit;
    };

    Ray ray(double x) const;
    // The ray coordinate of a point: across on a flat surface, the angle about the axis on a
    // cylinder.
    double rayCoordinate(ProfilePoint p) const;
    double pointHeight(ProfilePoint p) const;
    double pointHeightSlope(const PassProfile::Sample& s) const;
    // The hit of the ray at x (same sign as `sign`: +1 right, -1 left) with the profile.
    Hit hit(double x, int sign, double guess) const;
    double solveSide(const Ray& ray, int sign, double kEnd, double guess) const;
    Hit heightOnRay(const Ray& ray, const PassProfile::Sample& s) const;
    // The outermost point of the side whose height does not exceed h.
    ProfilePoint level(double h, int sign, double* x) const;
    ProfilePoint cuspPoint(double x, double height) const;
    Side makeSide(int sign) const;
    std::optional<Gouge> findGouge() const;

    PassProfile profile_;
    Passes passes_;
    Kind kind_;
    double rho_ = 0;  // |surface radius|
    double scale_;    // R + r
    Side left_, right_;
    std::optional<Gouge> gouge_;
};

}  // namespace machining
