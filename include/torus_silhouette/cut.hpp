#pragma once

/// @file
/// @brief The part a tool path machines out of a box of stock: the height of the stock left at
/// every node of a grid, exactly, and its deviation from a design surface.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <torus_silhouette/cutter.hpp>
#include <torus_silhouette/error.hpp>
#include <torus_silhouette/export.hpp>
#include <torus_silhouette/sweep.hpp>

namespace torus_silhouette {

/// A box of stock: x0 < x1, y0 < y1, z0 <= z1.
struct Stock {
    double x0 = 0;  ///< the low corner's x
    double y0 = 0;  ///< the low corner's y
    double z0 = 0;  ///< the bottom
    double x1 = 0;  ///< the high corner's x
    double y1 = 0;  ///< the high corner's y
    double z1 = 0;  ///< the top
};

/// A block of a grid's nodes: those with i0 <= i < i1 and j0 <= j < j1.
struct NodeTile {
    std::size_t i0 = 0;  ///< the first column
    std::size_t i1 = 0;  ///< one past the last column
    std::size_t j0 = 0;  ///< the first row
    std::size_t j1 = 0;  ///< one past the last row
};

/// What the cut of a path is asked for, as `torus-silhouette cut` takes it.
///
/// The cutter's solid is the end mill of the Cutter up to its flute length, moving as the sweep
/// moves it. The grid's nodes are x_i = x0 + i grid for i = 0 ... floor((x1 - x0) / grid) (the
/// quotient taken with a relative allowance of 1e-9), and y likewise. A node's height is the
/// lowest point, on its vertical line, of the solid over every instant of every cutting move,
/// clamped to [z0, z1], z1 where the cutter never reaches the line: exact to within 1e-9 (R + r)
/// along the surface's normal.
struct PathCut {
    /// The cutter of every move; without it each move takes the path's last CUTTER before it, or
    /// else the default Cutter.
    std::optional<Cutter> cutter;
    /// The shank's top above the tip; nothing: DefaultFluteLength of each move's cutter.
    std::optional<double> fluteLength = std::nullopt;
    /// The nodes' spacing; nothing: the stock's longer side in 1000 cells.
    std::optional<double> grid = std::nullopt;
    /// The stock; nothing: the box of the cutting moves' tips grown by each one's R + r in x and
    /// y, from the lowest tip to the highest of every move, rapids included.
    std::optional<Stock> stock = std::nullopt;
    /// A design surface's file, STL (binary or ASCII), PLY or OBJ by its extension: its height at
    /// a node is the highest point where the node's line meets it.
    std::optional<std::string> design = std::nullopt;
    /// The deviation allowed, at least 0.
    double tolerance = 0.01;
    /// The rapid moves cut too; without it they do not, and each one that runs into material is
    /// named.
    bool rapids = false;
    /// Only these nodes, with the values the whole grid gives them; nothing: every node.
    std::optional<NodeTile> tile = std::nullopt;
};

/// The names a front gives the cut's own inputs in its refusals, as the command line's options
/// are named in its own.
struct CutNames {
    std::string_view grid = "grid";            ///< the spacing
    std::string_view stock = "stock";          ///< the stock
    std::string_view tolerance = "tolerance";  ///< the tolerance
    std::string_view tile = "tile";            ///< the tile
};

/// A node and the figure it stands out by.
struct NodeFigure {
    double value = 0;  ///< the figure
    double x = 0;      ///< the node's x
    double y = 0;      ///< the node's y
};

/// A rapid move that runs into the material the moves before it left, deeper than 1e-9 (R + r).
struct RapidContact {
    std::size_t move = 0;  ///< its number, from 0, as the sweep numbers moves
    std::size_t line = 0;  ///< the line of its end's statement
    double depth = 0;      ///< how deep it goes, at its deepest
    double x = 0;          ///< where, x
    double y = 0;          ///< where, y
};

/// The machined part over a tile of the grid, with the figures of the report.
struct MachinedPart {
    Stock stock;                 ///< the stock cut
    bool stockFromPath = false;  ///< the stock is the path's own, not one given
    double grid = 0;             ///< the nodes' spacing
    std::size_t nx = 0;          ///< the whole grid's columns
    std::size_t ny = 0;          ///< the whole grid's rows
    NodeTile tile;               ///< the nodes computed
    /// The heights, the tile's nodes row by row (constant y, j outer, i inner).
    std::vector<double> z;
    /// The design's heights at the same nodes, NaN where it misses a node's line; empty without
    /// a design. The deviation is z - design.
    std::vector<double> design;
    std::uint64_t cutNodes = 0;           ///< nodes below the stock's top
    std::uint64_t designNodes = 0;        ///< nodes with a design height
    std::uint64_t withinTolerance = 0;    ///< of those, with |deviation| <= tolerance
    std::optional<NodeFigure> maxGouge;   ///< the deepest gouge's depth (above 0), and where
    std::optional<NodeFigure> maxExcess;  ///< the most material left (above 0), and where
    double tolerance = 0;                 ///< the tolerance the figures were taken with
    std::vector<RapidContact> rapids;     ///< in the path's order
    /// The records of the path read and ignored, as the command line's note; empty for none.
    std::string ignoredNote;

    /// The x of the grid's column @p i, as the command line computes it.
    double X(std::size_t i) const { return stock.x0 + static_cast<double>(i) * grid; }
    /// The y of the grid's row @p j.
    double Y(std::size_t j) const { return stock.y0 + static_cast<double>(j) * grid; }
};

/// The part the path in the file @p path (APT, or rows x,y,z,i,j,k for a .csv name, unless
/// @p format says) leaves, as `torus-silhouette cut` computes it, on @p jobs threads (1 to 1024;
/// nothing: every core), the same for any number. The file is read twice: once to check it and
/// lay out the stock and grid, once to cut. Throws Error for a request it refuses (a grid not
/// above 0, an empty stock, a tolerance below 0, a tile outside the grid, a grid whose nodes
/// cannot be held), "cannot read NAME" for a file that cannot be opened, "line N: ..." for a
/// statement or move that cannot be cut, and "NAME: line N: ..." or "NAME: byte N: ..." for a
/// design that cannot be read.
TORUS_SILHOUETTE_API MachinedPart CutPath(const std::string& path, const PathCut& cut,
                                          std::optional<int> jobs,
                                          std::optional<PathFormat> format = std::nullopt,
                                          const InputNames& names = {},
                                          const CutNames& cutNames = {});

/// The first line of the CSV `torus-silhouette cut` writes: "x,y,z", or with a design
/// "x,y,z,design,deviation".
TORUS_SILHOUETTE_API std::string CutCsvHeader(bool design);

/// The CSV's rows of @p part's tile, a node a row, as `torus-silhouette cut` writes them: a file
/// is the header, then the rows of each band of whole rows in order.
TORUS_SILHOUETTE_API std::string CutCsvRows(const MachinedPart& part);

}  // namespace torus_silhouette
