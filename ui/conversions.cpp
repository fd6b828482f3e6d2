/*
 * Converts between field text and numbers, with the decimal separator passed in by the caller
 * rather than taken from the C locale. Reading is lenient: it takes the longest numeric prefix and
 * gives zero when there is none, while a value too large for a double goes to arith::Fail. Writing
 * gives up to fifteen significant digits, a plain integer, or exactly three decimals.
 */
#include "ui/conversions.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace ui {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Exponents beyond this decide the range on their own; saturating keeps the sums in range.
constexpr std::int64_t kExponentLimit = 1'000'000'000;

}  // namespace

// Collects the digits and a decimal scale, then has from_chars round the whole number once. With
// separator ",", "1,5e2" gives digits "15", one fraction digit and scale 2 - 1 = 1, so "15e1" is
// converted to 150.
arith::Real ReadNumber(std::string_view text, std::string_view decimalSeparator)
{
    std::string s;
    s.reserve(text.size());
    // Blanks are dropped everywhere, not just at the ends, so "1 234" reads as 1234.
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n') s.push_back(c);

    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';

    std::string digits;  // significant digits, leading zeros dropped
    std::int64_t fractionDigits = 0;
    bool sawDigit = false;
    bool sawPoint = false;
    const std::string_view sep = decimalSeparator.empty() ? "." : decimalSeparator;
    while (i < s.size()) {
        const char c = s[i];
        if (IsDigit(c)) {
            sawDigit = true;
            if (!(digits.empty() && c == '0')) digits.push_back(c);
            if (sawPoint) ++fractionDigits;
            ++i;
        } else if (!sawPoint && c == '.') {
            // A point is accepted whatever the separator is. A second mark of either kind ends the
            // number: "1.2.3" reads as 1.2.
            sawPoint = true;
            ++i;
        } else if (!sawPoint && sep != "." && s.compare(i, sep.size(), sep) == 0) {
            sawPoint = true;
            i += sep.size();
        } else {
            break;
        }
    }
    if (!sawDigit) return 0.0;

    std::int64_t exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        // An e with no digits after it leaves the exponent at 0, so "12e" reads as 12.
        std::size_t j = i + 1;
        bool expNegative = false;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) expNegative = s[j++] == '-';
        for (; j < s.size() && IsDigit(s[j]); ++j)
            exponent = std::min(exponent * 10 + (s[j] - '0'), kExponentLimit);
        if (expNegative) exponent = -exponent;
    }

    const double zero = negative ? -0.0 : 0.0;
    if (digits.empty()) return zero;

    // Leading zeros of the fraction were dropped from digits but still count as fraction digits.
    const std::int64_t scale = exponent - fractionDigits;
    // For "0.05" this is "5e-2".
    const std::string normal = digits + "e" + std::to_string(scale);
    double value = 0.0;
    const auto [end, ec] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
    (void)end;
    // The exponent of the leading digit tells overflow from underflow, which from_chars reports
    // alike: "1e400" gives 400 and fails, "1e-400" gives -400 and returns zero.
    const std::int64_t magnitude = scale + static_cast<std::int64_t>(digits.size()) - 1;
    if (ec == std::errc::result_out_of_range || std::isinf(value)) {
        if (magnitude > 0) arith::Fail(arith::Failure::NumberOutOfRange);
        return zero;  // too small for a double: the nearest double is zero
    }
    return negative ? -value : value;
}

// Decimal exponents from -4 to 14 are written positionally, others in E notation with at least two
// exponent digits: 1e15 gives "1E+15".
std::string NumberText(double value, std::string_view decimalSeparator)
{
    if (!std::isfinite(value)) arith::Fail(arith::Failure::Overflow);
    // Catches negative zero too, so it is written without a sign.
    if (value == 0.0) return "0";

    // Fifteen significant digits: one before the point and fourteen after it.
    char buf[40];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    const bool negative = sci.front() == '-';
    const std::size_t mantissaStart = negative ? 1 : 0;
    const std::size_t e = sci.find('e');
    std::string digits;
    for (std::size_t k = mantissaStart; k < e; ++k)
        if (sci[k] != '.') digits.push_back(sci[k]);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    int exponent = 0;
    // from_chars accepts a minus sign but not a plus, so a plus is skipped.
    std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+'), sci.data() + sci.size(), exponent);

    std::string out = negative ? "-" : "";
    if (exponent >= -4 && exponent < 15) {
        if (exponent < 0) {
            out += "0";
            out += decimalSeparator;
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out += digits;
        } else {
            // 1234.5 has exponent 3 and so four whole digits; 1200 has digits "12" and gets its
            // two zeros back.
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
        out += digits.substr(0, 1);
        if (digits.size() > 1) {
            out += decimalSeparator;
            out += digits.substr(1);
        }
        out += exponent < 0 ? "E-" : "E+";
        const std::string expDigits = std::to_string(std::abs(exponent));
        if (expDigits.size() < 2) out += "0";
        out += expDigits;
    }
    return out;
}

std::string IntegerText(std::int16_t value) { return std::to_string(value); }

std::string ThreeDecimalText(float value, std::string_view decimalSeparator)
{
    if (!std::isfinite(value)) arith::Fail(arith::Failure::SingleOverflow);
    // A float times 1000 is exact in double, so std::round sees true halves and rounds them away.
    const double thousandths = std::round(static_cast<double>(value) * 1000.0);
    // Values that round to zero, such as -0.0004, lose their sign here.
    if (thousandths == 0.0) return std::string("0").append(decimalSeparator).append("000");

    char buf[64];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, std::fabs(thousandths), std::chars_format::fixed, 0);
    std::string digits(buf, res.ptr);
    // Four digits leave at least one before the separator: 0.0625 rounds to 63 thousandths, then
    // becomes "0063" and "0.063".
    if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
    std::string out = thousandths < 0 ? "-" : "";
    out += digits.substr(0, digits.size() - 3);
    out += decimalSeparator;
    out += digits.substr(digits.size() - 3);
    return out;
}

}  // namespace ui
