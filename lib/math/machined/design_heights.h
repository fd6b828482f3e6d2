#pragma once

// The height of a design surface, a mesh of triangles, over the nodes of a grid: at each node,
// the highest point where the node's vertical line meets a triangle.
//
// A node on an edge shared by two triangles belongs to both (each triangle is taken closed, with
// an allowance of 1e-12 of its size), so that no line slips between neighbours; a triangle seen
// edge-on from above (a vertical wall) meets the lines through its shadow, a segment, in
// segments of their own, whose tops are on its edges.

#include "math/machined/node_grid.h"
#include "math/swept/swept_surface.h"

namespace machined {

struct Triangle {
    swept::Vec3 a, b, c;
};

// Raises each node of `block` whose line meets the triangle to the highest point where it meets
// it: `heights` holds the block's nodes row by row, NaN where no triangle has met a line yet.
// Every coordinate finite.
void RaiseToTriangle(const NodeGrid& grid, const NodeBlock& block, const Triangle& t,
                     double* heights);

}  // namespace machined
