#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace polynomial {

// frexp's exponent of a finite v != 0 (v = m 2^e with 0.5 <= |m| < 1), read from the bits: the
// library call costs more than the rest of a scaling.
inline int BinaryExponent(double v)
{
    const int field = static_cast<int>((std::bit_cast<std::uint64_t>(v) >> 52) & 0x7ff);
    if (field != 0) return field - 1022;
    int e = 0;  // subnormal
    std::frexp(v, &e);
    return e;
}

// ldexp(v, k), bit for bit: one multiplication by an exact power of two rounds once, as ldexp
// does; beyond the powers a double holds, ldexp itself.
inline double TimesPowerOfTwo(double v, int k)
{
    if (k < -1022 || k > 1023) return std::ldexp(v, k);
    return v * std::bit_cast<double>(static_cast<std::uint64_t>(k + 1023) << 52);
}

}  // namespace polynomial
