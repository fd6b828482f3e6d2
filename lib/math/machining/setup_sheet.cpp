/*
 * Gives the points of the setup sheet's picture in the first pass's frame, where a cylinder's axis
 * lies at (0, -rho). Place carries a point such as FirstPass returns over to the neighbouring
 * pass, while Surface and CuspFoot lie on the design surface.
 */
#include "math/machining/setup_sheet.h"

#include <cmath>

namespace machining {

std::vector<ProfilePoint> FirstPass(const PassProfile& profile, double extra)
{
    std::vector<ProfilePoint> points = profile.curve(600);
    if (!profile.endless()) return points;  // up to the rim of the shank's top
    const double dx = profile.axisSin(), dy = profile.axisCos();
    if (profile.shankAtRight()) {
        const ProfilePoint end = points.back();
        points.push_back({end.across + extra * dx, end.up + extra * dy});
    }
    if (profile.shankAtLeft()) {
        const ProfilePoint end = points.front();
        // The left end is the list's front, so inserting there keeps the points in order along the
        // profile.
        points.insert(points.begin(), {end.across + extra * dx, end.up + extra * dy});
    }
    return points;
}

ProfilePoint Place(const Passes& passes, double stepover, ProfilePoint q)
{
    const double s = stepover;
    // Mirror before moving, while the contact is still at across = 0.
    if (passes.pattern == Pattern::Zigzag) q.across = -q.across;
    if (!passes.surfaceRadius) return {q.across + s, q.up};
    const double rho = *passes.surfaceRadius;
    // The sign of rho makes both kinds move toward +across: with s = 1, rho = 10 takes the contact
    // to about (0.998, -0.05), rho = -10 to (0.998, 0.05).
    const double beta = -s / rho;  // turned about the axis at (0, -rho)
    const double c = std::cos(beta), sn = std::sin(beta);
    const double x = q.across, y = q.up + rho;
    return {c * x - sn * y, sn * x + c * y - rho};
}

std::vector<ProfilePoint> Surface(const Passes& passes, double from, double to)
{
    std::vector<ProfilePoint> points;
    if (!passes.surfaceRadius) return {{from, 0}, {to, 0}};
    const double rho = *passes.surfaceRadius, a = std::fabs(rho);
    for (int i = 0; i <= 400; ++i) {
        const double u = from + (to - from) * i / 400;
        // Beyond the radius the root has no real value.
        if (std::fabs(u) > a) continue;
        const double w = std::sqrt(a * a - u * u);
        points.push_back({u, rho > 0 ? w - rho : a - w});
    }
    return points;
}

ProfilePoint CuspFoot(const Passes& passes, ProfilePoint c)
{
    ProfilePoint foot{c.across, 0};
    if (passes.surfaceRadius) {
        const double rho = *passes.surfaceRadius;
        const double x = c.across, y = c.up + rho, d = std::hypot(x, y);
        // fabs keeps the foot on the cusp's side of the axis.
        foot = {x * std::fabs(rho) / d, y * std::fabs(rho) / d - rho};
    }
    return foot;
}

}  // namespace machining
