#pragma once

// Evaluations of a polynomial together with a bound on their rounding error, which is how the
// real-root solver tells a value from noise: Horner's scheme with the classical a priori bound
// gamma_2n p~(|x|) (p~ the polynomial of the coefficients' magnitudes), and the compensated
// scheme, which carries each product's and each sum's exact rounding error (error-free
// transformations) in a second Horner sum and so evaluates as if in twice the precision.

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

#include "math/polynomial/real_roots.h"

namespace polynomial::detail {

inline constexpr double kU = std::numeric_limits<double>::epsilon() / 2;  // unit roundoff

// gamma_k = k u / (1 - k u), the classical bound on k roundings, for k = 2n, from a table: the
// division would cost more than the evaluation it bounds.
inline constexpr auto kGammaTwice = [] {
    std::array<double, kMaxDegree + 1> g{};
    for (std::size_t n = 0; n <= kMaxDegree; ++n) g[n] = 2.0 * n * kU / (1 - 2.0 * n * kU);
    return g;
}();

inline double Gamma2n(int n) { return kGammaTwice[static_cast<std::size_t>(n)]; }

// The a priori bounds are formed in doubles themselves, a few roundings of u each: 1% above
// them covers those for any degree up to 8 with room.
inline constexpr double kBoundRounding = 1.01;

// The compensated value's bound, u |p| + gamma_2n^2 p~(|x|), and the derivatives' Horner bound
// gamma_2n p~'(|x|), each taken twice: the first term assumes the last addition rounds the exact
// sum, which it only approaches, and each bound is itself rounded.
inline constexpr double kCompensatedBoundSlack = 2;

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
    return {p, dp, Gamma2n(q.n) * abs * kBoundRounding};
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
// the bound u|p| + gamma_2n^2 p~(|x|) on its error, with its slack), plain Horner for the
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
    return {value,
            kCompensatedBoundSlack * kU * std::fabs(value) + kCompensatedBoundSlack * g * g * abs +
                tiny,
            dp, kCompensatedBoundSlack * g * dAbs + tiny, 2 * d2p};
}

}  // namespace polynomial::detail
