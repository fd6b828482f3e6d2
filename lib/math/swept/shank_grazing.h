#pragma once

// The grazing curves of the shank at one instant (internal).

#include <vector>

#include "math/swept/instant.h"
#include "math/swept/piece.h"
#include "math/swept/swept_surface.h"

namespace swept::detail {

// Appends the shank's two lines, e . g(h) = 0 with g(h) = u + h omega x a, sampled at the grid's
// count of heights from r to the flute length and refined between neighbours, each passing by
// half a turn through the circle at the height where g = 0, if there is one; or, in a plunge
// (g = 0 at both ends), the whole shank's two rims as one piece. Nothing when there is no shank.
void ShankPieces(const CutterSolid& c, const Instant& in, const Sampler& s,
                 const std::vector<GridAngle>& grid, std::vector<Piece>& pieces);

}  // namespace swept::detail
