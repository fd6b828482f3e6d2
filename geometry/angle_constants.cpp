/*
 * Computes the shared angle constants, Pi first because both factors use it.
 */
#include "geometry/angle_constants.h"

#include <cmath>

namespace geometry {

void SetAngleConstants()
{
    Pi = 4 * std::atan(1.0);
    RadToDeg = 180 / Pi;
    DegToRad = Pi / 180;
}

}  // namespace geometry
