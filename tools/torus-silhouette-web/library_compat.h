#pragma once

// What Emscripten's C++ library (libc++ 13) lacks of C++20 and the native build uses, given to
// the web build here (each source is compiled with this header included first): std::bit_cast,
// and std::to_chars and std::from_chars for floating point, declared but not defined there, with
// the results of the native build's library: to_chars gives the shortest digits that read back to
// the same value (the nearest of them to it), in fixed notation unless scientific is shorter, or
// printf's exact digits for a precision (exact_decimal.h); from_chars reads a decimal as strtod
// does, correctly rounded, and refuses a value beyond the range, or one that rounds to zero,
// with result_out_of_range, leaving the value as it was.

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "exact_decimal.h"

namespace torus_web_charconv {

inline std::to_chars_result Copy(char* first, char* last, const char* text, std::size_t size)
{
    if (static_cast<std::size_t>(last - first) < size) return {last, std::errc::value_too_large};
    std::memcpy(first, text, size);
    return {first + size, std::errc()};
}

template <class T>
T ReadBack(const char* text)
{
    if constexpr (sizeof(T) == sizeof(float))
        return std::strtof(text, nullptr);
    else
        return std::strtod(text, nullptr);
}

// The shortest digits of a finite, non-zero magnitude: digits[0..count) and the exponent of the
// first, d.ddd x 10^exponent.
template <class T>
int ShortestDigits(T value, char* digits, int& exponent)
{
    constexpr int kMost = sizeof(T) == sizeof(float) ? 9 : 17;
    char text[64];
    for (int count = 1; count <= kMost; ++count) {
        std::snprintf(text, sizeof text, "%.*e", count - 1, static_cast<double>(value));
        // The mantissa as a whole number, and its exponent.
        std::uint64_t mantissa = 0;
        const char* c = text;
        for (; *c != 'e'; ++c)
            if (*c >= '0' && *c <= '9') mantissa = mantissa * 10 + static_cast<unsigned>(*c - '0');
        const int e = std::atoi(c + 1);
        // The nearest decimal of this length first; where it falls outside the doubles that read
        // back to the value (beside a power of two, where the gap below is half the one above),
        // a neighbour of the same length may still fall inside.
        std::uint64_t found = 0;
        bool ok = false;
        long double bestDistance = 0;
        for (const std::int64_t step : {0, 1, -1}) {
            const std::uint64_t m = mantissa + static_cast<std::uint64_t>(step);
            if (m == 0) continue;
            char candidate[64];
            std::snprintf(candidate, sizeof candidate, "%llue%d",
                          static_cast<unsigned long long>(m), e - (count - 1));
            if (ReadBack<T>(candidate) != value) continue;
            const long double distance =
                std::fabs(std::strtold(candidate, nullptr) - static_cast<long double>(value));
            if (!ok || distance < bestDistance) found = m, bestDistance = distance, ok = true;
            if (step == 0) break;
        }
        if (!ok) continue;
        char text2[32];
        const int n =
            std::snprintf(text2, sizeof text2, "%llu", static_cast<unsigned long long>(found));
        // A neighbour that carried into a new digit (9.99 + 1 unit) is one digit shorter.
        exponent = e + (n - count);
        int size = n;
        while (size > 1 && text2[size - 1] == '0') --size;
        std::memcpy(digits, text2, static_cast<std::size_t>(size));
        return size;
    }
    return 0;  // not reached: kMost digits always read back
}

template <class T>
std::to_chars_result Shortest(char* first, char* last, T value)
{
    if (std::isnan(value))
        return Copy(first, last, std::signbit(value) ? "-nan" : "nan", std::signbit(value) ? 4 : 3);
    std::string text = std::signbit(value) ? "-" : "";
    const T magnitude = std::fabs(value);
    if (std::isinf(value)) return Copy(first, last, (text + "inf").data(), text.size() + 3);
    if (magnitude == 0) return Copy(first, last, (text + "0").data(), text.size() + 1);
    char digits[32];
    int exponent = 0;
    const int count = ShortestDigits(magnitude, digits, exponent);
    std::string scientific = text + digits[0];
    if (count > 1) scientific += '.' + std::string(digits + 1, static_cast<std::size_t>(count - 1));
    char e[16];
    std::snprintf(e, sizeof e, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    scientific += e;
    std::string fixed = text;
    if (exponent >= count - 1) {
        // A whole number: its exact digits, which are as short as any.
        char whole[400];
        std::snprintf(whole, sizeof whole, "%.0f", static_cast<double>(magnitude));
        fixed += whole;
    } else if (exponent >= 0) {
        fixed += std::string(digits, static_cast<std::size_t>(exponent + 1)) + '.' +
                 std::string(digits + exponent + 1, static_cast<std::size_t>(count - exponent - 1));
    } else {
        fixed += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') +
                 std::string(digits, static_cast<std::size_t>(count));
    }
    const std::string& chosen = fixed.size() <= scientific.size() ? fixed : scientific;
    return Copy(first, last, chosen.data(), chosen.size());
}

inline std::to_chars_result Printf(char* first, char* last, double value, std::chars_format format,
                                   int precision)
{
    char text[400];
    const int quick = format == std::chars_format::scientific ? Scientific(text, value, precision)
                      : format == std::chars_format::general  ? General(text, value, precision)
                                                              : -1;
    if (quick >= 0) return Copy(first, last, text, static_cast<std::size_t>(quick));
    const char* directive = format == std::chars_format::scientific ? "%.*e"
                            : format == std::chars_format::fixed    ? "%.*f"
                                                                    : "%.*g";
    const int n = std::snprintf(text, sizeof text, directive, precision, value);
    return Copy(first, last, text, static_cast<std::size_t>(n));
}

}  // namespace torus_web_charconv

namespace std {

#if !defined(__cpp_lib_bit_cast)
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept
{
    return __builtin_bit_cast(To, from);
}
#endif

inline to_chars_result to_chars(char* first, char* last, double value)
{
    return torus_web_charconv::Shortest(first, last, value);
}

inline to_chars_result to_chars(char* first, char* last, float value)
{
    return torus_web_charconv::Shortest(first, last, value);
}

inline to_chars_result to_chars(char* first, char* last, double value, chars_format format,
                                int precision)
{
    return torus_web_charconv::Printf(first, last, value, format, precision);
}

inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general)
{
    // What from_chars takes: an optional '-', digits with one point, an optional exponent. No
    // blanks, no '+', no hexadecimal.
    const char* c = first;
    if (c < last && *c == '-') ++c;
    const char* digitsFrom = c;
    bool digit = false, nonZero = false;
    for (; c < last && ((*c >= '0' && *c <= '9') || *c == '.'); ++c) {
        if (*c == '.' && std::memchr(digitsFrom, '.', static_cast<std::size_t>(c - digitsFrom)))
            break;
        if (*c != '.') digit = true, nonZero = nonZero || *c != '0';
    }
    if (!digit) return {first, errc::invalid_argument};
    if (c < last && (*c == 'e' || *c == 'E')) {
        const char* e = c + 1;
        if (e < last && (*e == '+' || *e == '-')) ++e;
        if (e < last && *e >= '0' && *e <= '9') {
            c = e;
            while (c < last && *c >= '0' && *c <= '9') ++c;
        }
    }
    // Clinger's fast path, the common case: at most 19 digits whose whole number is below
    // 2^53, scaled by a power of ten that is itself exact, is one correctly rounded operation.
    double read = 0;
    bool fast = false;
    {
        std::uint64_t mantissa = 0;
        int digits = 0, scale = 0;
        bool point = false;
        const char* d = first + (*first == '-');
        for (; d < c && *d != 'e' && *d != 'E'; ++d) {
            if (*d == '.') {
                point = true;
                continue;
            }
            if (mantissa == 0 && *d == '0') {
                if (point) --scale;
                continue;
            }
            if (++digits > 19) break;
            mantissa = mantissa * 10 + static_cast<unsigned>(*d - '0');
            if (point) --scale;
        }
        long exponent = 0;
        if (digits <= 19 && d < c) {
            exponent = std::strtol(std::string(d + 1, c).c_str(), nullptr, 10);
            if (exponent > 100000 || exponent < -100000) digits = 20;  // far beyond the fast path
        }
        const long total = exponent + scale;
        static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                             1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        if (digits <= 19 && mantissa <= (std::uint64_t{1} << 53) && total >= -22 && total <= 22) {
            const double m = static_cast<double>(mantissa);
            read = total < 0 ? m / kPowers[-total] : m * kPowers[total];
            if (*first == '-') read = -read;
            fast = true;
        }
    }
    if (!fast) read = std::strtod(std::string(first, c).c_str(), nullptr);
    if (std::isinf(read) || (read == 0 && nonZero)) return {c, errc::result_out_of_range};
    value = read;
    return {c, errc()};
}

}  // namespace std
