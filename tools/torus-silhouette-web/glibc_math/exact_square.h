// The square x*x where it is provably what glibc's pow(x, 2) gives, which lets the page's power
// skip the logarithm and the exponential for most squares (the calculator's heights square twice
// per angle).
//
// Why it is the library's answer: pow's error is at most 0.509 ULP plus |y log x| 1.3 2^-15 ULP
// (glibc's own analysis, its e_pow.c: the exponential's error, and the logarithm's relative error
// 1.3 2^-68 carried through y log x), 0.54 ULP at worst; for y = 2 and 2^-64 <= |x| < 2^64 that
// is below 0.513 ULP. The product p = x*x rounded to nearest and its exact error e (Dekker) give
// the exact square p + e. Where p is not a power of two, the exact square lies in p's binade, and
// each other double is at least ulp(p) - |e| from it: with |e| <= 0.47 ulp(p) there (0.45 ulp(p)
// elsewhere), more than pow's error, so pow can only answer p. Elsewhere (a power of two, |e|
// near half an ulp, zeros, subnormals, infinities, NaNs, squares near the ends of the range) the
// caller asks pow.
#pragma once

#include <stdint.h>
#include <string.h>

static inline int torus_exact_square(double x, double* square)
{
    uint64_t bits;
    memcpy(&bits, &x, 8);
    const int exponent = (int)((bits >> 52) & 0x7ff) - 1023;
    if (!(exponent > -480 && exponent < 480)) return 0;
    const double p = x * x;
    const double split = 134217729.0;  // 2^27 + 1
    const double c = split * x, high = c - (c - x), low = x - high;
    const double e = ((high * high - p) + high * low + low * high) + low * low;
    uint64_t pbits;
    memcpy(&pbits, &p, 8);
    if ((pbits & 0xfffffffffffffull) == 0) return 0;
    // ulp(p): p's exponent less 52, a normal number in this range.
    const uint64_t ulpBits = ((pbits >> 52) - 52) << 52;
    double ulp;
    memcpy(&ulp, &ulpBits, 8);
    const double allowed = (exponent >= -64 && exponent < 64 ? 0.47 : 0.45) * ulp;
    if (!(e <= allowed && -e <= allowed)) return 0;
    *square = p;
    return 1;
}
