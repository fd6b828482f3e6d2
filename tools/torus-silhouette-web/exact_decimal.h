#pragma once

// printf's "%.*e" and "%.*g" for the web build, computed in 128-bit integers: the C library's
// printf (musl's) takes a big decimal expansion for every number, several microseconds, and the
// calculator writes every field and message line through it. The digits are those of the exact
// binary value rounded to nearest, ties to even, as printf rounds; where 128 bits cannot hold the
// computation (magnitudes beyond about 1e-17 and 1e38, subnormals, more than 17 digits) the
// caller falls back on printf.

#include <cstdint>
#include <cstring>

namespace torus_web_charconv {

__extension__ typedef unsigned __int128 Wide;

// 5^n for n = 0 to 55, the largest below 2^128.
struct PowersOfFive {
    Wide p[56];
    constexpr PowersOfFive() : p()
    {
        p[0] = 1;
        for (int i = 1; i < 56; ++i) p[i] = p[i - 1] * 5;
    }
};
inline constexpr PowersOfFive kFive;

// 10^n for n = 0 to 19.
struct PowersOfTen {
    std::uint64_t p[20];
    constexpr PowersOfTen() : p()
    {
        p[0] = 1;
        for (int i = 1; i < 20; ++i) p[i] = p[i - 1] * 10;
    }
};
inline constexpr PowersOfTen kTen;

// floor(n / d) and how the remainder stands against d / 2 (-2 none, -1 below, 0 a half, 1
// above), in 64 bits where they hold the numbers.
inline Wide Divide(Wide n, Wide d, int& half)
{
    Wide q, r;
    if ((n >> 64) == 0 && (d >> 64) == 0) {
        const auto n64 = static_cast<std::uint64_t>(n), d64 = static_cast<std::uint64_t>(d);
        q = n64 / d64;
        r = n64 % d64;
    } else {
        q = n / d;
        r = n % d;
    }
    half = r == 0 ? -2 : 2 * r < d ? -1 : 2 * r == d ? 0 : 1;
    return q;
}

// |value|'s first `count` significant digits (1 to 17) as a whole number, rounded as printf
// rounds, and the power of ten of the first digit. False where the integers cannot hold them,
// and for zeros, subnormals, infinities and NaNs.
inline bool RoundedDigits(double value, int count, std::uint64_t& digits, int& exponent)
{
    if (count < 1 || count > 17) return false;
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    if (biased == 0 || biased == 0x7ff) return false;
    // |value| = m 2^e, m of 53 bits.
    const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int e = biased - 1075;
    // floor(log10 |value|) is this or one more: the constant is just below log10(2).
    const double scaled = static_cast<double>(e + 52) * 0.30102999566398;
    int k = static_cast<int>(scaled);
    if (static_cast<double>(k) > scaled) --k;
    const std::uint64_t limit = kTen.p[count];
    for (int attempt = 0; attempt < 2; ++attempt, ++k) {
        // |value| 10^s = m 5^s 2^(e + s), split into a quotient and a remainder.
        const int s = count - 1 - k, shift = e + s;
        Wide q;
        int half;
        if (s >= 0) {
            if (s > 32) return false;  // m 5^s within 128 bits
            const Wide a = Wide{m} * kFive.p[s];
            if (shift >= 0) {
                if (shift > 64) return false;
                q = a << shift;  // below 10^18 when k is right, below 10^19 when one short
                half = -2;
            } else {
                if (-shift >= 128) return false;
                q = a >> -shift;
                const Wide r = a - (q << -shift), h = Wide{1} << (-shift - 1);
                half = r == 0 ? -2 : r < h ? -1 : r == h ? 0 : 1;
            }
        } else {
            const int t = -s;
            if (t > 55) return false;
            if (shift >= 0) {
                if (shift > 74) return false;  // m 2^shift within 128 bits
                q = Divide(Wide{m} << shift, kFive.p[t], half);
            } else {
                // The divisor 5^t 2^-shift within 127 bits, so that twice the remainder fits.
                if (-shift >= 127 || (kFive.p[t] >> (127 + shift)) != 0) return false;
                q = Divide(Wide{m}, kFive.p[t] << -shift, half);
            }
        }
        if (q >= limit) continue;  // k was one short
        if (half > 0 || (half == 0 && (q & 1) != 0)) ++q;
        if (q == limit) {  // 9.99... rounded up to 10.0...
            q = limit / 10;
            ++k;
        }
        digits = static_cast<std::uint64_t>(q);
        exponent = k;
        return true;
    }
    return false;
}

// The digits of `whole`, `count` of them with leading zeros, at `out`: two at a time, in 32
// bits where they fit, as a division of 64 bits costs the page several times more.
inline void WriteDigits(char* out, std::uint64_t whole, int count)
{
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    int i = count;
    while (i > 0 && whole > 0xffffffffu) {
        const std::uint64_t rest = whole / 100;
        const auto pair = static_cast<unsigned>(whole - rest * 100);
        whole = rest;
        if (i >= 2) {
            out[--i] = kPairs[2 * pair + 1];
            out[--i] = kPairs[2 * pair];
        } else {
            out[--i] = kPairs[2 * pair + 1];
        }
    }
    auto small = static_cast<std::uint32_t>(whole);
    while (i >= 2) {
        const std::uint32_t rest = small / 100;
        const std::uint32_t pair = small - rest * 100;
        small = rest;
        out[--i] = kPairs[2 * pair + 1];
        out[--i] = kPairs[2 * pair];
    }
    if (i == 1) out[0] = static_cast<char>('0' + small % 10);
}

// d.ddd...e+XX at out from `count` digits of `text`, as printf writes it; its length.
inline int WriteScientific(char* out, bool negative, const char* text, int count, int exponent)
{
    int n = 0;
    if (negative) out[n++] = '-';
    out[n++] = text[0];
    if (count > 1) {
        out[n++] = '.';
        std::memcpy(out + n, text + 1, static_cast<std::size_t>(count - 1));
        n += count - 1;
    }
    out[n++] = 'e';
    out[n++] = exponent < 0 ? '-' : '+';
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude >= 100) out[n++] = static_cast<char>('0' + magnitude / 100);
    out[n++] = static_cast<char>('0' + magnitude / 10 % 10);
    out[n++] = static_cast<char>('0' + magnitude % 10);
    return n;
}

// "%.*e" of value at out (room for 32 characters); its length, or -1 to ask printf.
inline int Scientific(char* out, double value, int precision)
{
    std::uint64_t digits;
    int exponent;
    if (!RoundedDigits(value, precision + 1, digits, exponent)) return -1;
    char text[24] = {};
    WriteDigits(text, digits, precision + 1);
    return WriteScientific(out, value < 0, text, precision + 1, exponent);
}

// "%.*g" of value at out (room for 48 characters); its length, or -1 to ask printf.
inline int General(char* out, double value, int precision)
{
    const int p = precision == 0 ? 1 : precision;
    std::uint64_t digits;
    int x;
    if (!RoundedDigits(value, p, digits, x)) return -1;
    char text[24] = {};
    WriteDigits(text, digits, p);
    int used = p;  // less the trailing zeros, which %g drops
    while (used > 1 && text[used - 1] == '0') --used;
    if (!(x < p && x >= -4)) return WriteScientific(out, value < 0, text, used, x);
    int n = 0;
    if (value < 0) out[n++] = '-';
    if (x >= 0) {
        const int whole = x + 1;
        for (int i = 0; i < whole; ++i) out[n++] = i < used ? text[i] : '0';
        if (used > whole) {
            out[n++] = '.';
            for (int i = whole; i < used; ++i) out[n++] = text[i];
        }
    } else {
        out[n++] = '0';
        out[n++] = '.';
        for (int i = 0; i < -x - 1; ++i) out[n++] = '0';
        for (int i = 0; i < used; ++i) out[n++] = text[i];
    }
    return n;
}

}  // namespace torus_web_charconv
