// The surface a cutter sweeps along a five-axis path: sweep(), path_moves() and write_mesh(),
// through the library's path reader, sweeper and mesh writers.
#include "keywords.h"
#include "subjects.h"

#include <cstdint>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bindings {

namespace {

// A NumPy array that owns the vector it views, without a copy.
template <class T>
py::array_t<T> OwnedArray(std::vector<T>&& values, std::vector<py::ssize_t> shape)
{
    // Moving the vector to the heap leaves its elements where they are and gives them a lifetime
    // that no longer depends on the caller's scope.
    auto* held = new std::vector<T>(std::move(values));
    // The capsule's destructor frees the vector when the last array referring to it goes; the cast
    // must name the same T as the new above.
    py::capsule owner(held, [](void* p) { delete static_cast<std::vector<T>*>(p); });
    // Giving a base object makes pybind11 wrap the memory instead of copying it. The shape has to
    // multiply out to the vector's size: {n, 3} for 3n values.
    return py::array_t<T>(shape, held->data(), owner);
}

// The moves of a path given to Python: a file read as the command line reads it, or the rows of
// an (n, 6) array.
class PathMoves {
public:
    // Builds source_ in one of two ways, from an open file or from a copy of the array's numbers,
    // and throws if neither works. It calls into Python, so it must run with the GIL held.
    PathMoves(const py::object& path, const std::optional<std::string>& input)
    {
        const auto os = py::module_::import("os");
        if (py::isinstance<py::str>(path) || py::isinstance(path, os.attr("PathLike"))) {
            // os.fsdecode turns both str and PathLike into a plain string, for the format lookup
            // and the stream alike.
            const auto name = os.attr("fsdecode")(path).cast<std::string>();
            ts::PathFormat format = ts::PathFormatOf(name);
            // An explicit input wins over what the name suggests: with input 'csv', a file called
            // part.apt is read as CSV.
            if (input) {
                if (*input != "apt" && *input != "csv")
                    throw ts::Error("input takes apt or csv, not '" + *input + "'");
                format = *input == "csv" ? ts::PathFormat::Csv : ts::PathFormat::Apt;
            }
            file_ = std::make_unique<std::ifstream>(name, std::ios::binary);
            if (!*file_) throw py::value_error("cannot read " + name);
            source_.emplace(*file_, format);
        } else {
            // ensure() returns a null array, with the Python error cleared, when the object cannot
            // be converted; that is why !poses is tested before the shape is read.
            const auto poses = Doubles::ensure(path);
            if (!poses || poses.ndim() != 2 || poses.shape(1) != 6)
                throw py::value_error(
                    "path takes a file name or an (n, 6) array of x, y, z, i, j, k");
            // The numbers are copied, six per row, so the source can be read without the GIL and
            // whatever later happens to the array.
            source_.emplace(std::vector<double>(poses.data(), poses.data() + poses.size()));
        }
    }

    // Needs no check for an empty optional, because the constructor either fills source_ or
    // throws.
    ts::PathSource& source() { return *source_; }

private:
    // Declared before source_, and therefore destroyed after it, so the stream outlives the source
    // built on it. It stays null when the path is an array.
    std::unique_ptr<std::ifstream> file_;
    std::optional<ts::PathSource> source_;
};

// Opens the path with the GIL held, then counts without it. The count reads through a source of
// its own, so it leaves no position behind for a later sweep.
std::size_t PathMoveCount(const py::object& path, std::optional<std::string> input)
{
    PathMoves moves(path, input);
    py::gil_scoped_release unlocked;
    return moves.source().countMoves();
}

// Turns the Python arguments into a ts::PathSweep, runs the library over the path and gathers its
// chunks into flat vectors, which become the arrays of a SweptSurface without a copy. Arguments
// are checked first, so a bad request fails before the path is opened.
py::object Sweep(const py::object& path, std::optional<double> majorRadius,
                 std::optional<double> minorRadius, std::optional<double> diameter,
                 std::optional<double> cornerRadius, std::optional<double> fluteLength,
                 std::int64_t sections, std::optional<std::int64_t> steps, bool rapids,
                 std::optional<std::string> input, std::optional<int> jobs,
                 std::optional<std::pair<std::int64_t, std::int64_t>> range)
{
    ts::PathSweep request;
    if (range) {
        // The signs are checked before the casts to size_t below, which would turn -1 into a huge
        // index. The stop is exclusive: (10, 20) takes moves 10 to 19, and (5, 5) passes as an
        // empty range.
        if (range->first < 0 || range->second < range->first)
            throw py::value_error("moves takes (start, stop) with 0 <= start <= stop");
        request.firstMove = static_cast<std::size_t>(range->first);
        request.endMove = static_cast<std::size_t>(range->second);
    }
    const CutterRadii radii{majorRadius, minorRadius, diameter, cornerRadius};
    // The request's cutter is set only when a radius or diameter was given; otherwise it is left
    // as it is by default, for the path's own cutter to apply.
    if (radii.given()) request.cutter = radii.Cutter();
    if (fluteLength) request.fluteLength = ts::CheckedNumber(kKeywords.fluteLength, *fluteLength);
    // Both are signed here so that a negative number from Python can be refused in words; cast to
    // uint64, -1 would become 18446744073709551615.
    if (sections < 0 || (steps && *steps < 1))
        throw ts::Error(sections < 0 ? "sections takes a whole number from 3"
                                     : "steps takes a whole number from 1");
    request.sections = static_cast<std::uint64_t>(sections);
    // In the request, 0 stands for steps not given, which is why an explicit 0 is refused above
    // rather than passed on.
    request.steps = steps ? static_cast<std::uint64_t>(*steps) : 0;
    request.rapids = rapids;
    ts::CheckPathSweep(request, kKeywords);

    // The poses: a file read as the command line reads it, or the rows of an array.
    PathMoves moves(path, input);
    // Flat buffers that grow with each chunk: three numbers per vertex in vertices and normals,
    // one in move, tau and part, and three indices per triangle in faces.
    std::vector<double> vertices, normals, tau;
    std::vector<std::uint32_t> move, faces;
    std::vector<std::uint8_t> part;
    // The threads refused in the command line's words, as sweep() always has.
    if (jobs) ts::CheckedJobs("--jobs", *jobs);
    {
        // The callback below runs under this release, so it may use only C++ containers. An
        // exception thrown from it takes the GIL back as the scope unwinds.
        py::gil_scoped_release unlocked;
        ts::SweepPath(
            moves.source(), request, jobs,
            [&](const ts::PathChunk& chunk) {
                // The number of vertices already gathered, as move has one entry per vertex. It
                // must be read before this chunk's vertices are appended.
                const std::size_t base = move.size();
                // Face indices are 32-bit, so the total is checked before anything of the chunk is
                // added; beyond the limit the cast below would wrap to wrong vertices.
                if (base + chunk.vertices.size() > std::numeric_limits<std::uint32_t>::max())
                    throw ts::Error("more than 4294967295 vertices: sweep the path in parts");
                for (const ts::PathVertex& v : chunk.vertices) {
                    vertices.insert(vertices.end(), {v.point.x, v.point.y, v.point.z});
                    normals.insert(normals.end(), {v.normal.x, v.normal.y, v.normal.z});
                    move.push_back(v.move);
                    tau.push_back(v.tau);
                    part.push_back(static_cast<std::uint8_t>(v.part));
                }
                // A chunk's triangles count from its own first vertex. With 100 vertices gathered
                // before it, the triangle 0, 1, 2 is stored as 100, 101, 102.
                for (const auto& t : chunk.triangles)
                    for (std::uint32_t i : t) faces.push_back(static_cast<std::uint32_t>(base + i));
            },
            kKeywords);
    }
    // What the command line reports on standard error, in its words.
    const std::string ignored = moves.source().ignoredNote();
    // Asked for after the sweep, since records are noted as the path is read, and raised here
    // because a Python warning needs the GIL.
    if (!ignored.empty() && PyErr_WarnEx(PyExc_RuntimeWarning, ignored.c_str(), 1) < 0)
        throw py::error_already_set();  // warnings turned into errors
    // The sizes are taken before the vectors are moved from: in the call below the order in which
    // arguments are evaluated is not fixed, so move.size() there could already be 0.
    const auto n = static_cast<py::ssize_t>(move.size());
    const auto m = static_cast<py::ssize_t>(faces.size() / 3);
    return py::module_::import("torus_silhouette._core")
        .attr("SweptSurface")(
            OwnedArray(std::move(vertices), {n, 3}), OwnedArray(std::move(normals), {n, 3}),
            OwnedArray(std::move(move), {n}), OwnedArray(std::move(tau), {n}),
            OwnedArray(std::move(part), {n}), OwnedArray(std::move(faces), {m, 3}));
}

// A SweptSurface's arrays (or any object's of the same names) as one chunk of a path's surface.
ts::PathChunk ChunkOf(const py::handle& surface)
{
    using Indices = py::array_t<std::uint32_t, py::array::c_style | py::array::forcecast>;
    // The attributes are converted to the element types the chunk needs; one that cannot be
    // converted comes as a null array, caught by the shape checks below. Reading them calls into
    // Python, so the GIL must be held.
    const auto vertices = Doubles::ensure(surface.attr("vertices"));
    const auto normals = Doubles::ensure(surface.attr("normals"));
    const auto move = Indices::ensure(surface.attr("move"));
    const auto tau = Doubles::ensure(surface.attr("tau"));
    const auto part = py::array_t<std::uint8_t, py::array::c_style | py::array::forcecast>::ensure(
        surface.attr("part"));
    const auto faces = Indices::ensure(surface.attr("faces"));
    // Tests one array: columns 0 asks for a one-dimensional array, and a negative n accepts any
    // number of rows. A null array fails first, before its dimensions are read.
    const auto rows = [](const py::array& a, py::ssize_t n, py::ssize_t columns) {
        return a && a.ndim() == (columns ? 2 : 1) && (n < 0 || a.shape(0) == n) &&
               (!columns || a.shape(1) == columns);
    };
    const bool shaped = rows(vertices, -1, 3);
    // The vertex count is read only once vertices has passed its own check; the other per-vertex
    // arrays are then held to the same n, so the loop below can index them all with one i.
    const py::ssize_t n = shaped ? vertices.shape(0) : 0;
    if (!shaped || !rows(normals, n, 3) || !rows(move, n, 0) || !rows(tau, n, 0) ||
        !rows(part, n, 0) || !rows(faces, -1, 3))
        throw py::value_error(
            "a surface takes vertices and normals of shape (n, 3), move, tau and part of shape "
            "(n,) and faces of shape (m, 3), as sweep gives them");
    ts::PathChunk chunk;
    chunk.vertices.reserve(static_cast<std::size_t>(n));
    const double *p = vertices.data(), *q = normals.data(), *t = tau.data();
    for (py::ssize_t i = 0; i < n; ++i)
        chunk.vertices.push_back({{p[3 * i], p[3 * i + 1], p[3 * i + 2]},
                                  {q[3 * i], q[3 * i + 1], q[3 * i + 2]},
                                  move.data()[i],
                                  t[i],
                                  static_cast<ts::Part>(part.data()[i])});
    const std::uint32_t* f = faces.data();
    // Indices are carried over as they are, counted from this surface's own first vertex, just as
    // a chunk from the sweeper counts them.
    for (py::ssize_t i = 0; i < faces.shape(0); ++i)
        chunk.triangles.push_back({f[3 * i], f[3 * i + 1], f[3 * i + 2]});
    return chunk;
}

// Writes one surface, or several in the order they are iterated, through a single ts::MeshFile.
// Each is converted to a chunk, written and dropped before the next is asked for, so a generator
// can sweep a long path part by part without holding it all.
void WriteMesh(const py::object& path, const py::object& surfaces,
               const std::optional<std::string>& format)
{
    const auto name = py::module_::import("os").attr("fsdecode")(path).cast<std::string>();
    // A given format decides alone; the file name is consulted only without one. Either lookup may
    // come back empty, which is refused before the file is made.
    const std::optional<ts::MeshFormat> chosen =
        format ? ts::MeshFormatNamed(*format) : ts::MeshFormatOf(name);
    if (!chosen)
        throw ts::Error("cannot tell a format from the name '" + name +
                        "': give format ply, stl, obj or csv");
    std::optional<ts::MeshFile> file;
    // A failure to write is an IoError, raised as OSError once the GIL is back.
    file.emplace(name, *chosen);
    // The conversion reads Python attributes and needs the GIL, while the write does not. The
    // release ends with each call, so the GIL is held again when the loop below fetches the next
    // surface.
    const auto write = [&](const py::handle& surface) {
        const ts::PathChunk chunk = ChunkOf(surface);
        py::gil_scoped_release unlocked;
        file->write(chunk);
    };
    // One surface, or the parts of one in order; a part that fails leaves no file.
    if (py::hasattr(surfaces, "faces"))
        write(surfaces);
    else
        for (const py::handle surface : surfaces) write(surface);
    // Reached only when each surface has been written; an exception before this point destroys the
    // file object without close(). Being declared after file, the release ends first, so the GIL
    // is back when file is destroyed.
    py::gil_scoped_release unlocked;
    file->close();
}

}  // namespace

void BindSweep(py::module_& m)
{
    // The field order is the contract with Sweep(), which fills the tuple by position; ChunkOf()
    // reads the same fields by name, so renaming one affects both.
    m.attr("SweptSurface") =
        py::module_::import("collections")
            .attr("namedtuple")("SweptSurface", "vertices normals move tau part faces");
    m.attr("SweptSurface").attr("__module__") = "torus_silhouette";
    m.attr("SweptSurface").attr("__doc__") =
        "The surface a cutter sweeps along a path: vertices and normals (float64, (n, 3): the "
        "grazing points and the cutter's outward unit normals there), move (uint32: the 0-based "
        "index of each vertex's move in the path, rapid moves counted), tau (float64: the "
        "instant within the move, 0 to 1), part (uint8: 0 corner, 1 flat end, 2 shank) and "
        "faces (uint32, (m, 3): triangles by vertex index, each wound counter-clockwise seen from "
        "where its vertices' normals point).";
    // After path, the keywords are registered in the order of Sweep's parameters: the cutter's
    // four, then flute length, sections, steps, rapids, input, jobs and moves. pybind11 binds them
    // by position, so a new one must go in the same place in both lists.
    DefWithCutter(
        m, "sweep", &Sweep, std::make_tuple(py::arg("path"), py::kw_only()),
        py::arg(kKeywords.fluteLength.data()) = py::none(),
        py::arg(kKeywords.sections.data()) = 360, py::arg(kKeywords.steps.data()) = py::none(),
        py::arg("rapids") = false, py::arg("input") = py::none(), py::arg("jobs") = py::none(),
        py::arg("moves") = py::none(),
        Wrapped("The surface the cutter sweeps along a five-axis path, as `torus-silhouette "
                "sweep` writes it, as a SweptSurface of NumPy arrays. path: an APT "
                "cutter-location file or a CSV of x,y,z,i,j,k rows (by name; input 'apt' or "
                "'csv' overrides the extension), or an (n, 6) array of poses x, y, z, i, j, k, "
                "each row after the first a move. The cutter: major_radius and minor_radius or "
                "diameter and corner_radius (default: the file's CUTTER or TLDATA, else 4 and 4; "
                "a corner radius of 0 is a flat end mill); flute_length: the shank's top above "
                "the tip (default: the height the file's cutter gives, else twice the diameter); "
                "sections: points along each grazing curve; steps: intervals of each move "
                "(default: 1 for a straight move whose axis does not turn, its two ends' strips "
                "its exact surface; for another, the tip moves at most r/4, R/4 for a flat end "
                "mill, and its direction on an arc or a curve and the axis at most 1 degree "
                "between instants); rapids: sweep the rapid moves too; jobs: threads (default "
                "every core), the result the same for any number; moves: (start, stop), only the "
                "moves numbered start to stop - 1, keeping their numbers (a part of a long path "
                "for a worker of its own). ValueError naming the line (or row) for a path that "
                "cannot be read. The records of a file that were read and ignored (FEDRAT, "
                "COOLNT, ...) come as the command line's note, 'read and ignored: FEDRAT 2, ...' "
                "(after 'read in inches, written in millimetres; ' for a file in inches), in a "
                "RuntimeWarning; with moves, those read up to the move after the part.")
            .c_str());
    // kw_only() comes before format, so a third positional argument is refused instead of being
    // taken for a format.
    m.def("write_mesh", &WriteMesh, py::arg("path"), py::arg("surfaces"), py::kw_only(),
          py::arg("format") = py::none(),
          Wrapped("Writes a SweptSurface, or the parts of one in the path's order (an iterable of "
                  "them, each as sweep(path, moves=...) gives it), to the file `path` as "
                  "`torus-silhouette sweep -o` writes the whole path, through the command line's "
                  "own writer: PLY, STL and CSV byte for byte, OBJ the same lines with each "
                  "part's faces after its vertices. format: 'ply', 'stl', 'obj' or 'csv' (default: "
                  "from the name's extension). The parts are written as they come, so memory "
                  "does not grow with the path; the file is made under a temporary name and put "
                  "in place at the end, so that a failure leaves none. ValueError for a surface "
                  "that is not one (a face beyond its part's vertices, a number that is not "
                  "finite), OSError, with the command line's sentence, for a file that cannot "
                  "be written.")
              .c_str());
    // The count gives the upper end for splitting a path by moves: with 100 moves, (0, 50) and
    // (50, 100) cover it without overlap, as the stop is exclusive.
    m.def("path_moves", &PathMoveCount, py::arg("path"), py::kw_only(),
          py::arg("input") = py::none(),
          Wrapped("The number of moves in a path, rapid ones included, as sweep numbers them: "
                  "the path read through once. ValueError naming the line for a statement that "
                  "cannot be read.")
              .c_str());
}

}  // namespace bindings
