#pragma once

// Reading a design surface, a mesh of triangles, as CAD and CAM systems write it: STL (binary,
// or ASCII), PLY (ASCII or binary, either byte order) and OBJ. The triangles are handed over one
// at a time as they are read; STL holds nothing else, PLY and OBJ their vertices.
//
// What cannot be read is refused with where: "line N: ..." in a text, "byte N: ..." in binary
// data (from 0), a file cut short named as such. A polygon is taken as the fan of triangles from
// its first corner; a coordinate that is not finite, or a face that names a vertex there is not,
// is refused.

#include <functional>
#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "math/machined/design_heights.h"

namespace calculator {

enum class DesignFormat { Stl, Ply, Obj };

// The format a name's extension gives (.stl, .ply, .obj, in either case); nullopt for another.
std::optional<DesignFormat> DesignFormatOf(std::string_view name);

// What of a design cannot be read; what() says where.
class DesignError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the design from `in`, handing `each` its triangles in the file's order; the count of
// them. Binary STL is told from ASCII by the length its header implies, where the stream can
// say its length, else by the word "solid" that starts ASCII.
std::size_t ReadDesign(std::istream& in, DesignFormat format,
                       const std::function<void(const machined::Triangle&)>& each);

}  // namespace calculator
