#pragma once

// The grazing curves of the corner's lower outer quarter at one instant (internal).

#include <vector>

#include "math/swept/instant.h"
#include "math/swept/piece.h"
#include "math/swept/swept_surface.h"

namespace swept::detail {

// Appends the runs of the corner's two branches C -/+ r n/|n| that lie on the quarter: each
// branch walked once around the section angles (the grid's, and the wholly grazing sections
// found in closed form, each passed through by half a turn of its arc), refined between
// neighbours, then cut where it leaves the quarter.
void CornerPieces(const CutterSolid& c, const Instant& in, const Sampler& s,
                  const std::vector<GridAngle>& grid, std::vector<Piece>& pieces);

}  // namespace swept::detail
