// The fused multiply-add of the functions built here: a*b + c rounded once, as x86-64's
// instruction gives it, which WebAssembly lacks. Emscripten's fma (musl's) is exact but slow, a
// few dozen integer operations; here the rounded product is added to c exactly (Knuth), which
// most often is the answer already, and otherwise the product's error is found exactly (Dekker)
// and the two low parts added rounded to odd before the one rounding to nearest (Boldo and
// Melquiond's emulated fma), which makes the double rounding exact. That holds where nothing
// overflows or underflows; zeros are answered directly, and musl's fma answers the rest. Linked
// into each function's module after its products are fused, and inlined there.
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

// Inlined at each fused product in the page's build (clang): a call costs as much as the
// arithmetic, and constant factors are split once, at compile time.
#if defined(__clang__)
#define TORUS_INLINED __attribute__((always_inline))
#else
#define TORUS_INLINED
#endif

TORUS_INLINED double torus_fma(double a, double b, double c);

// The power of two at or below |x| for a normal x; 0 for zeros and subnormals, infinity for
// infinities and NaNs.
static inline double Binade(double x)
{
    uint64_t bits;
    memcpy(&bits, &x, 8);
    bits &= 0x7ff0000000000000ull;
    memcpy(&x, &bits, 8);
    return x;
}

TORUS_INLINED double torus_fma(double a, double b, double c)
{
    // The rounded product p added to c exactly: a*b + c = s + e + d, d = a*b - p.
    const double p = a * b;
    double e;
    const double s = TwoSum(c, p, &e);
    // Most often s + e lies so far inside the interval that rounds to s that d, at most half
    // p's ulp, cannot take it out: then s is the answer and the product need not be split. The
    // interval reaches half an ulp of s each way, but a quarter below a power of two; the test
    // keeps a little to spare for its own rounding, and wants p and s far from underflow, where
    // their binades give their ulps.
    const double bp = Binade(p), bs = Binade(s);
    if (bp > 0x1p-960 && bs > 0x1p-960 && bs < INFINITY &&
        fabs(e) + bp * 0x1p-53 < (fabs(s) == bs ? bs * 0x1p-55 : bs * 0x1.fffp-54))
        return s;
    // Otherwise d exactly, and the two low parts added rounded to odd. The product and its
    // error are exact where the factors are below 2^450 and the product above 2^-800: no part
    // overflows, and every bit of the error is a normal number's. NaNs fail every comparison.
    if (fabs(a) < 0x1p450 && fabs(b) < 0x1p450 && fabs(p) > 0x1p-800 && fabs(c) < 0x1p800) {
        // A product in range is never zero: with c = 0 it is the answer.
        if (c == 0) return p;
        if (fabs(c) > 0x1p-800) {
            double d;
            TwoProduct(a, b, &d);
            return s + OddSum(e, d);
        }
    }
    // A zero factor makes the product an exact zero of the right sign (or NaN with an
    // infinity), so one addition rounds as the fused operation does. The functions built here
    // meet it often: a zero table entry, or no power of two to scale by.
    if (a == 0 || b == 0) return a * b + c;
    return fma(a, b, c);
}
