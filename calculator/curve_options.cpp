/*
 * Turns a bad section range into an error that names the caller's own options, and words the
 * reasons why sections are left out.
 */
#include "calculator/curve_options.h"

#include <string>

#include "calculator/input_error.h"

namespace calculator {

void CheckCurveRange(const sections::CurveRequest& request, const CurveRangeNames& names)
{
    const std::string from(names.from), to(names.to), step(names.step);
    // Negated so that a NaN step is refused too; the division below never sees a step of 0.
    if (!(request.step > 0)) throw InputError(step + " must be above 0");
    if (request.to < request.from) throw InputError(to + " must not be below " + from);
    // From 0 to 360 by 0.000001 is 3.6e8 steps, so it is refused.
    if ((request.to - request.from) / request.step > 5e7)
        throw InputError("more than 50 million sections; take a larger " + step);
}

const char* LeftOutText(sections::LeftOut why)
{
    return why == sections::LeftOut::ZeroNormal
               ? "V parallel to the centre line's tangent (|n| = 0)"
               : "beyond the range of single precision";
}

std::string LeftOutSentence(sections::LeftOut why, std::size_t count)
{
    return "left out " + std::to_string(count) + " section" + (count == 1 ? "" : "s") + ": " +
           LeftOutText(why);
}

}  // namespace calculator
