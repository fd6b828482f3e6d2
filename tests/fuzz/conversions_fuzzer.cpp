// Text conversions on arbitrary bytes: ReadNumber never yields an infinity, and every text made
// from a number reads back as that number to the precision it was written with.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "calculator/conversions.h"
#include "invariants.h"

namespace {

// A plain decimal number that strtod would read the same way as ReadNumber.
bool IsPlainNumber(const std::string& s)
{
    if (s.empty()) return false;
    for (char c : s)
        if (!std::strchr("0123456789+-.eE", c)) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::string sep = data[0] & 1 ? "," : ".";
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    double value = 0;
    try {
        value = calculator::ReadNumber(text, sep).value();
    } catch (const arith::ArithmeticFailure& f) {
        Check(f.kind() == arith::Failure::NumberOutOfRange, "ReadNumber fails only on range");
        return 0;
    }
    Check(std::isfinite(value), "ReadNumber gives a finite number");

    // Where strtod reads the whole text, both agree.
    if (sep == "." && IsPlainNumber(text)) {
        char* end = nullptr;
        errno = 0;
        const double expected = std::strtod(text.c_str(), &end);
        if (*end == '\0' && errno == 0) Check(value == expected, "ReadNumber agrees with strtod");
    }

    const std::string written = calculator::NumberText(value, sep);
    Check(!HasInfOrNan(written), "NumberText writes a number");
    if (std::fabs(value) < 1.797693134862315e308) {
        const double back = calculator::ReadNumber(written, sep).value();
        Check(std::fabs(back - value) <= std::fabs(value) * 1e-14, "NumberText reads back");
    }

    if (std::fabs(value) <= std::numeric_limits<float>::max()) {
        const float f = static_cast<float>(value);
        if (std::isfinite(f)) {
            const std::string three = calculator::ThreeDecimalText(f, sep);
            Check(!HasInfOrNan(three), "ThreeDecimalText writes a number");
            const double back = calculator::ReadNumber(three, sep).value();
            Check(std::fabs(back - f) <= 0.0005 + std::fabs(f) * 1e-15,
                  "ThreeDecimalText reads back");
        }
    }

    if (size >= 3) {
        std::int16_t n;
        std::memcpy(&n, data + 1, sizeof n);
        Check(std::stoi(calculator::IntegerText(n)) == n, "IntegerText reads back");
    }
    return 0;
}
