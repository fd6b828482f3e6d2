#include "geometry/arithmetic.h"

#include <cmath>

namespace arith {

void Fail(Failure kind) { throw ArithmeticFailure(kind); }

Real Sqrt(Real x)
{
    if (x.value() < 0.0) Fail(Failure::SquareRootOfNegative);
    return std::sqrt(x.value());
}

Real Pow(Real base, Real exponent)
{
    const double b = base.value();
    const double e = exponent.value();
    if (b < 0.0 && std::trunc(e) != e) Fail(Failure::PowerWithoutRealValue);
    if (b == 0.0 && e < 0.0) Fail(Failure::DivisionByZero);
    const double r = std::pow(b, e);
    if (!std::isfinite(r)) Fail(Failure::Overflow);
    return r;
}

float ToSingle(Real x)
{
    // Rounded to nearest first: a double just above the largest float still rounds down to it.
    const float f = static_cast<float>(x.value());
    if (std::isinf(f)) Fail(Failure::SingleOverflow);
    return f;
}

std::int16_t ToInt16(Real whole)
{
    const double v = whole.value();
    if (!(v >= -32768.0 && v <= 32767.0)) Fail(Failure::Int16Overflow);
    return static_cast<std::int16_t>(v);
}

}  // namespace arith
