#include "quartic/real_roots.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "quartic/powers_of_two.h"

namespace polynomial {
namespace {

constexpr double kU = std::numeric_limits<double>::epsilon() / 2;  // unit roundoff

// gamma_k = k u / (1 - k u), the classical bound on k roundings, for k = 2n, from a table: the
// division would cost more than the evaluation it bounds.
constexpr auto kGammaTwice = [] {
    std::array<double, kMaxDegree + 1> g{};
    for (std::size_t n = 0; n <= kMaxDegree; ++n) g[n] = 2.0 * n * kU / (1 - 2.0 * n * kU);
    return g;
}();

inline double Gamma2n(int n) { return kGammaTwice[static_cast<std::size_t>(n)]; }

// Error-free transformations: a + b = s + e exactly, and Dekker's split, from which a product
// is formed as a * b = p + e exactly.
inline void TwoSum(double a, double b, double& s, double& e)
{
    s = a + b;
    const double z = s - a;
    e = (a - (s - z)) + (b - z);
}

inline void Split(double a, double& hi, double& lo)
{
    const double t = 134217729.0 * a;  // 2^27 + 1
    hi = t - (t - a);
    lo = a - hi;
}

// A polynomial in ascending powers, c[n] != 0.
struct Poly {
    std::array<double, kMaxDegree + 1> c;  // only c[0..n] are set and read
    int n = 0;
};

struct Plain {
    double p, dp, bound;  // value, derivative, bound on the value's rounding error
};

// Horner's scheme for the value and the derivative, with the a priori bound gamma_2n * p~(|x|).
inline Plain EvalPlain(const Poly& q, double x)
{
    double p = q.c[q.n], dp = 0, abs = std::fabs(p);
    const double ax = std::fabs(x);
    for (int i = q.n - 1; i >= 0; --i) {
        dp = dp * x + p;
        p = p * x + q.c[i];
        abs = abs * ax + std::fabs(q.c[i]);
    }
    return {p, dp, Gamma2n(q.n) * abs * 1.01};
}

struct PlainTaylor {
    double p, t1, t2, abs;  // value, first and second Taylor coefficients, p~(|x|)
};

inline PlainTaylor EvalPlainTaylor(const Poly& q, double x)
{
    double p = q.c[q.n], t1 = 0, t2 = 0, abs = std::fabs(p);
    const double ax = std::fabs(x);
    for (int i = q.n - 1; i >= 0; --i) {
        t2 = t2 * x + t1;
        t1 = t1 * x + p;
        p = p * x + q.c[i];
        abs = abs * ax + std::fabs(q.c[i]);
    }
    return {p, t1, t2, abs};
}

struct Newton {
    double p, bound;     // compensated value and its error bound
    double dp, dpBound;  // derivative (Horner) and its error bound
    double d2p;          // second derivative, for the size of the next error
};

// Compensated Horner for the value (as if computed in twice the precision, then rounded, with
// the bound u|p| + gamma_2n^2 p~(|x|) on its error, here doubled), plain Horner for the
// derivatives, in one pass. A degree fixed at compile time (the quartics' fast way) unrolls the
// loop; -1 takes q's.
template <int Degree = -1>
inline Newton EvalNewton(const Poly& q, double x)
{
    const int n = Degree < 0 ? q.n : Degree;
    double xh, xl;
    Split(x, xh, xl);
    const double ax = std::fabs(x);
    double s = q.c[n], c = 0, abs = std::fabs(s);
    double dp = 0, dAbs = 0, d2p = 0;
    for (int i = n - 1; i >= 0; --i) {
        d2p = d2p * x + dp;
        dp = dp * x + s;
        dAbs = dAbs * ax + abs;
        double sh, sl;
        Split(s, sh, sl);
        const double prod = s * x;
        const double pe = ((sh * xh - prod) + sh * xl + sl * xh) + sl * xl;
        double se;
        TwoSum(prod, q.c[i], s, se);
        c = c * x + (pe + se);
        abs = abs * ax + std::fabs(q.c[i]);
    }
    const double value = s + c;
    const double g = Gamma2n(n);
    const double tiny = std::numeric_limits<double>::denorm_min();
    return {value, 2 * kU * std::fabs(value) + 2 * g * g * abs + tiny, dp, 2 * g * dAbs + tiny,
            2 * d2p};
}

int Sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// Distinct roots with their multiplicities.
struct Distinct {
    std::array<double, kMaxDegree> x;  // only the first count are set and read
    std::array<int, kMaxDegree> m;
    int count = 0;
    void add(double v, int mult)
    {
        x[count] = v;
        m[count] = mult;
        ++count;
    }
};

// The one root of q in (lo, hi), where q is monotonic and q(lo) has the sign sLo and q(hi) the
// other. Newton's method kept inside the bracket, first on Horner's values, then, once they are
// lost in rounding, on compensated ones.
double SolveBracketed(const Poly& q, double lo, double hi, int sLo, double x, bool precise)
{
    if (x == lo || x == hi) {  // a start at an end: its Newton step
        const Plain e = EvalPlain(q, x);
        if (e.dp != 0) x -= e.p / e.dp;
    }
    if (!(x > lo && x < hi)) x = lo + (hi - lo) / 2;
    for (int it = 0; it < 200; ++it) {
        const Plain e = EvalPlain(q, x);
        if (std::fabs(e.p) <= e.bound) break;  // the sign is no longer known: go on compensated
        (Sign(e.p) == sLo ? lo : hi) = x;
        // No slope (a start on a critical point): bisection.
        double next = e.dp != 0 ? x - e.p / e.dp : lo + (hi - lo) / 2;
        if (next == x) break;
        if (!(next > lo && next < hi)) next = lo + (hi - lo) / 2;
        if (next == lo || next == hi) break;
        const bool small = std::fabs(next - x) <= 16 * kU * std::fabs(x);
        x = next;
        if (small) break;
    }
    if (!precise) return x;
    // Most roots need a step or two here; one beside a critical point, whose plain values were
    // lost in rounding from the start, needs the whole search (the bracket keeps it finite).
    for (int it = 0; it < 200; ++it) {
        const Newton e = EvalNewton(q, x);
        if (std::fabs(e.p) <= e.bound) return x;
        (Sign(e.p) == sLo ? lo : hi) = x;
        // Newton's step where the slope is known; beside a critical point, where it is lost in
        // rounding, bisection.
        const bool sloped = std::fabs(e.dp) > e.dpBound;
        double next = sloped ? x - e.p / e.dp : lo + (hi - lo) / 2;
        if (next == x) return x;
        if (!(next > lo && next < hi)) next = lo + (hi - lo) / 2;
        if (next == lo || next == hi) return x;
        if (std::fabs(next - x) <= kU * std::fabs(x)) return next;
        x = next;
    }
    return x;
}

// Taylor coefficients of q at x: t[k] = q^(k)(x) / k!.
std::array<double, kMaxDegree + 1> Taylor(const Poly& q, double x)
{
    std::array<double, kMaxDegree + 1> t = q.c;
    for (int k = 0; k < q.n; ++k)
        for (int i = q.n - 1; i >= k; --i) t[i] += x * t[i + 1];
    return t;
}

// Is q zero at the critical point x, a root of multiplicity m of the derivative d, within what
// rounding lets one tell? Counts the evaluation's own error and how far x may lie from the true
// critical point: the derivative's coefficients were rounded, and x was found on Horner's values.
// Returns the sign of q at x, 0 for zero.
int SignAtCriticalPoint(const Poly& q, const Poly& d, double x, int m, double& value)
{
    double dAbs = 0;
    for (int i = d.n; i >= 0; --i) dAbs = dAbs * std::fabs(x) + std::fabs(d.c[i]);
    const double noise = 2 * Gamma2n(q.n) * dAbs;  // d's rounding near x
    const double tiny = std::numeric_limits<double>::denorm_min();
    double drift;
    if (m == 1) {
        // A simple critical point: q moves by t1 delta + t2 delta^2 within delta of x.
        const PlainTaylor e = EvalPlainTaylor(q, x);
        const double lead = 2 * std::fabs(e.t2);
        const double delta = 8 * kU * std::fabs(x) + tiny + (lead > 0 ? noise / lead : 0);
        drift = std::fabs(e.t1) * delta + 2 * std::fabs(e.t2) * delta * delta;
        value = e.p;
        if (std::fabs(e.p) > Gamma2n(q.n) * e.abs * 1.01 + drift) return Sign(e.p);
    } else {
        const auto t = Taylor(q, x);
        const double lead = std::fabs(t[std::min(m + 1, q.n)]) * (m + 1);
        double delta = 8 * kU * std::fabs(x) + tiny;
        if (lead > 0) delta += std::pow(noise / lead, 1.0 / m);
        drift = 0;
        double power = 1;
        for (int k = 1; k <= q.n; ++k) {
            power *= delta;
            drift += std::fabs(t[k]) * power;
        }
    }
    const Newton e = EvalNewton(q, x);
    value = e.p;
    return std::fabs(e.p) <= e.bound + drift ? 0 : Sign(e.p);
}

// The distinct real roots of q, all of which lie in (-1, 1), and their multiplicities. The
// critical points (the derivative's distinct roots) go to `critical` when asked for.
// Below the top, roots serve only as the ends of the next level's brackets, and Horner's values
// are precise enough for them (not precise).
void Isolate(const Poly& q, Distinct& out, Distinct* critical, bool precise)
{
    if (q.n == 1) {
        out.add(-q.c[0] / q.c[1], 1);
        return;
    }
    Poly d;
    d.n = q.n - 1;
    for (int i = 0; i < q.n; ++i) d.c[i] = (i + 1) * q.c[i + 1];
    Distinct crit;
    Isolate(d, crit, nullptr, false);
    if (critical) *critical = crit;

    // Signs at -1, at each critical point and at 1; between two of them q is monotonic.
    std::array<double, kMaxDegree + 1> at{};
    std::array<double, kMaxDegree + 1> value{};
    std::array<int, kMaxDegree + 1> sign{};
    std::array<int, kMaxDegree + 1> mult{};
    int points = 0;
    const auto addPoint = [&](double x, int m) {
        at[points] = x;
        mult[points] = m;
        if (m > 0) {
            sign[points] = SignAtCriticalPoint(q, d, x, m, value[points]);
        } else {
            const Plain e = EvalPlain(q, x);
            value[points] = e.p;
            sign[points] = std::fabs(e.p) > e.bound ? Sign(e.p) : Sign(EvalNewton(q, x).p);
        }
        ++points;
    };
    addPoint(-1, 0);
    for (int i = 0; i < crit.count; ++i) addPoint(std::clamp(crit.x[i], -1.0, 1.0), crit.m[i]);
    addPoint(1, 0);

    // A change of sign proves a root; a critical point where q is zero within rounding is only
    // as sure as that rounding. Where the doubtful ones would give q more roots than its degree
    // (a polynomial too ill-conditioned for double arithmetic to tell), those closest to zero
    // are kept as long as the degree allows, and the others are taken as not reaching zero.
    int proven = 0;
    for (int j = 1; j < points; ++j) proven += sign[j - 1] * sign[j] < 0;
    std::array<int, kMaxDegree + 1> multiple{};  // the multiplicity kept at each point, or 0
    {
        std::array<int, kMaxDegree + 1> order{};
        int doubtful = 0;
        for (int j = 0; j < points; ++j)
            if (sign[j] == 0 && mult[j] > 0) order[doubtful++] = j;
        std::sort(order.begin(), order.begin() + doubtful,
                  [&](int a, int b) { return std::fabs(value[a]) < std::fabs(value[b]); });
        int room = q.n - proven;
        for (int i = 0; i < doubtful && room > 0; ++i) {
            multiple[order[i]] = std::min(mult[order[i]] + 1, room);
            room -= multiple[order[i]];
        }
    }
    for (int j = 0; j < points; ++j) {
        if (j > 0 && sign[j - 1] * sign[j] < 0) {
            // The outer brackets hold no inflection point, so Newton's method from their outer
            // end goes straight in; inside, regula falsi between the two ends gives the start.
            const double lo = at[j - 1], hi = at[j];
            const double start = j == 1 ? lo
                                 : j == points - 1
                                     ? hi
                                     : lo - value[j - 1] * (hi - lo) / (value[j] - value[j - 1]);
            out.add(SolveBracketed(q, lo, hi, sign[j - 1], start, precise), 1);
        }
        if (multiple[j] > 0) out.add(at[j], multiple[j]);
    }
}

// Quartics first go the fast way: a closed-form start, Newton's method on compensated values,
// and a proof that the count is right. The proof rests on a classical fact: for any z, the disc
// of radius n |p(z) / p'(z)| about z holds a root of p (p'/p is the sum of 1 / (z - root)). When
// the four discs about the four candidates are pairwise apart, each holds exactly one root; a
// disc on the real axis then holds a real root (its conjugate would be a second), and one that
// stays off the axis a complex root. Whatever the proof cannot settle (multiple roots, close
// pairs, a start too poor) goes the general way.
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
        // fit of degree 6 at Chebyshev points gives it within 1.7e-7, which the Halley step
        // below makes exact enough, for a fraction of what acos and cos cost. Evaluated by
        // Estrin's scheme, in half the steps of Horner's.
        const double m = std::sqrt(-third);
        const double x = half * m * (1 / (third * third));
        const double h = std::sqrt(1 + std::clamp(x, -1.0, 1.0));
        constexpr double f0 = 0.5000001632010459, f1 = 0.4082364046094156,
                         f2 = -0.05541152015072456, f3 = 0.018224938483535107,
                         f4 = -0.0066345545720440866, f5 = 0.0018779076510964357,
                         f6 = -0.00026793103084784517;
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
    // One division: n (|p| + bound) / (|p'| - bound') is at most n (|p| + bound) / |p'| times
    // 1 + 2 bound' / |p'| while bound' / |p'| <= 1/2.
    const double inverse = 1 / e.dp;
    const double relative = e.dpBound * std::fabs(inverse);
    if (!(relative <= 0.5)) return false;
    disc = {
        x, 0,
        q.n * (std::fabs(e.p) + e.bound) * std::fabs(inverse) * (1 + 2 * relative) * (1 + 16 * kU)};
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
    // Each complex product errs by at most sqrt(2) gamma_2 of its size: 8 n u covers the lot.
    const double tiny = std::numeric_limits<double>::denorm_min();
    const double bound = 8 * q.n * kU * abs + tiny, dBound = 8 * q.n * kU * dAbs + tiny;
    const double slope = std::max(std::fabs(dr), std::fabs(di)) * (1 - 4 * kU) - dBound;
    if (!(slope > 0)) return false;
    disc = {a, b,
            q.n * ((std::fabs(pr) + std::fabs(pi)) * (1 + 4 * kU) + bound) / slope * (1 + 16 * kU)};
    return std::isfinite(disc.radius) && disc.radius * (1 + 8 * kU) < std::fabs(b);
}

bool Apart(const Disc& x, const Disc& y)
{
    const double dr = x.re - y.re, di = x.im - y.im;
    const double gap =
        x.radius + y.radius +
        4 * kU * (std::fabs(x.re) + std::fabs(x.im) + std::fabs(y.re) + std::fabs(y.im));
    return dr * dr + di * di > gap * gap;
}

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
            if (it == 8) return false;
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

struct Prepared {
    Poly q;         // the polynomial in z = x / 2^scale, roots in (-1, 1)
    int scale = 0;  // x = z * 2^scale
    int zeros = 0;  // roots at 0 taken out
    bool constant = false;
    // Where the roots fall into two groups too far apart in size for one scale: the power k
    // (0 < k < n) that parts them, and the nonzero coefficients' range in the given span.
    int split = 0;
    std::size_t first = 0, last = 0;
};

// The power at which the Newton polygon of the exponents e (points (i, e[i]) where c[i] != 0)
// bends by more than kSplitBits, or 0. Its edges give the roots' sizes: an edge of slope m from
// i to j stands for j - i roots near 2^-m. Where two neighbouring edges differ by that much, the
// groups lie so far apart that each is the roots of its own part of the polynomial to far below
// an ulp, and one scale for both would push the small ones below the double range.
constexpr int kSplitBits = 80;

int SplitPower(const Poly& q, const std::array<int, kMaxDegree + 1>& e)
{
    std::array<int, kMaxDegree + 1> hull;  // the upper hull's vertices, ascending
    int size = 0;
    for (int i = 0; i <= q.n; ++i) {
        if (q.c[i] == 0) continue;
        // Drop the last vertex while it lies on or below the line from the one before it to i.
        while (size >= 2) {
            const int a = hull[size - 2], b = hull[size - 1];
            if (static_cast<long>(e[b] - e[a]) * (i - a) > static_cast<long>(e[i] - e[a]) * (b - a))
                break;
            --size;
        }
        hull[size++] = i;
    }
    int best = 0;
    double widest = kSplitBits;
    for (int j = 1; j + 1 < size; ++j) {
        const int a = hull[j - 1], b = hull[j], c = hull[j + 1];
        const double bend = double(e[b] - e[a]) / (b - a) - double(e[c] - e[b]) / (c - b);
        if (bend > widest) widest = bend, best = b;
    }
    return best;
}

// Leading zeros dropped, roots at 0 taken out, and both the variable and the coefficients scaled
// by powers of two (exact), so that every root lies in (-1, 1) and no evaluation can overflow.
Prepared Prepare(std::span<const double> coefficients)
{
    for (double v : coefficients)
        if (!std::isfinite(v)) throw std::invalid_argument("coefficients must be finite numbers");
    std::size_t first = 0;
    while (first < coefficients.size() && coefficients[first] == 0) ++first;
    if (first == coefficients.size())
        throw std::invalid_argument("all coefficients are zero: every number is a root");
    const std::size_t degree = coefficients.size() - 1 - first;
    if (degree > kMaxDegree) throw std::invalid_argument("the degree is above 8");

    Prepared p;
    std::size_t last = coefficients.size() - 1;
    while (coefficients[last] == 0) {
        --last;
        ++p.zeros;
    }
    p.q.n = static_cast<int>(last - first);
    p.first = first, p.last = last;
    for (int i = 0; i <= p.q.n; ++i) p.q.c[i] = coefficients[last - static_cast<std::size_t>(i)];
    if (p.q.n == 0) {
        p.constant = true;
        return p;
    }

    // Fujiwara's bound from the exponents alone: every root is below 2^scale in magnitude.
    // (The quotients by i as products with 1/i, which may round a whole quotient up by a hair and
    // so its ceiling by one: the bound is then one power of two looser, and no division is paid.)
    constexpr std::array<double, kMaxDegree + 1> inverse = {0,   1,       0.5,     1.0 / 3, 0.25,
                                                            0.2, 1.0 / 6, 1.0 / 7, 0.125};
    std::array<int, kMaxDegree + 1> e;  // set where the coefficient is not 0
    int lowest = std::numeric_limits<int>::max(), highest = std::numeric_limits<int>::min();
    for (int i = 0; i <= p.q.n; ++i)
        if (p.q.c[i] != 0) {
            e[i] = BinaryExponent(p.q.c[i]);
            lowest = std::min(lowest, e[i]), highest = std::max(highest, e[i]);
        }
    const int n = p.q.n;
    // Slopes lie within the exponents' range D, so the polygon bends by at most 2D.
    if (n >= 2 && 2 * (highest - lowest) > kSplitBits) p.split = SplitPower(p.q, e);
    double worst = -std::numeric_limits<double>::infinity();  // c[0] != 0 sets it
    for (int i = 1; i <= n; ++i)
        if (p.q.c[n - i] != 0)
            worst = std::max(worst, (e[n - i] - e[n] + 1) * inverse[static_cast<std::size_t>(i)]);
    int ceiling = static_cast<int>(worst);
    ceiling += ceiling < worst;  // no branch: it would be mispredicted half the time
    p.scale = ceiling + 1;
    int top = std::numeric_limits<int>::min();
    for (int i = 0; i <= n; ++i)
        if (p.q.c[i] != 0) top = std::max(top, e[i] + p.scale * i);
    for (int i = 0; i <= n; ++i) p.q.c[i] = TimesPowerOfTwo(p.q.c[i], p.scale * i - top);
    return p;
}

void Expand(const Prepared& p, const Distinct& found, RootList& out)
{
    bool zerosPlaced = p.zeros == 0;
    const auto placeZeros = [&] {
        for (int k = 0; k < p.zeros; ++k) out.x[out.count++] = 0.0;
        zerosPlaced = true;
    };
    for (int i = 0; i < found.count; ++i) {
        const double x = TimesPowerOfTwo(found.x[i], p.scale);
        if (!zerosPlaced && x >= 0) placeZeros();
        for (int k = 0; k < found.m[i]; ++k) out.x[out.count++] = x;
    }
    if (!zerosPlaced) placeZeros();
}

// Every real root, by the fast way for quartics (fast) or by the isolation alone.
RootList Solve(std::span<const double> coefficients, bool fast)
{
    const Prepared p = Prepare(coefficients);
    RootList out;
    if (p.split > 0) {
        // The small roots are those of c[k] x^k + ... + c[0], the large ones those of
        // c[n] x^(n - k) + ... + c[k]; the roots at 0 are apart from both.
        const std::size_t k = static_cast<std::size_t>(p.split);
        const RootList small = Solve(coefficients.subspan(p.last - k, k + 1), fast);
        const RootList large = Solve(coefficients.subspan(p.first, p.last - k - p.first + 1), fast);
        for (int i = 0; i < p.zeros; ++i) out.x[out.count++] = 0.0;
        for (double x : small) out.x[out.count++] = x;
        for (double x : large) out.x[out.count++] = x;
        std::sort(out.x.begin(), out.x.begin() + static_cast<std::ptrdiff_t>(out.count));
        return out;
    }
    Distinct found;
    if (!p.constant && !(fast && p.q.n == 4 && CertifiedQuartic(p.q, found)))
        Isolate(p.q, found, nullptr, true);
    Expand(p, found, out);
    return out;
}

}  // namespace

RootList RealRoots(std::span<const double> coefficients) { return Solve(coefficients, true); }

RootList detail::RealRootsByIsolation(std::span<const double> coefficients)
{
    return Solve(coefficients, false);
}

std::vector<double> RealRootVector(std::span<const double> coefficients)
{
    const RootList roots = RealRoots(coefficients);
    return {roots.begin(), roots.end()};
}

RootsAndCriticalPoints RealRootsWithCriticalPoints(std::span<const double> coefficients)
{
    RootsAndCriticalPoints result;
    const Prepared p = Prepare(coefficients);
    Distinct found, critical;
    if (!p.constant) Isolate(p.q, found, &critical, true);
    Expand(p, found, result.roots);
    // The critical points of the polynomial with its roots at 0 taken out: those are the ones a
    // caller looking for what squaring hid needs, and the roots at 0 are exact anyway.
    for (int i = 0; i < critical.count; ++i)
        result.critical.x[result.critical.count++] = TimesPowerOfTwo(critical.x[i], p.scale);
    return result;
}

}  // namespace polynomial
