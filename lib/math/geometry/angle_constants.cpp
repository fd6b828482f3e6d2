#include "math/geometry/angle_constants.h"

#include <cmath>
#include <mutex>

namespace geometry {

void SetAngleConstants()
{
    // Sessions start on many threads at once (batch jobs, Python threads); the values are always
    // the same, so the first call writes them and the others wait for it.
    static std::once_flag once;
    std::call_once(once, [] {
        Pi = 4 * std::atan(1.0);
        RadToDeg = 180 / Pi;
        DegToRad = Pi / 180;
    });
}

}  // namespace geometry
