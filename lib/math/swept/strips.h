#pragma once

// The pieces of each instant sent to the visitor (internal): their vertices, numbered within the
// move, and the triangle strips between a piece and its one match at the next instant, each
// triangle wound outward.

#include <cstdint>
#include <vector>

#include "math/swept/piece.h"
#include "math/swept/swept_surface.h"

namespace swept::detail {

class Strips {
public:
    Strips(std::uint32_t sections, SweepVisitor& v) : n_(sections), v_(v) {}

    // Sends the piece's vertices at tau and numbers them (p.first); the whole shank's two rims
    // are joined here, within their instant. Throws SweepError past 2^32 vertices in the move.
    void Emit(Piece& p, double tau);

    // Strips between the branches of two neighbouring instants that match one to one; a branch
    // that appears, vanishes or splits gets none.
    void Join(const std::vector<Piece>& previous, const std::vector<Piece>& current);

private:
    void Zip(const Piece& a, const Piece& b);
    // Sends the triangle of the vertices numbered ia, ib, ic, wound outward by their normals;
    // nothing for one of no area or standing edge on to them.
    void Face(const Node& a, const Node& b, const Node& c, std::uint32_t ia, std::uint32_t ib,
              std::uint32_t ic);

    std::uint32_t n_;
    SweepVisitor& v_;
    std::uint64_t count_ = 0;
};

}  // namespace swept::detail
