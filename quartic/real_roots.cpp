#include "quartic/real_roots.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace polynomial {

namespace {

constexpr double kU = std::numeric_limits<double>::epsilon() / 2;  // unit roundoff

constexpr double Gamma(int k) { return k * kU / (1 - k * kU); }

// Error-free transformations: a + b = s + e and a * b = p + e exactly (Dekker's split).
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

inline void TwoProduct(double a, double b, double& p, double& e)
{
    p = a * b;
    double ah, al, bh, bl;
    Split(a, ah, al);
    Split(b, bh, bl);
    e = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
}

// A polynomial in ascending powers, c[n] != 0.
struct Poly {
    std::array<double, kMaxDegree + 1> c{};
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
    return {p, dp, Gamma(2 * q.n) * abs * 1.01};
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

struct Compensated {
    double p, bound;
};

// Compensated Horner: the value as if computed in twice the precision, then rounded, with the
// bound u|p| + gamma_2n^2 p~(|x|) on its error.
inline Compensated EvalCompensated(const Poly& q, double x)
{
    double s = q.c[q.n], c = 0, abs = std::fabs(s);
    const double ax = std::fabs(x);
    for (int i = q.n - 1; i >= 0; --i) {
        double p, pe, se;
        TwoProduct(s, x, p, pe);
        TwoSum(p, q.c[i], s, se);
        c = c * x + (pe + se);
        abs = abs * ax + std::fabs(q.c[i]);
    }
    const double value = s + c;
    const double g = Gamma(2 * q.n);
    return {value, 2 * kU * std::fabs(value) + 2 * g * g * abs +
                       std::numeric_limits<double>::denorm_min()};
}

int Sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// Distinct roots with their multiplicities.
struct Distinct {
    std::array<double, kMaxDegree> x{};
    std::array<int, kMaxDegree> m{};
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
        double next = e.dp != 0 ? x - e.p / e.dp : x;
        if (next == x) break;
        if (!(next > lo && next < hi)) next = lo + (hi - lo) / 2;
        if (next == lo || next == hi) break;
        const bool small = std::fabs(next - x) <= 16 * kU * std::fabs(x);
        x = next;
        if (small) break;
    }
    if (!precise) return x;
    for (int it = 0; it < 8; ++it) {
        const Compensated e = EvalCompensated(q, x);
        if (std::fabs(e.p) <= e.bound) return x;
        (Sign(e.p) == sLo ? lo : hi) = x;
        const double dp = EvalPlain(q, x).dp;
        double next = dp != 0 ? x - e.p / dp : x;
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
    const double noise = 2 * Gamma(2 * q.n) * dAbs;  // d's rounding near x
    const double tiny = std::numeric_limits<double>::denorm_min();
    double drift;
    if (m == 1) {
        // A simple critical point: q moves by t1 delta + t2 delta^2 within delta of x.
        const PlainTaylor e = EvalPlainTaylor(q, x);
        const double lead = 2 * std::fabs(e.t2);
        const double delta = 8 * kU * std::fabs(x) + tiny + (lead > 0 ? noise / lead : 0);
        drift = std::fabs(e.t1) * delta + 2 * std::fabs(e.t2) * delta * delta;
        value = e.p;
        if (std::fabs(e.p) > Gamma(2 * q.n) * e.abs * 1.01 + drift) return Sign(e.p);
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
    const Compensated e = EvalCompensated(q, x);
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
            sign[points] = std::fabs(e.p) > e.bound ? Sign(e.p) : Sign(EvalCompensated(q, x).p);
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

struct Prepared {
    Poly q;         // the polynomial in z = x / 2^scale, roots in (-1, 1)
    int scale = 0;  // x = z * 2^scale
    int zeros = 0;  // roots at 0 taken out
    bool constant = false;
};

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
    for (int i = 0; i <= p.q.n; ++i) p.q.c[i] = coefficients[last - static_cast<std::size_t>(i)];
    if (p.q.n == 0) {
        p.constant = true;
        return p;
    }

    // Fujiwara's bound from the exponents alone: every root is below 2^scale in magnitude.
    std::array<int, kMaxDegree + 1> e{};
    for (int i = 0; i <= p.q.n; ++i) std::frexp(p.q.c[i], &e[i]);
    const int n = p.q.n;
    int worst = std::numeric_limits<int>::min();
    for (int i = 1; i <= n; ++i) {
        if (p.q.c[n - i] == 0) continue;
        const int num = e[n - i] - e[n] + 1;
        const int ceilDiv = num >= 0 ? (num + i - 1) / i : -((-num) / i);
        worst = std::max(worst, ceilDiv);
    }
    p.scale = worst + 1;
    int top = std::numeric_limits<int>::min();
    for (int i = 0; i <= n; ++i)
        if (p.q.c[i] != 0) top = std::max(top, e[i] + p.scale * i);
    for (int i = 0; i <= n; ++i) p.q.c[i] = std::ldexp(p.q.c[i], p.scale * i - top);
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
        const double x = std::ldexp(found.x[i], p.scale);
        if (!zerosPlaced && x >= 0) placeZeros();
        for (int k = 0; k < found.m[i]; ++k) out.x[out.count++] = x;
    }
    if (!zerosPlaced) placeZeros();
}

}  // namespace

RootList RealRoots(std::span<const double> coefficients)
{
    const Prepared p = Prepare(coefficients);
    Distinct found;
    if (!p.constant) Isolate(p.q, found, nullptr, true);
    RootList out;
    Expand(p, found, out);
    return out;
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
        result.critical.x[result.critical.count++] = std::ldexp(critical.x[i], p.scale);
    return result;
}

}  // namespace polynomial
