#include "geometry/arithmetic.h"

#include <cmath>

namespace arith {

void Fail(Failure kind) { throw ArithmeticFailure(kind); }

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
