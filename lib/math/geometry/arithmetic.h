#pragma once

// Checked double arithmetic. Every command computes with Real so that an operation that cannot be
// carried out stops the command at that exact operation, before any infinite or NaN value exists.

#include <cmath>
#include <compare>
#include <cstdint>
#include <exception>

namespace arith {

// Every way an arithmetic step can fail. The user-facing wording lives in calculator/failure_text.
enum class Failure {
    DivisionByZero,         // a divisor equal to 0, including 0/0
    SquareRootOfNegative,   // the square root of a value below 0
    PowerWithoutRealValue,  // a negative base raised to a non-whole exponent
    Overflow,               // a result beyond the range of doubles
    SingleOverflow,         // a value too large for a single-precision destination
    Int16Overflow,          // a value outside -32768..32767 stored into a 16-bit integer
    NumberOutOfRange,       // a typed number beyond the range of doubles
};

class ArithmeticFailure : public std::exception {
public:
    explicit ArithmeticFailure(Failure kind) : kind_(kind) {}
    Failure kind() const { return kind_; }
    const char* what() const noexcept override { return "arithmetic failure"; }

private:
    Failure kind_;
};

[[noreturn]] void Fail(Failure kind);

// A finite double whose operators keep IEEE results and refuse every non-finite one.
class Real {
public:
    constexpr Real() = default;
    constexpr Real(double v) : v_(v) {}  // NOLINT: implicit, so literals mix with Reals

    constexpr double value() const { return v_; }

    friend Real operator+(Real a, Real b) { return Checked(a.v_ + b.v_); }
    friend Real operator-(Real a, Real b) { return Checked(a.v_ - b.v_); }
    friend Real operator*(Real a, Real b) { return Checked(a.v_ * b.v_); }
    friend Real operator/(Real a, Real b)
    {
        if (b.v_ == 0.0) Fail(Failure::DivisionByZero);
        return Checked(a.v_ / b.v_);
    }
    friend constexpr Real operator-(Real a) { return Real(-a.v_); }

    friend constexpr bool operator==(Real a, Real b) { return a.v_ == b.v_; }
    friend constexpr std::partial_ordering operator<=>(Real a, Real b) { return a.v_ <=> b.v_; }

private:
    static Real Checked(double r)
    {
        if (!std::isfinite(r)) Fail(Failure::Overflow);
        return Real(r);
    }

    double v_ = 0.0;
};

// The library's general power function, called as such. Compilers rewrite pow(x, 2) as x * x,
// which rounds differently from the library in a small share of cases; hiding the exponent from
// the optimiser keeps every power the library's.
inline double PlatformPow(double base, double exponent)
{
#if defined(__GNUC__) && !defined(__wasm__)  // an SSE register; WebAssembly has none
    asm("" : "+x"(exponent));
#else
    volatile double hidden = exponent;
    exponent = hidden;
#endif
    return std::pow(base, exponent);
}

// The platform's elementary functions, with the same refusal of non-finite results.
inline Real Sqrt(Real x)
{
    if (x.value() < 0.0) Fail(Failure::SquareRootOfNegative);
    return std::sqrt(x.value());
}

inline Real Pow(Real base, Real exponent)
{
    const double b = base.value();
    const double e = exponent.value();
    const double r = PlatformPow(b, e);
    if (!std::isfinite(r)) {  // the cause is looked for only once the power has failed
        if (b < 0.0 && std::trunc(e) != e) Fail(Failure::PowerWithoutRealValue);
        if (b == 0.0 && e < 0.0) Fail(Failure::DivisionByZero);
        Fail(Failure::Overflow);
    }
    return r;
}
inline Real Sin(Real x) { return std::sin(x.value()); }
inline Real Cos(Real x) { return std::cos(x.value()); }
inline Real Atan(Real x) { return std::atan(x.value()); }
inline Real Abs(Real x) { return std::fabs(x.value()); }
inline Real Floor(Real x) { return std::floor(x.value()); }
inline Real Sgn(Real x) { return x.value() > 0.0 ? 1.0 : (x.value() < 0.0 ? -1.0 : 0.0); }

// Stores into narrower destinations; both refuse values the destination cannot hold.
inline float ToSingle(Real x)
{
    // Rounded to nearest first: a double just above the largest float still rounds down to it.
    const float f = static_cast<float>(x.value());
    if (std::isinf(f)) Fail(Failure::SingleOverflow);
    return f;
}

inline std::int16_t ToInt16(Real whole)
{
    const double v = whole.value();
    if (!(v >= -32768.0 && v <= 32767.0)) Fail(Failure::Int16Overflow);
    return static_cast<std::int16_t>(v);
}

}  // namespace arith
