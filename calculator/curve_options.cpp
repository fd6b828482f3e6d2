#include "calculator/curve_options.h"

#include "calculator/cutter_options.h"

namespace calculator {

void CheckCurveRange(const geometry::CurveRequest& request)
{
    if (!(request.step > 0)) throw ArgumentError("--step must be above 0");
    if (request.to < request.from) throw ArgumentError("--to must not be below --from");
    if ((request.to - request.from) / request.step > 5e7)
        throw ArgumentError("more than 50 million sections; take a larger --step");
}

}  // namespace calculator
