// Quartics first go the fast way: a closed-form start, Newton's method on compensated values,
// and a proof that the count is right. The proof rests on a classical fact: for any z, the disc
// of radius n |p(z) / p'(z)| about z holds a root of p (p'/p is the sum of 1 / (z - root)). When
// the four discs about the four candidates are pairwise apart, each holds exactly one root; a
// disc on the real axis then holds a real root (its conjugate would be a second), and one that
// stays off the axis a complex root. Whatever the proof cannot settle (multiple roots, close
// pairs, a start too poor) goes the general way.

#include "math/polynomial/fast_quartic.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace polynomial::detail {
namespace {

// A closed-form start needs one or two steps; one that needs more than this many is a poor start
// (a close pair, a multiple root), which the general way settles.
constexpr int kMostSteps = 8;

// n (|p| + bound) / (|p'| - bound') is bounded by one division as n (|p| + bound) / |p'| times
// 1 + 2 bound' / |p'|, which holds while bound' / |p'| is at most this.
constexpr double kMostSlopeError = 0.5;

// A radius is a few products and one division, each rounded by at most u: this much above
// holds them.
constexpr double kRadiusRounding = 1 + 16 * kU;

// Complex Horner: each complex product errs by at most sqrt(2) gamma_2 of its size, and the
// norms below by 2 u each: these cover the lot.
constexpr double kComplexHornerRounding = 8 * kU;
constexpr double kNormRounding = 4 * kU;

// A complex candidate's disc must stay off the real axis by more than its own rounding.
constexpr double kOffAxisMargin = 1 + 8 * kU;

// Two discs are apart when their gap exceeds the radii and the rounding of the centres'
// distance, which is formed from their coordinates.
constexpr double kCentreRounding = 4 * kU;

struct Disc {
    double re, im, radius;
};

// The four candidates: the real ones, and one member (im > 0) of each complex pair.
struct Start {
    std::array<double, 4> real;
    std::array<double, 2> re, im;
    int reals = 0, pairs = 0;
};

// Closed form by Ferrari's resolvent, computed to be accurate where it is easy; false where the
// closed form breaks down.
bool QuarticStart(const Poly& q, Start& start)
{
    // Monic, then depressed by x = y - A4: y^4 + p y^2 + r1 y + r0.
    const double inv = 1 / q.c[4];
    const double a3 = q.c[3] * inv, a2 = q.c[2] * inv, a1 = q.c[1] * inv, a0 = q.c[0] * inv;
    const double A4 = a3 / 4, sq = A4 * A4;
    const double p = a2 - 6 * sq;
    const double r1 = a1 - 2 * a2 * A4 + 8 * sq * A4;
    const double r0 = a0 - a1 * A4 + a2 * sq - 3 * sq * sq;
    // The resolvent's largest root z = s^2 >= 0: z^3 + 2p z^2 + (p^2 - 4 r0) z - r1^2 = 0,
    // depressed by z = w - 2p/3 to w^3 + P w + Q.
    // (Thirds by multiplication: this is only a start, and division costs more.)
    constexpr double kThird = 1.0 / 3;
    const double P = -p * p * kThird - 4 * r0;
    const double Q = (-2 * p * p * p * kThird * kThird + 8 * p * r0) * kThird - r1 * r1;
    const double half = -Q / 2, third = P * kThird;
    const double D = half * half + third * third * third;
    double w;
    if (D < 0) {
        // Three real roots, the largest 2 m cos(acos(x) / 3) with m = sqrt(-P/3) and
        // x = half / m^3 = half m / third^2 (the square root and the division side by side).
        // That cosine is a smooth function of h = sqrt(1 + x) on [0, sqrt 2]; a least-squares
        // fit of degree 6 at 64 Chebyshev points (tools/fit_quartic_cosine.py makes it) gives it
        // within 1.6e-7, which the Halley step below makes exact enough, for a fraction of what
        // acos and cos cost. Evaluated by Estrin's scheme, in half the steps of Horner's.
        const double m = std::sqrt(-third);
        const double x = half * m * (1 / (third * third));
        const double h = std::sqrt(1 + std::clamp(x, -1.0, 1.0));
        constexpr double f0 = 0.5000001632013065, f1 = 0.40823640460375366,
                         f2 = -0.05541152011885697, f3 = 0.01822493840668282,
                         f4 = -0.006634554481950153, f5 = 0.0018779076003987416,
                         f6 = -0.00026793101987493623;
        const double h2 = h * h, h4 = h2 * h2;
        const double c = (f0 + f1 * h) + h2 * (f2 + f3 * h) + h4 * ((f4 + f5 * h) + h2 * f6);
        w = 2 * m * c;
    } else {
        const double S = std::cbrt(half + (half < 0 ? -1 : 1) * std::sqrt(D));
        w = S != 0 ? S - third / S : 0;
    }
    double z = w - 2 * p * kThird;
    const double B = p * p - 4 * r0, C = -r1 * r1;
    {  // the start's error and the closed form's cancellation undone by a Halley step
        const double f = ((z + 2 * p) * z + B) * z + C;
        const double df = (3 * z + 4 * p) * z + B;
        const double d2f = 6 * z + 4 * p;
        const double denominator = 2 * df * df - f * d2f;
        if (df > 0 && denominator > 0) z -= 2 * f * df / denominator;
    }
    if (!(z > 0) || !std::isfinite(z)) return false;
    // y^4 + p y^2 + r1 y + r0 = (y^2 + s y + u)(y^2 - s y + v): u + v = p + z, v - u = r1 / s,
    // u v = r0. The larger of u and v comes without cancellation, the other from the product.
    const double s = std::sqrt(z);
    const double t = p + z, d = r1 * (1 / z) * s;  // r1 / s, its division beside the root
    double u = (t - d) / 2, v = (t + d) / 2;
    if (std::fabs(u) > std::fabs(v)) {
        v = r0 / u;
    } else if (v != 0) {
        u = r0 / v;
    }
    const auto roots = [&](double b, double c) {  // y^2 + b y + c, b != 0
        const double disc = b * b - 4 * c;
        if (disc >= 0) {
            const double y = -(b + (b > 0 ? 1 : -1) * std::sqrt(disc)) / 2;
            start.real[start.reals++] = y - A4;
            start.real[start.reals++] = (y != 0 ? c / y : 0) - A4;
        } else {
            start.re[start.pairs] = -b / 2 - A4;
            start.im[start.pairs++] = std::sqrt(-disc) / 2;
        }
    };
    roots(s, u);
    roots(-s, v);
    return true;
}

// One Newton step from x on its evaluation e, and the disc about x. False where the slope is
// lost in rounding.
bool NewtonStep(const Poly& q, double x, const Newton& e, double& root, Disc& disc, bool& done)
{
    // One division (see kMostSlopeError).
    const double inverse = 1 / e.dp;
    const double relative = e.dpBound * std::fabs(inverse);
    if (!(relative <= kMostSlopeError)) return false;
    disc = {x, 0,
            q.n * (std::fabs(e.p) + e.bound) * std::fabs(inverse) * (1 + 2 * relative) *
                kRadiusRounding};
    const double step = e.p * inverse;
    root = x - step;
    // Done once the value is lost in its own error, or once what this step leaves is below an
    // ulp: the curvature's |p''| step^2 / (2 |p'|), and the step's own error from the rounded
    // slope (relative |step|), which beside other roots, where p' is small, is what counts.
    done = std::fabs(e.p) <= e.bound ||
           std::fabs(step) * (std::fabs(e.d2p * inverse) * std::fabs(step) / 2 + relative) <=
               kU * std::fabs(root);
    return std::isfinite(root);
}

// The disc about a complex candidate, from complex Horner and its error bound. Norms are bounded
// without square roots: |z| <= |a| + |b|, |p| <= |Re p| + |Im p|, |p'| >= max(|Re p'|, |Im p'|).
bool ComplexDisc(const Poly& q, double a, double b, Disc& disc)
{
    double pr = q.c[q.n], pi = 0, dr = 0, di = 0;
    const double az = std::fabs(a) + std::fabs(b);
    double abs = std::fabs(pr), dAbs = 0;
    for (int i = q.n - 1; i >= 0; --i) {
        const double nr = dr * a - di * b + pr, ni = dr * b + di * a + pi;
        dr = nr, di = ni;
        const double mr = pr * a - pi * b + q.c[i], mi = pr * b + pi * a;
        pr = mr, pi = mi;
        dAbs = dAbs * az + abs;
        abs = abs * az + std::fabs(q.c[i]);
    }
    const double tiny = std::numeric_limits<double>::denorm_min();
    const double bound = kComplexHornerRounding * q.n * abs + tiny;
    const double dBound = kComplexHornerRounding * q.n * dAbs + tiny;
    const double slope = std::max(std::fabs(dr), std::fabs(di)) * (1 - kNormRounding) - dBound;
    if (!(slope > 0)) return false;
    disc = {a, b,
            q.n * ((std::fabs(pr) + std::fabs(pi)) * (1 + kNormRounding) + bound) / slope *
                kRadiusRounding};
    return std::isfinite(disc.radius) && disc.radius * kOffAxisMargin < std::fabs(b);
}

bool Apart(const Disc& x, const Disc& y)
{
    const double dr = x.re - y.re, di = x.im - y.im;
    const double gap =
        x.radius + y.radius +
        kCentreRounding * (std::fabs(x.re) + std::fabs(x.im) + std::fabs(y.re) + std::fabs(y.im));
    return dr * dr + di * di > gap * gap;
}

}  // namespace

bool CertifiedQuartic(const Poly& q, Distinct& out)
{
    Start start;
    if (!QuarticStart(q, start)) return false;
    const int reals = start.reals;
    // The real candidates evaluated side by side (independent work the processor overlaps), then
    // stepped; one that needs more steps goes on alone.
    std::array<Newton, 4> first;
    for (int k = 0; k < reals; ++k) first[k] = EvalNewton<4>(q, start.real[k]);
    std::array<double, 4> root;
    std::array<Disc, 4> disc;
    for (int k = 0; k < reals; ++k) {
        bool done = false;
        if (!NewtonStep(q, start.real[k], first[k], root[k], disc[k], done)) return false;
        for (int it = 0; !done; ++it) {
            if (it == kMostSteps) return false;
            const double x = root[k];
            if (!NewtonStep(q, x, EvalNewton<4>(q, x), root[k], disc[k], done)) return false;
        }
    }
    // Real discs in the order of their centres (insertion: at most four), then neighbours apart;
    // their roots come in the same order.
    for (int i = 1; i < reals; ++i)
        for (int j = i; j > 0 && disc[j].re < disc[j - 1].re; --j) {
            std::swap(disc[j], disc[j - 1]);
            std::swap(root[j], root[j - 1]);
        }
    for (int i = 1; i < reals; ++i)
        if (!Apart(disc[i - 1], disc[i])) return false;
    std::array<Disc, 2> pair;
    for (int k = 0; k < start.pairs; ++k) {
        if (!ComplexDisc(q, start.re[k], start.im[k], pair[k])) return false;
        for (int i = 0; i < reals; ++i)
            if (!Apart(pair[k], disc[i])) return false;
    }
    if (start.pairs == 2) {
        const Disc mirror{pair[1].re, -pair[1].im, pair[1].radius};
        if (!Apart(pair[0], pair[1]) || !Apart(pair[0], mirror)) return false;
    }
    for (int k = 0; k < reals; ++k) out.add(root[k], 1);
    return true;
}

}  // namespace polynomial::detail
