// The fused multiply-add of the functions built here: a*b + c rounded once, as x86-64's
// instruction gives it, which WebAssembly lacks. Emscripten's fma (musl's) is exact but slow, a
// few dozen integer operations; here the product is split exactly (Dekker), summed with c
// exactly (Knuth), and the low parts are added rounded to odd before the one rounding to
// nearest (Boldo and Melquiond), which makes the double rounding exact. That holds where nothing
// overflows or underflows: elsewhere, and for zeros, musl's fma answers. Linked into each
// function's module after its products are fused, and inlined there.
#include <math.h>
#include <stdint.h>
#include <string.h>

static inline double TwoSum(double a, double b, double* error)
{
    const double s = a + b, bb = s - a;
    *error = (a - (s - bb)) + (b - bb);
    return s;
}

static inline double TwoProduct(double a, double b, double* error)
{
    const double split = 134217729.0;  // 2^27 + 1
    const double p = a * b;
    const double ca = split * a, ahi = ca - (ca - a), alo = a - ahi;
    const double cb = split * b, bhi = cb - (cb - b), blo = b - bhi;
    *error = ((ahi * bhi - p) + ahi * blo + alo * bhi) + alo * blo;
    return p;
}

// a + b rounded to odd: an inexact sum whose last bit is even moves one unit toward the exact.
static inline double OddSum(double a, double b)
{
    double error;
    double s = TwoSum(a, b, &error);
    if (error != 0) {
        uint64_t bits;
        memcpy(&bits, &s, 8);
        if ((bits & 1) == 0) {
            bits = (error > 0) == (s > 0) ? bits + 1 : bits - 1;
            memcpy(&s, &bits, 8);
        }
    }
    return s;
}

static inline int Exponent(double x)
{
    uint64_t bits;
    memcpy(&bits, &x, 8);
    return (int)((bits >> 52) & 0x7ff) - 1023;
}

double torus_fma(double a, double b, double c);

double torus_fma(double a, double b, double c)
{
    const int ea = Exponent(a), eb = Exponent(b), ec = Exponent(c);
    if (!(ea > -450 && ea < 450 && eb > -450 && eb < 450 && ea + eb > -800 && ea + eb < 800 &&
          ec > -800 && ec < 800 && a != 0 && b != 0 && c != 0))
        return fma(a, b, c);
    double low;
    const double high = TwoProduct(a, b, &low);
    double e;
    const double s = TwoSum(high, c, &e);
    double f;
    const double t = TwoSum(s, low, &f);
    return t + OddSum(f, e);
}
