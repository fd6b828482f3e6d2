#pragma once

// The grazing line of the flat end at one instant (internal).

#include <cstdint>
#include <vector>

#include "math/swept/instant.h"
#include "math/swept/piece.h"
#include "math/swept/swept_surface.h"

namespace swept::detail {

// Appends the flat end's grazing chord, `sections` points evenly along it: a . v is affine over
// the disc, so its zero set is a line; with no turn and a motion across the axis every point
// grazes and the chord is the diameter across the velocity. Nothing when the line misses the
// disc or nothing of it grazes.
void FlatPieces(const CutterSolid& c, const Instant& in, const Sampler& s, std::uint32_t sections,
                std::vector<Piece>& pieces);

}  // namespace swept::detail
