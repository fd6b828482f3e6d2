#include "math/machining/profile.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace machining {

namespace {

double Radians(double degrees) { return degrees * (std::numbers::pi / 180); }

}  // namespace

PassProfile::PassProfile(Cutter cutter, Pose pose, double fluteLength)
    : cutter_(cutter), fluteLength_(fluteLength)
{
    if (!(cutter.R >= 0) || !(cutter.r >= 0) || !(cutter.R + cutter.r > 0) ||
        !std::isfinite(cutter.R) || !std::isfinite(cutter.r))
        throw std::invalid_argument("the cutter needs R >= 0, r >= 0 and R + r > 0");
    if (!(fluteLength >= cutter.r) || !(fluteLength > 0))
        throw std::invalid_argument("the flute length must be above 0 and at least r");
    if (!(std::fabs(pose.leadDegrees) < 90) || !(std::fabs(pose.tiltDegrees) < 90))
        throw std::invalid_argument("the lead and the tilt must lie within (-90, 90) degrees");
    const double L = Radians(pose.leadDegrees), T = Radians(pose.tiltDegrees);
    af_ = std::sin(L) * std::cos(T);
    const double ac = std::sin(T), aN = std::cos(L) * std::cos(T);
    const double q = std::hypot(ac, aN);
    shankLength_ = endless() ? kEndlessShank : (fluteLength - cutter.r) * q;
    sg_ = ac / q;
    cg_ = aN / q;
    const double gamma = std::atan2(ac, aN);
    flatEdgeOn_ = af_ == 0 && cutter.R > 0;
    phiFace_ = -gamma;

    // The contact's ellipse point: the normal straight down, psi = g. With the flat end lying
    // on the surface (L = T = 0) the whole flat touches, and its middle is the contact.
    const double w = std::sqrt(sg_ * sg_ + af_ * af_ * cg_ * cg_);
    if (w == 0) {
        ellipseContactX_ = 0;
        ellipseContactY_ = 0;
    } else {
        ellipseContactX_ = sg_ / w;
        ellipseContactY_ = -af_ * af_ * cg_ / w;
    }

    // Normals pointing down (|phi| < 90 degrees) that belong to the corner (|psi| <= 90).
    const double phiMin = std::max(-kHalfPi, -kHalfPi - gamma);
    const double phiMax = std::min(kHalfPi, kHalfPi - gamma);
    shankLeft_ = gamma < 0;
    shankRight_ = gamma > 0;
    const double face = flatEdgeOn_ ? kFlatWidth : 0;
    kMin_ = phiMin;
    kMax_ = phiMax + face;
    if (!flatEdgeOn_ || phiFace_ > 0)
        kContact_ = 0;
    else if (phiFace_ < 0)
        kContact_ = face;
    else
        kContact_ = phiFace_ + face / 2;
}

double PassProfile::phiOf(double k, double* faceOffset) const
{
    *faceOffset = 2;  // none
    if (!flatEdgeOn_ || k < phiFace_) return k;
    if (k <= phiFace_ + kFlatWidth) {
        *faceOffset = k - phiFace_ - 1;
        return phiFace_;
    }
    return k - kFlatWidth;
}

PassProfile::Sample PassProfile::at(double k) const
{
    double faceOffset;
    const double phi = phiOf(k, &faceOffset);
    const double s = std::sin(phi), c = std::cos(phi);
    // psi: the same normal measured from the projected axis.
    const double sp = s * cg_ + c * sg_, cp = c * cg_ - s * sg_;
    double ex, ey, speed;
    if (faceOffset <= 1) {
        ex = faceOffset;
        ey = 0;
        speed = cutter_.R;
    } else {
        const double w2 = sp * sp + af_ * af_ * cp * cp;
        const double w = std::sqrt(w2);
        if (w == 0) {  // the flat's own normal, reached only with R = 0
            ex = 0;
            ey = 0;
            speed = cutter_.r;
        } else {
            ex = sp / w;
            ey = -af_ * af_ * cp / w;
            speed = cutter_.r + cutter_.R * (af_ * af_) / (w2 * w);
        }
    }
    // From the contact's ellipse point, turned from the axis's frame into (c, N).
    const double dx = ex - ellipseContactX_, dy = ey - ellipseContactY_;
    const double oneMinusCos = s * s / (1 + c);
    Sample out;
    out.point.across = cutter_.r * s + cutter_.R * (dx * cg_ + dy * sg_);
    out.point.up = cutter_.r * oneMinusCos + cutter_.R * (dy * cg_ - dx * sg_);
    out.phi = phi;
    out.sinPhi = s;
    out.cosPhi = c;
    out.speed = speed;
    out.dPhi = faceOffset <= 1 ? 0 : 1;
    return out;
}

double PassProfile::kOfPhi(double phi) const
{
    return flatEdgeOn_ && phi > phiFace_ ? phi + kFlatWidth : phi;
}

ProfilePoint PassProfile::ellipseCentre() const
{
    // The contact minus the ball's offset (0, r) minus R times the contact's ellipse point.
    const double ex = ellipseContactX_, ey = ellipseContactY_;
    return {-cutter_.R * (ex * cg_ + ey * sg_), cutter_.r - cutter_.R * (ey * cg_ - ex * sg_)};
}

ProfilePoint PassProfile::shankTop() const
{
    const ProfilePoint end = at(shankSide() > 0 ? kMax_ : kMin_).point;
    return {end.across + shankLength_ * sg_, end.up + shankLength_ * cg_};
}

PassProfile::Sample PassProfile::rimAt(double phi) const
{
    const int side = shankSide();
    const double s = std::sin(phi), c = std::cos(phi);
    const double sp = s * cg_ + c * sg_, cp = c * cg_ - s * sg_;
    const double w2 = sp * sp + af_ * af_ * cp * cp;
    const double w = std::sqrt(w2);
    // From the side's top, where psi = +-90 degrees and the ellipse's point is (+-1, 0): its x
    // less that written so that nothing cancels beside it.
    const double a = cutter_.R + cutter_.r;
    const double dx = -side * (af_ * af_ * cp * cp) / (w * (std::fabs(sp) + w));
    const double dy = -af_ * af_ * cp / w;
    const ProfilePoint top = shankTop();
    Sample out;
    out.point.across = top.across + a * (dx * cg_ + dy * sg_);
    out.point.up = top.up + a * (dy * cg_ - dx * sg_);
    out.phi = phi;
    out.sinPhi = s;
    out.cosPhi = c;
    out.speed = a * (af_ * af_) / (w2 * w);
    out.dPhi = 1;
    return out;
}

std::vector<ProfilePoint> PassProfile::curve(std::size_t count) const
{
    std::vector<double> ks;
    const std::size_t n = std::max<std::size_t>(count, 2);
    // A flat end mill seen edge on is its flat alone: its corner is the flat's two ends.
    const bool flatOnly = flatEdgeOn_ && cutter_.r == 0;
    const double k0 = flatOnly ? phiFace_ : kMin_, k1 = flatOnly ? phiFace_ + kFlatWidth : kMax_;
    ks.reserve(n + 3);
    for (std::size_t i = 0; i < n; ++i)
        ks.push_back(k0 + (k1 - k0) * (static_cast<double>(i) / static_cast<double>(n - 1)));
    ks.back() = k1;
    ks.push_back(kContact_);
    if (flatEdgeOn_ && !flatOnly) {
        ks.push_back(phiFace_);
        ks.push_back(phiFace_ + kFlatWidth);
    }
    std::sort(ks.begin(), ks.end());
    ks.erase(std::unique(ks.begin(), ks.end()), ks.end());
    std::vector<ProfilePoint> points;
    points.reserve(ks.size());
    for (double k : ks) {
        ProfilePoint p = at(k).point;
        if (k == kContact_) p = ProfilePoint{};  // exactly the origin
        points.push_back(p);
    }
    const int side = shankSide();
    if (side == 0 || endless()) return points;
    // The shank's side is straight: its top is all it needs. The rim's arc at the corner's
    // spacing of normals, where it is not seen edge on.
    std::vector<ProfilePoint> beyond{shankTop()};
    const double span = std::fabs(rimEnd() - rimStart());
    if (af_ != 0 && span > 0) {
        const double spacing = (kMax_ - kMin_) / static_cast<double>(n - 1);
        const auto steps = static_cast<std::size_t>(std::max(1.0, std::ceil(span / spacing)));
        for (std::size_t i = 1; i <= steps; ++i) {
            const double t = static_cast<double>(i) / static_cast<double>(steps);
            beyond.push_back(rimAt(i == steps ? rimEnd() : rimStart() + side * span * t).point);
        }
    }
    if (side > 0)
        points.insert(points.end(), beyond.begin(), beyond.end());
    else
        points.insert(points.begin(), beyond.rbegin(), beyond.rend());
    return points;
}

}  // namespace machining
