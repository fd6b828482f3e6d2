#include "calculator/curve_options.h"

#include <string>

#include "calculator/input_error.h"

namespace calculator {

void CheckCurveRange(const geometry::CurveRequest& request, const CurveRangeNames& names)
{
    const std::string from(names.from), to(names.to), step(names.step);
    if (!(request.step > 0)) throw InputError(step + " must be above 0");
    if (request.to < request.from) throw InputError(to + " must not be below " + from);
    if ((request.to - request.from) / request.step > 5e7)
        throw InputError("more than 50 million sections; take a larger " + step);
}

}  // namespace calculator
