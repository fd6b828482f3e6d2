// What glibc's double-precision functions take from its internal math_private.h: the words of
// a double, and the functions they call by their internal names.
#ifndef TORUS_GLIBC_MATH_PRIVATE_H
#define TORUS_GLIBC_MATH_PRIVATE_H

#include <math.h>
#include <stdint.h>
#include <string.h>

// The copy into d_ lets d be any expression, evaluated once; i must be a 64-bit variable, as eight
// bytes are written at its address.
#define EXTRACT_WORDS64(i, d)           \
    do {                                \
        double d_ = (d);                \
        __builtin_memcpy(&(i), &d_, 8); \
    } while (0)
#define INSERT_WORDS64(d, i)            \
    do {                                \
        uint64_t i_ = (i);              \
        __builtin_memcpy(&(d), &i_, 8); \
    } while (0)
// 1.0, 0x3ff0000000000000, gives hi 0x3ff00000 and lo 0. Shifting the integer finds the halves
// whatever the byte order.
#define EXTRACT_WORDS(hi, lo, d)     \
    do {                             \
        uint64_t w_;                 \
        EXTRACT_WORDS64(w_, d);      \
        (hi) = (uint32_t)(w_ >> 32); \
        (lo) = (uint32_t)w_;         \
    } while (0)
#define GET_HIGH_WORD(hi, d)         \
    do {                             \
        uint64_t w_;                 \
        EXTRACT_WORDS64(w_, d);      \
        (hi) = (uint32_t)(w_ >> 32); \
    } while (0)
#define GET_LOW_WORD(lo, d)     \
    do {                        \
        uint64_t w_;            \
        EXTRACT_WORDS64(w_, d); \
        (lo) = (uint32_t)w_;    \
    } while (0)
// The cast of lo matters when it is a negative int: widened directly to 64 bits, its sign would
// overwrite the high half with ones.
#define INSERT_WORDS(d, hi, lo)                                          \
    do {                                                                 \
        uint64_t w_ = ((uint64_t)(uint32_t)(hi) << 32) | (uint32_t)(lo); \
        INSERT_WORDS64(d, w_);                                           \
    } while (0)
// Reads d before writing it, so d must already hold a value: 1.5 given the high word 0x40080000
// becomes 3.0.
#define SET_HIGH_WORD(d, hi)                                        \
    do {                                                            \
        uint64_t w_;                                                \
        EXTRACT_WORDS64(w_, d);                                     \
        w_ = (w_ & 0xffffffffu) | ((uint64_t)(uint32_t)(hi) << 32); \
        INSERT_WORDS64(d, w_);                                      \
    } while (0)
// With lo 0 this cuts d to its sign, exponent and top 20 fraction bits.
#define SET_LOW_WORD(d, lo)                                 \
    do {                                                    \
        uint64_t w_;                                        \
        EXTRACT_WORDS64(w_, d);                             \
        w_ = (w_ & 0xffffffff00000000ull) | (uint32_t)(lo); \
        INSERT_WORDS64(d, w_);                              \
    } while (0)

// IEEE 754 square roots are correctly rounded, so the internal names need no function of their
// own.
#define __ieee754_sqrt(x) sqrt(x)
#define __sqrt(x) sqrt(x)

int __branred(double x, double* a, double* aa);

#endif
