// The rays from the surface along which a profile's height is measured: up on a flat surface,
// along the radius on a convex or concave cylinder about the feed. Heights are written so that
// nothing cancels near the contact, where they are small (the distance from the axis less the
// radius as a quotient, 1 - cos as twice the half angle's sine squared), and a ray's hit is
// measured on the profile's tangent line at a sample, whose height is stationary at the hit.

#include "math/machining/surface_rays.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace machining::detail {

SurfaceRays::SurfaceRays(std::optional<double> surfaceRadius)
{
    if (!surfaceRadius) {
        kind_ = SurfaceKind::Flat;
    } else {
        const double rho = *surfaceRadius;
        if (!std::isfinite(rho) || rho == 0)
            throw std::invalid_argument("the surface radius must be finite and not 0");
        kind_ = rho > 0 ? SurfaceKind::Convex : SurfaceKind::Concave;
        rho_ = std::fabs(rho);
    }
}

Ray SurfaceRays::ray(double x) const
{
    Ray r{};
    r.x = x;
    switch (kind_) {
    case SurfaceKind::Flat:
        r.ax = x;
        r.ey = 1;
        break;
    case SurfaceKind::Convex:
    case SurfaceKind::Concave:
        r.sx = std::sin(x);
        r.cx = std::cos(x);
        r.sh = std::sin(x / 2);
        r.ch = std::cos(x / 2);
        r.ex = r.sx;
        if (kind_ == SurfaceKind::Convex) {
            r.ay = -rho_;
            r.ey = r.cx;
        } else {
            r.ay = rho_;
            r.ey = -r.cx;
        }
        break;
    }
    return r;
}

// Above the design surface: up, or along the radius, written so that nothing cancels.
double SurfaceRays::pointHeight(ProfilePoint p) const
{
    const double p2 = p.across * p.across + p.up * p.up;
    switch (kind_) {
    case SurfaceKind::Flat:
        return p.up;
    case SurfaceKind::Convex:
        return (p2 + 2 * rho_ * p.up) / (std::hypot(p.across, p.up + rho_) + rho_);
    case SurfaceKind::Concave:
        return (2 * rho_ * p.up - p2) / (std::hypot(p.across, rho_ - p.up) + rho_);
    }
    return 0;
}

double SurfaceRays::pointHeightSlope(const PassProfile::Sample& s) const
{
    const ProfilePoint p = s.point;
    switch (kind_) {
    case SurfaceKind::Flat:
        return s.speed * s.sinPhi;
    case SurfaceKind::Convex: {
        const double wy = p.up + rho_;
        return s.speed * (p.across * s.cosPhi + wy * s.sinPhi) / std::hypot(p.across, wy);
    }
    case SurfaceKind::Concave: {
        const double wy = p.up - rho_;
        return -s.speed * (p.across * s.cosPhi + wy * s.sinPhi) / std::hypot(p.across, wy);
    }
    }
    return 0;
}

// At the hit the tangent line's height is the profile's own, and it is stationary there, so an
// error in s costs only its square: the same holds on the flat seen edge on and on the shank's
// straight side.
Hit SurfaceRays::heightOnRay(const Ray& ray, const PassProfile::Sample& s) const
{
    const double sp = s.sinPhi, cp = s.cosPhi;
    const ProfilePoint p = s.point;
    const double dp = sp * p.across - cp * p.up;  // the tangent line's offset
    constexpr double kGrazing = 1e-9, kSteep = 1e12;
    Hit hit{0, 0, 0};
    switch (kind_) {
    case SurfaceKind::Flat:
        if (cp > kGrazing) {
            hit.height = p.up + (sp / cp) * (ray.x - p.across);
            hit.slope = sp / cp;
        } else {
            hit.height = p.up;
            hit.slope = std::copysign(kSteep, sp);
            hit.grazing = true;
        }
        break;
    case SurfaceKind::Convex: {
        const double den = cp * ray.cx - sp * ray.sx;  // cos(phi + x)
        if (den > kGrazing) {
            hit.height = (2 * rho_ * (sp * ray.ch + cp * ray.sh) * ray.sh - dp) / den;
            hit.slope = (rho_ + hit.height) * (sp * ray.cx + cp * ray.sx) / den;
        } else {
            hit.height = pointHeight(p);
            hit.slope = std::copysign(kSteep, sp);
            hit.grazing = true;
        }
        break;
    }
    case SurfaceKind::Concave: {
        const double den = cp * ray.cx + sp * ray.sx;  // cos(phi - x)
        if (den > kGrazing) {
            hit.height = (2 * rho_ * ray.sh * (sp * ray.ch - cp * ray.sh) - dp) / den;
            hit.slope = (rho_ - hit.height) * (sp * ray.cx - cp * ray.sx) / den;
        } else {
            hit.height = pointHeight(p);
            hit.slope = std::copysign(kSteep, sp);
            hit.grazing = true;
        }
        break;
    }
    }
    hit.slope = std::clamp(hit.slope, -kSteep, kSteep);
    return hit;
}

double SurfaceRays::rayCoordinate(ProfilePoint p) const
{
    switch (kind_) {
    case SurfaceKind::Flat:
        return p.across;
    case SurfaceKind::Convex:
        return std::atan2(p.across, p.up + rho_);
    case SurfaceKind::Concave:
        return std::atan2(p.across, rho_ - p.up);
    }
    return 0.0;
}

ProfilePoint SurfaceRays::cuspPoint(double x, double h) const
{
    switch (kind_) {
    case SurfaceKind::Flat:
        return {x, h};
    case SurfaceKind::Convex: {
        const double sh = std::sin(x / 2);
        return {(rho_ + h) * std::sin(x), h * std::cos(x) - 2 * rho_ * sh * sh};
    }
    case SurfaceKind::Concave: {
        const double sh = std::sin(x / 2);
        return {(rho_ - h) * std::sin(x), 2 * rho_ * sh * sh + h * std::cos(x)};
    }
    }
    return {};
}

}  // namespace machining::detail
