#pragma once

// The scallop solver's view of the surface: the rays along which a profile's height is measured,
// and what they meet of each side of a profile. Internal to the solver (see scallop.h).

#include <optional>

#include "math/machining/profile.h"

namespace machining::detail {

enum class SurfaceKind { Flat, Convex, Concave };

// A ray from the surface, at the coordinate x: up from (x, 0) on a flat surface, outward along
// the radius at the angle x about the axis on a convex cylinder, inward toward the axis on a
// concave one.
struct Ray {
    double x;
    double ax, ay;  // origin, in the pass's frame
    double ex, ey;  // direction
    double sx, cx;  // sin and cos of x (cylinders)
    double sh, ch;  // sin and cos of x / 2 (cylinders)
};

// Where a ray meets a profile.
struct Hit {
    double height;
    double slope;          // d height / d x
    double k;              // the profile's parameter at the hit (the rim's: its normal's angle)
    bool grazing = false;  // the ray runs along the tangent line there
    Part part = Part::Corner;
};

// What the rays meet of one side of a profile, from its contact outward.
struct Side {
    double kEnd;  // where the corner's usable part ends on this side
    double xEnd;  // the ray coordinate of that end
    double heightEnd;
    bool line;  // the shank's straight side continues past kEnd
    // Where the line ends at the shank's top, its ray coordinate and height (infinite for an
    // endless shank), and where the usable part of the rim's arc beyond it ends, as the angle of
    // its normal.
    double xTop, heightTop;
    double rimEnd;
    double xLimit;  // the largest |x| with a hit (infinite where the line runs to infinity)
    bool open;      // the height grows without bound toward xLimit
    double heightLimit;
    Part partLimit;  // what lies at xLimit
};

// The surface beside a pass: flat, or a cylinder about the feed, and the heights above it.
class SurfaceRays {
public:
    // Flat without a radius; a cylinder, convex for a radius > 0, concave for one < 0. Throws
    // std::invalid_argument for a radius that is 0 or not finite.
    explicit SurfaceRays(std::optional<double> surfaceRadius);

    SurfaceKind kind() const { return kind_; }
    double rho() const { return rho_; }  // |surface radius|; 0 on a flat

    Ray ray(double x) const;
    // The ray coordinate of a point: across on a flat surface, the angle about the axis on a
    // cylinder.
    double rayCoordinate(ProfilePoint p) const;
    // The height of a point above the surface, along its ray.
    double pointHeight(ProfilePoint p) const;
    // d height / d k along the profile.
    double pointHeightSlope(const PassProfile::Sample& s) const;
    // The height where the ray meets the profile's tangent line at s, and its slope in x; k is
    // left 0 for the caller.
    Hit heightOnRay(const Ray& ray, const PassProfile::Sample& s) const;
    // The point of the ray at x at the given height.
    ProfilePoint cuspPoint(double x, double height) const;

private:
    SurfaceKind kind_;
    double rho_ = 0;
};

}  // namespace machining::detail
