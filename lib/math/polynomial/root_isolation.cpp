// The general way to every real root: isolation by the critical points. The derivative's
// distinct roots, found the same way one degree lower, cut [-1, 1] into pieces on which the
// polynomial is monotonic; a change of sign between two neighbours proves one simple root there,
// found by Newton's method kept inside that bracket; a critical point where the polynomial is
// zero within what rounding lets one tell is a multiple root.

#include "math/polynomial/root_isolation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "math/polynomial/bracketed_newton.h"

namespace polynomial::detail {
namespace {

using roots::Sign;

// A plain Newton step this small (8 ulps) is as far as Horner's values take a root; the
// compensated ones go on until a step is below an ulp.
constexpr double kPlainStep = 16 * kU;
constexpr double kCompensatedStep = kU;

// A critical point x was found on Horner's values, to within a few ulps (8 u |x|) of the
// rounded derivative's root.
constexpr double kCriticalPointSpread = 8 * kU;

// Within delta of a simple critical point q moves by t1 delta + t2 delta^2 and terms of higher
// order, small beside those there: twice the quadratic term holds them.
constexpr double kDriftSlack = 2;

// The one root of q in (lo, hi), where q is monotonic and q(lo) has the sign sLo and q(hi) the
// other. Newton's method kept inside the bracket, first on Horner's values, then, once they are
// lost in rounding, on compensated ones.
double SolveBracketed(const Poly& q, double lo, double hi, int sLo, double x, bool precise)
{
    if (x == lo || x == hi) {  // a start at an end: its Newton step
        const Plain e = EvalPlain(q, x);
        if (e.dp != 0) x -= e.p / e.dp;
    }
    roots::Bracket bracket{lo, hi, sLo};
    // Until the sign is no longer known; no slope (a start on a critical point): bisection.
    const auto plain = [&](double at) {
        const Plain e = EvalPlain(q, at);
        return roots::NewtonSample{e.p, e.dp, std::fabs(e.p) <= e.bound, e.dp != 0};
    };
    x = roots::NewtonInBracket(plain, bracket, roots::Within(bracket, x), kPlainStep);
    if (!precise) return x;
    // Most roots need a step or two here; one beside a critical point, whose plain values were
    // lost in rounding from the start, needs the whole search (the bracket keeps it finite).
    // Newton's step where the slope is known; beside a critical point, where it is lost in
    // rounding, bisection.
    const auto compensated = [&](double at) {
        const Newton e = EvalNewton(q, at);
        return roots::NewtonSample{e.p, e.dp, std::fabs(e.p) <= e.bound,
                                   std::fabs(e.dp) > e.dpBound};
    };
    return roots::NewtonInBracket(compensated, bracket, x, kCompensatedStep);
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
        // A simple critical point (see kDriftSlack).
        const PlainTaylor e = EvalPlainTaylor(q, x);
        const double lead = 2 * std::fabs(e.t2);
        const double delta =
            kCriticalPointSpread * std::fabs(x) + tiny + (lead > 0 ? noise / lead : 0);
        drift = std::fabs(e.t1) * delta + kDriftSlack * std::fabs(e.t2) * delta * delta;
        value = e.p;
        if (std::fabs(e.p) > Gamma2n(q.n) * e.abs * kBoundRounding + drift) return Sign(e.p);
    } else {
        const auto t = Taylor(q, x);
        const double lead = std::fabs(t[std::min(m + 1, q.n)]) * (m + 1);
        double delta = kCriticalPointSpread * std::fabs(x) + tiny;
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

}  // namespace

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

}  // namespace polynomial::detail
