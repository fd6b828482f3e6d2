#pragma once

// A run of grazing points that is one branch at one instant (internal), and the group of
// branches it belongs to: strips join a piece only to a piece of its own group.

#include <cstdint>
#include <vector>

#include "math/swept/instant.h"
#include "math/swept/swept_surface.h"

namespace swept::detail {

// Which branch of which surface a piece is.
enum class PieceGroup : std::uint8_t {
    CornerMinus,  // the corner's branch C - r n/|n|
    CornerPlus,   // the corner's branch C + r n/|n|
    ShankMinus,   // the shank's line of normal -perp(g)/|g|
    ShankPlus,    // the shank's line of normal +perp(g)/|g|
    FlatEnd,      // the flat end's line (or diameter)
    WholeShank,   // both rims of the whole shank, in a plunge: joined within its instant only
};

// The groups joined from instant to instant, in their order.
inline constexpr PieceGroup kJoinedGroups[] = {PieceGroup::CornerMinus, PieceGroup::CornerPlus,
                                               PieceGroup::ShankMinus, PieceGroup::ShankPlus,
                                               PieceGroup::FlatEnd};

inline bool IsCorner(PieceGroup g)
{
    return g == PieceGroup::CornerMinus || g == PieceGroup::CornerPlus;
}

inline Part PartOf(PieceGroup g)
{
    return IsCorner(g) ? Part::Corner : (g == PieceGroup::FlatEnd ? Part::FlatEnd : Part::Shank);
}

struct Piece {
    PieceGroup group;
    bool closed = false;
    double from = 0, to = 0;  // the range of the section angles it covers, in degrees
    std::vector<Node> nodes;
    std::uint32_t first = 0;
};

}  // namespace swept::detail
