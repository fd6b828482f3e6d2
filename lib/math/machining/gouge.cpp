// Gouging on a concave surface: the deepest point of the profile below the axis, beyond the
// surface's radius. The distance from the axis along the profile is stationary only where the
// normal passes through the axis, and the profile's normals are the end ellipse's, and beyond
// the shank's side the top rim's: the feet of the normals from a point to an ellipse are the real
// roots of a quartic. The ends of what lies below the axis (the shank's top among them), and,
// where the ellipse is a segment or a point, the arcs around its ends, complete the list of
// candidates, and the deepest of them is the answer.

#include "math/machining/gouge.h"

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "math/polynomial/real_roots.h"

namespace machining::detail {

namespace {

constexpr double kHalfPi = std::numbers::pi / 2;

}  // namespace

std::optional<Gouge> FindGouge(const PassProfile& pr, const SurfaceRays& rays, const Side& left,
                               const Side& right, double scale)
{
    const double rho = rays.rho();
    const double R = pr.cutter().R;
    const double sg = pr.axisSin(), cg = pr.axisCos();
    std::vector<double> ks = {pr.kMin(), pr.kMax(), pr.kContact()};
    if (pr.flatEdgeOn()) {
        ks.push_back(pr.flatNormal());
        ks.push_back(pr.flatNormal() + PassProfile::kFlatWidth);
    }
    auto addPhi = [&](double phi) {
        if (!std::isfinite(phi)) return;
        if (pr.flatEdgeOn() && phi == pr.flatNormal()) return;
        const double k = pr.kOfPhi(phi);
        if (k >= pr.kMin() && k <= pr.kMax()) ks.push_back(k);
    };
    // The farthest point from the axis of a circle of radius r about e: along the axis to e.
    const ProfilePoint centre = pr.ellipseCentre();
    auto addCircleAbout = [&](ProfilePoint e) {
        const double dx = e.across, dy = e.up - rho;
        if (dx == 0 && dy == 0) return;
        addPhi(std::atan2(dx, -dy));
    };
    addCircleAbout(centre);
    addCircleAbout({centre.across + R * cg, centre.up - R * sg});
    addCircleAbout({centre.across - R * cg, centre.up + R * sg});
    const double af = std::fabs(pr.feedComponent());
    // The feet of the normals from the axis to an ellipse of radius `a` about `c`, as the angles
    // of their normals.
    auto addNormalsFromAxis = [&](ProfilePoint c, double a, const auto& add) {
        if (!(a > 0) || !(af > 0)) return;
        // The axis relative to the ellipse's centre, in the axis's frame, in units of a.
        const double bx = -c.across, by = rho - c.up;
        const double X = (bx * cg - by * sg) / a, Y = (bx * sg + by * cg) / a;
        const double e2 = 1 - af * af;  // (a^2 - b^2) / a^2
        const std::array<double, 5> quartic = {af * Y, 2 * (X + e2), 0, 2 * (X - e2), -af * Y};
        bool finite = true;
        for (double q : quartic) finite = finite && std::isfinite(q);
        if (!finite) return;
        for (double t : polynomial::RealRoots(quartic)) {
            if (!std::isfinite(t)) continue;
            const double tau = 2 * std::atan(t);
            // The outward normal at (cos tau, af sin tau) is along (af cos tau, sin tau).
            const double psi = std::atan2(af * std::cos(tau), -std::sin(tau));
            add(psi - std::atan2(sg, cg));
        }
    };
    addNormalsFromAxis(centre, R, addPhi);
    // The shank's side ends at its top, and the rim's arc beyond it is the top's ellipse.
    std::vector<ProfilePoint> points;
    for (double k : ks) points.push_back(pr.at(k).point);
    const int side = pr.shankSide();
    if (side != 0 && !pr.endless()) {
        points.push_back(pr.shankTop());
        const double from = std::min(pr.rimStart(), pr.rimEnd());
        const double to = std::max(pr.rimStart(), pr.rimEnd());
        points.push_back(pr.rimAt(pr.rimEnd()).point);
        const double L = pr.shankLength();
        const ProfilePoint top{centre.across + L * sg, centre.up + L * cg};
        addNormalsFromAxis(top, R + pr.cutter().r, [&](double phi) {
            if (phi >= from && phi <= to) points.push_back(pr.rimAt(phi).point);
        });
    }
    double lowest = 0;
    ProfilePoint where{};
    for (const ProfilePoint& p : points) {
        if (p.up >= rho) continue;
        const double h = rays.pointHeight(p);
        if (h < lowest) {
            lowest = h;
            where = p;
        }
    }
    // Where the profile rises to the axis's height, the side's last point below it.
    for (const Side* side : {&left, &right}) {
        if (std::fabs(side->xLimit) == kHalfPi && side->heightLimit < lowest) {
            lowest = side->heightLimit;
            const double across = std::copysign(rho - side->heightLimit, side->xLimit);
            where = {across, rho};
        }
    }
    if (-lowest > 1e-12 * (scale + rho)) return Gouge{-lowest, where};
    return std::nullopt;
}

}  // namespace machining::detail
