/*
 * Computes silhouette points of a torus cutter, finds the section angle for a given height in
 * three ways, and solves a quartic by Ferrari's method. The point functions take degrees and build
 * on one section or on a closed formula, while the height function and the angle solvers work in
 * radians. Bisection and the tangent method call the height function repeatedly and use their last
 * parameter both as iteration limit and as returned count. The quartic goes through a resolvent
 * cubic and appends its texts to the caller's message list.
 */
#pragma once

// The same arithmetic as the core, in plain doubles: no failure checks and no fields. Each kernel
// makes the same calls in the same order as the routine it stands beside, and where the routine
// shows messages, the kernel builds the same texts by the fastest standard means (bare_text.h),
// so the ratio of the two is the price of the checks and the plumbing.

#include <cmath>
#include <cstdint>

#include "bare_text.h"
#include "math/geometry/arithmetic.h"

namespace bare {

// The library's pow, as the core calls it (a compiler would turn pow(x, 2) into x * x).
using arith::PlatformPow;

// Components are single precision: the arithmetic below runs in double and is rounded when stored
// here, which affects the last digits of every point.
struct V3 {
    float X, Y, Z;
};

inline const double kPi = 4 * std::atan(1.0);
inline const double kDegToRad = kPi / 180;
inline const double kRadToDeg = 180 / kPi;

// The section's centre C and the unit vector n that both silhouette points are built from.
struct BareSection {
    V3 C, n;
};

// t is the unit tangent of the centre circle at the angle, and n is the cross product V x t scaled
// to length 1. At 0 degrees with V = (100, 0, 1), t is (0, 1, 0) and n points along (-1, 0, 100).
// V must not be parallel to t, or zero: L would be 0 and the division would give NaN.
inline BareSection Section(const V3& V, double R, double degrees)
{
    const double a = degrees * kDegToRad;
    const V3 C{float(R * std::cos(a)), float(R * std::sin(a)), 0};
    const V3 t{float(-std::sin(a)), float(std::cos(a)), 0};
    V3 n{float(double(V.Y) * t.Z - double(V.Z) * t.Y), float(double(V.Z) * t.X - double(V.X) * t.Z),
         float(double(V.X) * t.Y - double(V.Y) * t.X)};
    const double L = std::sqrt((PlatformPow(double(n.X), 2) + PlatformPow(double(n.Y), 2)) +
                               PlatformPow(double(n.Z), 2));
    return {C, {float(n.X / L), float(n.Y / L), float(n.Z / L)}};
}

// Each sum is formed in double and rounded once. A negative t moves against d, which is how the
// silhouette point and its opposite come from the same n.
inline V3 AddScaled(const V3& p, const V3& d, double t)
{
    return {float(p.X + t * d.X), float(p.Y + t * d.Y), float(p.Z + t * d.Z)};
}

inline V3 SilhouettePoint(const V3& V, double R, double r, double degrees)
{
    const BareSection s = Section(V, R, degrees);
    return AddScaled(s.C, s.n, -r);
}

struct BarePair {
    V3 point, opposite;
};

// Both points from one section, as the curve computes them.
inline BarePair SilhouettePoints(const V3& V, double R, double r, double degrees)
{
    const BareSection s = Section(V, R, degrees);
    return {AddScaled(s.C, s.n, -r), AddScaled(s.C, s.n, r)};
}

// Closed form for a displacement without a Y component: V.Y is not read. With V.Y = 0 it agrees
// with SilhouettePoint up to rounding.
inline V3 SilhouettePointXZ(const V3& V, double R, double r, double degrees)
{
    const double a = degrees * kDegToRad;
    const double N = std::sqrt(PlatformPow(double(V.Z), 2) + PlatformPow(V.X * std::cos(a), 2));
    return {float(R * std::cos(a) + r * ((V.Z * std::cos(a)) / N)),
            float(R * std::sin(a) + r * ((V.Z * std::sin(a)) / N)),
            float((-r) * ((V.X * std::cos(a)) / N))};
}

// The Y coordinate from the closed form above, with theta in radians. For positive Vz it rises
// from 0 at theta = 0 to R + r at pi/2, where N shrinks to Vz; the solvers below rely on that
// rise.
inline double Height(double theta, double R, double r, double Vx, double Vz)
{
    const double s = std::sin(theta), c = std::cos(theta);
    const double N = std::sqrt(PlatformPow(Vz, 2) + PlatformPow(Vx * c, 2));
    return R * s + r * ((Vz * s) / N);
}

// Halves [0, pi/2], keeping the target between the heights at a and b. The two end heights, 0 and
// R + r, are answered directly with a count of 0. On entry budget is the limit, on return the
// number of halvings; about 51 bring the width from 1.57 below 1e-15. A midpoint that hits yT
// exactly is not counted.
inline double Bisection(double R, double r, double Vx, double Vz, double yT, std::int16_t& budget)
{
    const std::int16_t cap = budget;
    std::int16_t count = 0;
    double theta = 0;
    if (yT == R + r) {
        theta = kPi / 2;
    } else if (yT != 0) {
        double a = 0, b = kPi / 2;
        while (b - a > 1e-15) {
            if (Height(a, R, r, Vx, Vz) == yT) {
                theta = a;
                break;
            }
            const double m = (a + b) / 2;
            theta = m;
            const double h = Height(m, R, r, Vx, Vz);
            if (h == yT) break;
            (h > yT ? b : a) = m;
            if (++count > cap) break;
        }
    }
    budget = count;
    return theta;
}

// Steps up from 0 by 0.05 to the first height above yT, then runs Newton's method from there with
// a central difference as slope. If no height exceeds yT, the start lies just past pi/2.
inline double Tangent(double R, double r, double Vx, double Vz, double yT, std::int16_t& budget)
{
    const std::int16_t cap = budget;
    std::int16_t count = 0;
    double x = 0;
    while (x <= kPi / 2) {
        if (Height(x, R, r, Vx, Vz) > yT) break;
        x = x + 0.05;
    }
    const double hs = 1e-8;
    // Any x1 away from x will do; it only gets the loop started.
    double x1 = x + 1;
    // Doubles between 0.5 and 2 lie more than 1e-16 apart, so there the loop goes on until a step
    // leaves x unchanged, fx is exactly 0 or the limit is passed.
    const double tolerance = PlatformPow(10, -16);
    while (std::fabs(x1 - x) > tolerance) {
        const double fx = Height(x, R, r, Vx, Vz) - yT;
        // x1 is what gets returned, so an exact hit has to be copied into it.
        if (fx == 0) {
            x1 = x;
            break;
        }
        const double fp = Height(x + hs, R, r, Vx, Vz) - yT;
        const double fm = Height(x - hs, R, r, Vx, Vz) - yT;
        const double d = (fp - fm) / (2 * hs);
        // A flat slope would divide by zero; this exit leaves budget at the caller's limit.
        if (d == 0) return 0;
        x1 = x;
        x = x - fx / d;
        if (++count > cap) break;
    }
    budget = count;
    return x1;
}

// Newton's method in two unknowns, theta and the root term N, starting from 1 and 20. F1 is the
// height error and F2 the error of N against its own formula.
inline double Newton2(double R, double r, double Vx, double Vz, double yT)
{
    double theta = 1, N = 20;
    const double pi = 4 * std::atan(1.0);
    int count = 0;
    for (;;) {
        ++count;
        const double F1 = (R * std::sin(theta) + ((r * Vz) * std::sin(theta)) / N) - yT;
        const double F2 = std::sqrt(PlatformPow(Vz, 2) + PlatformPow(Vx * std::cos(theta), 2)) - N;
        // The first index names the unknown and the second the equation: J21 is the derivative of
        // F1 by N, J12 that of F2 by theta. d1 and d2 below solve the 2 x 2 system for the steps
        // in theta and N.
        const double J11 = R * std::cos(theta) + ((r * Vz) * std::cos(theta)) / N;
        const double J21 = ((((-r) * Vz) * std::sin(theta)) / N) / N;
        const double J12 = ((((-Vx) * Vx) * std::cos(theta)) * std::sin(theta)) /
                           std::sqrt(PlatformPow(Vz, 2) + PlatformPow(Vx * std::cos(theta), 2));
        const double J22 = -1;
        const double d2 = (F1 / J11 - F2 / J12) / (J21 / J11 - J22 / J12);
        const double d1 = (F1 / J21 - F2 / J22) / (J11 / J21 - J12 / J22);
        theta = theta - d1;
        N = N - d2;
        const double L = std::sqrt(d1 * d1 + d2 * d2);
        // Nearest count of whole turns, taken off to keep theta within half a turn of 0: 7 gives
        // floor(1.114 + 0.5) = 1 and becomes 0.717.
        const auto C = static_cast<std::int16_t>(std::floor((theta / 2) / pi + 0.5));
        theta = theta - (C * pi) * 2;
        // Written as a negation so that a NaN step length also ends the loop.
        if (count > 100 || !(L > 1e-9)) break;
    }
    while (theta > pi / 2) theta = pi - theta;
    // Reflecting about pi/2 keeps the sine and the squared cosine, and so the height: 2 becomes
    // 1.1416.
    return theta;
}

// One of the two cube roots in Cardano's formula, chosen by s = 1 or -1. pow gives NaN for a
// negative base with exponent 1/3, so the sign is taken out first: w = -8 gives -2.
inline double CardanoTerm(double s, double delta, double q)
{
    const double w = (-q) / 2 + s * std::sqrt(delta);
    return (w > 0 ? 1.0 : (w < 0 ? -1.0 : 0.0)) * PlatformPow(std::fabs(w), 1.0 / 3);
}

// Arc cosine through atan. The ends are split off because the square root is 0 there; outside [-1,
// 1] the result is NaN.
inline double ArcCos(double v)
{
    if (v == 1) return 0;
    if (v == -1) return 4 * std::atan(1.0);
    return 2 * std::atan(1.0) - std::atan(v / std::sqrt(1 - v * v));
}

// Ferrari's method as the core runs it, the roots left in roots[1..4] and the real pairs flagged,
// with the same messages.
struct QuarticRoots {
    // Slots 0 to 2 also hold the cubic's roots on the way, so a pair is meaningful only when its
    // flag is set: firstReal covers 1 and 2, secondReal 3 and 4.
    double roots[5] = {};
    bool firstReal = false, secondReal = false;
};

inline void ShowPair(Messages& shown, const char* first, double a, const char* second, double b)
{
    std::string& m = shown.Add();
    m += first;
    AppendNumber(m, a);
    m += '\n';
    m += second;
    AppendNumber(m, b);
}

// Substituting x = y - Shift removes the cubic term and leaves y^4 + P y^2 + Q y + S. A must not
// be 0.
inline QuarticRoots Quartic(double A, double B, double C, double D, double E, Messages& shown)
{
    QuarticRoots out;
    double* Roots = out.roots;
    const double Shift = B / 4 / A;
    const double P = 3 * B * B / 8 / A / A - 3 * B * B / 4 / A / A + C / A;
    const double Q = 2 * B * B * B / 16 / A / A / A - B * C / 2 / A / A + D / A;
    const double S = -3 * B * B * B * B / 256 / A / A / A / A + C * B * B / 16 / A / A / A -
                     B * D / 4 / A / A + E / A;
    // Coefficients of the resolvent u^3 + b2 u^2 + b1 u + b0. Any root u makes (u - P) y^2 - Q y +
    // u^2/4 - S a perfect square.
    const double b2 = -P, b1 = -4 * S, b0 = 4 * P * S - PlatformPow(Q, 2);
    // With Q = 0 this is a quadratic in y^2, and u could equal P, which the division by u - P
    // further down cannot take. For P = -5 and S = 4, e is 9, z1 = 4 and z2 = 1, giving y = 2, -2,
    // 1 and -1.
    if (std::fabs(Q) < 1e-12) {
        shown.Add("B = 0, l'équation est bicarrée");
        double e = P * P - 4 * S;
        if (e < 0) {
            shown.Add("Pas de solutions");
            return out;
        }
        e = std::sqrt(e);
        const double z1 = (-P + e) / 2, z2 = (-P - e) / 2;
        if (z1 >= 0) {
            const double y = std::sqrt(z1);
            Roots[1] = y - Shift;
            Roots[2] = -y - Shift;
            ShowPair(shown, "x1 = ", Roots[1], "x2 = ", Roots[2]);
            out.firstReal = true;
            // z2 is never above z1, so it needs testing only when z1 passed.
            if (z2 >= 0) {
                const double y2 = std::sqrt(z2);
                Roots[3] = y2 - Shift;
                Roots[4] = -y2 - Shift;
                ShowPair(shown, "x3 = ", Roots[3], "x4 = ", Roots[4]);
                out.secondReal = true;
                return out;
            }
        }
        shown.Add("C'est tout !");
        return out;
    }
    {
        std::string& m = shown.Add();
        m += "A = ";
        AppendNumber(m, P);
        m += "\nB = ";
        AppendNumber(m, Q);
        m += "\nC = ";
        AppendNumber(m, S);
        std::string& e = shown.Add();
        e += "Equation résolvante : u³";
        e += b2 >= 0 ? " + " : " ";
        AppendNumber(e, b2);
        e += "u²";
        e += b1 >= 0 ? " + " : " ";
        AppendNumber(e, b1);
        e += "u";
        e += b0 >= 0 ? " + " : " ";
        AppendNumber(e, b0);
        e += " = 0";
    }
    const double a = 1, b = b2, c = b1, d = b0;
    const double t = (-b) / 3 / a;
    double p = c / a - b * b / 3 / a / a;
    double q = b * b * b / a / a / a / 13.5 + d / a - b * c / 3 / a / a;
    // Rounding noise is snapped to 0 so that it does not decide the sign of delta, which picks the
    // branch below.
    if (std::fabs(p) < 1e-12) p = 0;
    if (std::fabs(q) < 1e-12) q = 0;
    double delta = q * q / 4 + p * p * p / 27;
    if (std::fabs(delta) < 1e-12) delta = 0;
    {
        std::string& m = shown.Add();
        m += "Forme U^3 + pU + q avec u = U - b/3a\nb/3a = ";
        AppendNumber(m, -t);
        m += "\np = ";
        AppendNumber(m, p);
        m += " ; q = ";
        AppendNumber(m, q);
        m += "\ndelta = ";
        AppendNumber(m, delta);
    }
    double u;
    // Three real roots, by the cosine formula. For p = -3, q = 2 and t = 0, delta is 0, k = -1,
    // phi = pi, and the roots are 1, -2 and 1. When p is 0, q is 0 as well and all three equal t.
    if (delta <= 0) {
        double k = 0, r = 0;
        if (p != 0) {
            const double m = std::sqrt((-p) * p * p / 27);
            k = (-q) / 2 / m;
            r = std::sqrt((-p) / 3);
        }
        const double phi = (k == 1 || k == -1) ? (-kPi) * (k - 1) / 2 : ArcCos(k);
        for (int i = 0; i < 3; ++i) Roots[i] = 2 * r * std::cos((phi + 2 * i * kPi) / 3) + t;
        // phi lies in [0, pi], so Roots[0] is the largest, Roots[2] the middle and Roots[1] the
        // smallest. The largest one above P is taken, because u - P goes under a square root.
        u = (r == 0 || Roots[0] > P) ? Roots[0] : (Roots[2] > P ? Roots[2] : Roots[1]);
    } else {
        // Evaluated in its own statement, since C++ does not fix the order of two calls within one
        // sum.
        const double minus = CardanoTerm(-1, delta, q);
        u = CardanoTerm(1, delta, q) + minus + t;
    }
    const double dd = u - P, z = Q / 2 / dd;
    {
        std::string& zm = shown.Add();
        zm += "z = ";
        AppendNumber(zm, z);
        zm += " , u - A = ";
        AppendNumber(zm, dd);
    }
    const double m = std::sqrt(dd);
    // The quartic now splits into y^2 - m y + (u/2 + m z) and y^2 + m y + (u/2 - m z); disc1 and
    // disc2 are their discriminants.
    const double disc1 = dd - (m * z + u / 2) * 4;
    if (disc1 >= 0) {
        Roots[1] = (m + std::sqrt(disc1)) / 2 - Shift;
        Roots[2] = (m - std::sqrt(disc1)) / 2 - Shift;
        out.firstReal = true;
    }
    const double disc2 = dd - (m * (-z) + u / 2) * 4;
    if (disc2 >= 0) {
        Roots[3] = (-m + std::sqrt(disc2)) / 2 - Shift;
        Roots[4] = (-m - std::sqrt(disc2)) / 2 - Shift;
        out.secondReal = true;
    }
    if (out.firstReal && out.secondReal) {
        shown.Add("Quatre solutions");
        ShowPair(shown, "x1 = ", Roots[1], "x2 = ", Roots[2]);
        ShowPair(shown, "x3 = ", Roots[3], "x4 = ", Roots[4]);
    } else if (out.firstReal) {
        shown.Add("Deux solutions");
        ShowPair(shown, "x1 = ", Roots[1], "x2 = ", Roots[2]);
    } else if (out.secondReal) {
        shown.Add("Deux solutions");
        // A lone second pair is shown as x1 and x2 but stays in slots 3 and 4.
        ShowPair(shown, "x1 = ", Roots[3], "x2 = ", Roots[4]);
    } else {
        shown.Add("Pas de solutions");
    }
    return out;
}

}  // namespace bare
