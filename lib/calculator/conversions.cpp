#include "calculator/conversions.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace calculator {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Exponents beyond this decide the range on their own; saturating keeps the sums in range.
constexpr std::int64_t kExponentLimit = 1'000'000'000;

}  // namespace

arith::Real ReadNumber(std::string_view text, std::string_view decimalSeparator)
{
    // Most texts are a plain decimal: a sign, digits and at most one point, short enough that
    // no range can be exceeded. from_chars reads those as the general path below would.
    if (!text.empty() && text.size() <= 17) {
        bool plain = true, digit = false, point = false;
        for (std::size_t i = 0; i < text.size() && plain; ++i) {
            const char c = text[i];
            if (IsDigit(c))
                digit = true;
            else if (c == '.' && !point)
                point = true;
            else
                plain = c == '-' && i == 0;
        }
        if (plain && digit) {
            double value = 0.0;
            std::from_chars(text.data(), text.data() + text.size(), value);
            return value;
        }
    }

    // The text without blanks, tabs and line feeds; short texts stay on the stack.
    char small[128];
    std::string large;
    char* s = small;
    if (text.size() > sizeof small) {
        large.resize(text.size());
        s = large.data();
    }
    std::size_t n = 0;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n') s[n++] = c;
    const std::string_view sep = decimalSeparator.empty() ? "." : decimalSeparator;
    const auto separatorAt = [&](std::size_t i) {
        return sep != "." && n - i >= sep.size() && std::string_view(s + i, sep.size()) == sep;
    };

    // The number is rewritten in place as from_chars reads it: the separator becomes ".", a "+"
    // sign is dropped, an exponent without digits is left out.
    std::size_t i = 0, out = 0;
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (negative) s[out++] = '-';
    bool sawDigit = false, sawPoint = false, sawNonZero = false;
    std::int64_t magnitude = 0;  // decimal exponent of the leading non-zero digit, plus one
    while (i < n) {
        if (IsDigit(s[i])) {
            sawDigit = true;
            if (s[i] != '0') sawNonZero = true;
            if (!sawPoint && sawNonZero) ++magnitude;
            if (sawPoint && !sawNonZero) --magnitude;
            s[out++] = s[i++];
        } else if (!sawPoint && s[i] == '.') {
            sawPoint = true;
            s[out++] = s[i++];
        } else if (!sawPoint && separatorAt(i)) {
            sawPoint = true;
            s[out++] = '.';
            i += sep.size();
        } else {
            break;
        }
    }
    if (!sawDigit) return 0.0;

    std::int64_t exponent = 0;
    if (i + 1 < n && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        const bool expNegative = s[j] == '-';
        if (s[j] == '+' || s[j] == '-') ++j;
        if (j < n && IsDigit(s[j])) {
            s[out++] = 'e';
            if (expNegative) s[out++] = '-';
            for (; j < n && IsDigit(s[j]); ++j) {
                exponent = std::min(exponent * 10 + (s[j] - '0'), kExponentLimit);
                s[out++] = s[j];
            }
            if (expNegative) exponent = -exponent;
        }
    }

    const double zero = negative ? -0.0 : 0.0;
    if (!sawNonZero) return zero;
    double value = 0.0;
    const auto result = std::from_chars(s, s + out, value);
    if (result.ec == std::errc::result_out_of_range || std::isinf(value)) {
        if (magnitude + exponent > 0) arith::Fail(arith::Failure::NumberOutOfRange);
        return zero;  // too small for a double: the nearest double is zero
    }
    return value;
}

namespace {

// Significant digits and decimal exponent of a double, as d.ddd x 10^exponent.
struct Decimal {
    char digits[24];
    std::size_t count = 0;
    int exponent = 0;
    bool negative = false;
    std::string_view view() const { return {digits, count}; }
};

// Fifteen significant digits: one before the point and fourteen after it, rounded from the exact
// binary value.
Decimal FifteenDigits(double value)
{
    char buf[40];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    Decimal d;
    d.negative = sci.front() == '-';
    // The exponent's 'e' stands four or five characters from the end (e-05 to e+308).
    std::size_t e = sci.size() - 4;
    while (sci[e] != 'e') --e;
    for (std::size_t k = d.negative ? 1 : 0; k < e; ++k)
        if (sci[k] != '.') d.digits[d.count++] = sci[k];
    std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+'), sci.data() + sci.size(), d.exponent);
    return d;
}

}  // namespace

std::string NumberText(double value, std::string_view decimalSeparator)
{
    std::string out;
    AppendNumberText(out, value, decimalSeparator);
    return out;
}

void AppendNumberText(std::string& out, double value, std::string_view decimalSeparator)
{
    if (!std::isfinite(value)) arith::Fail(arith::Failure::Overflow);
    if (value == 0.0) {
        out += '0';
        return;
    }

    Decimal d = FifteenDigits(value);
    while (d.count > 1 && d.digits[d.count - 1] == '0') --d.count;
    const std::string_view digits = d.view();
    const int exponent = d.exponent;

    if (d.negative) out += '-';
    if (exponent >= -4 && exponent < 15) {
        if (exponent < 0) {
            out += '0';
            out += decimalSeparator;
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out += digits;
        } else {
            const auto whole = static_cast<std::size_t>(exponent) + 1;
            if (digits.size() <= whole) {
                out += digits;
                out.append(whole - digits.size(), '0');
            } else {
                out += digits.substr(0, whole);
                out += decimalSeparator;
                out += digits.substr(whole);
            }
        }
    } else {
        out += digits[0];
        if (digits.size() > 1) {
            out += decimalSeparator;
            out += digits.substr(1);
        }
        out += exponent < 0 ? "E-" : "E+";
        const int magnitude = exponent < 0 ? -exponent : exponent;
        if (magnitude < 10) out += '0';
        char e[8];
        out.append(e, std::to_chars(e, e + sizeof e, magnitude).ptr);
    }
}

std::string IntegerText(std::int16_t value) { return std::to_string(value); }

std::string ThreeDecimalText(float value, std::string_view decimalSeparator)
{
    if (!std::isfinite(value)) arith::Fail(arith::Failure::SingleOverflow);
    // A float times 1000 is exact in double, so std::round sees true halves and rounds them away.
    const double thousandths = std::round(static_cast<double>(value) * 1000.0);
    if (thousandths == 0.0) return std::string("0").append(decimalSeparator).append("000");

    // At least four digits, so that one stands before the separator.
    char buf[64] = {'0', '0', '0'};
    char* const digits = buf + 3;
    const double magnitude = std::fabs(thousandths);
    // Whole numbers below 2^63 print as integers; larger ones are whole doubles all the same.
    const auto res =
        magnitude < 9.2e18
            ? std::to_chars(digits, buf + sizeof buf, static_cast<std::int64_t>(magnitude))
            : std::to_chars(digits, buf + sizeof buf, magnitude, std::chars_format::fixed, 0);
    const auto length = static_cast<std::size_t>(res.ptr - digits);
    const char* first = length < 4 ? res.ptr - 4 : digits;
    const auto whole = static_cast<std::size_t>(res.ptr - first) - 3;

    std::string out;
    out.reserve(whole + decimalSeparator.size() + 4);
    if (thousandths < 0) out += '-';
    out.append(first, whole);
    out += decimalSeparator;
    out.append(res.ptr - 3, 3);
    return out;
}

}  // namespace calculator
