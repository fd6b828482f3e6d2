// The torus_silhouette._core extension: the public C++ library for Python, with NumPy arrays in
// and out. Every call runs the library's code, which is the command line's.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <torus_silhouette/torus_silhouette.hpp>
#include <vector>

namespace py = pybind11;

namespace {

using Doubles = py::array_t<double, py::array::c_style | py::array::forcecast>;
// Stands in the float64 outputs for a value the library reports as absent, since an array of
// doubles has no None.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

namespace ts = torus_silhouette;

// The keywords every geometric call takes, checked as the command line checks its options and
// named in their messages as Python names them.
constexpr ts::InputNames kKeywords{.majorRadius = "major_radius",
                                   .minorRadius = "minor_radius",
                                   .diameter = "diameter",
                                   .cornerRadius = "corner_radius",
                                   .vector = "vector",
                                   .from = "from_deg",
                                   .to = "to_deg",
                                   .step = "step_deg",
                                   .decimalSeparator = "decimal_separator",
                                   .sections = "sections",
                                   .steps = "steps",
                                   .fluteLength = "flute_length"};

// The most jobs run_many runs on, as the command line's --jobs takes them.
constexpr int kMaxJobs = 1024;

// The cutter as every call takes it: its two radii or a bull-nose cutter's diameter and corner
// radius.
struct CutterRadii {
    // An empty optional means the keyword was left at None, which is different from a number that
    // happens to equal the default.
    std::optional<double> majorRadius, minorRadius, diameter, cornerRadius;

    // Lets Sweep tell a call that names no cutter from one that names the default, because in the
    // first case the request's cutter is left unset.
    bool given() const { return majorRadius || minorRadius || diameter || cornerRadius; }

    // Passes the four options on as they came, so the choice between the two ways of giving a
    // cutter and the checks belong to FromOptions, with messages that use the Python names.
    ts::Cutter Cutter() const
    {
        return ts::Cutter::FromOptions(majorRadius, minorRadius, diameter, cornerRadius, kKeywords);
    }
};

// CutterRadii's keywords, each None by default, named from kKeywords.
auto CutterArgs()
{
    // py::arg takes a null-terminated C string, which data() gives here because the names are
    // string literals. The order must be that of the R, r, D and corner parameters in the bound
    // functions, since pybind11 pairs names with parameters by position.
    return std::make_tuple(py::arg(kKeywords.majorRadius.data()) = py::none(),
                           py::arg(kKeywords.minorRadius.data()) = py::none(),
                           py::arg(kKeywords.diameter.data()) = py::none(),
                           py::arg(kKeywords.cornerRadius.data()) = py::none());
}

// m.def(name, f, leading..., <the cutter's keywords>, trailing...).
template <class F, class... Leading, class... Trailing>
void DefWithCutter(py::module_& m, const char* name, F&& f, std::tuple<Leading...> leading,
                   Trailing&&... trailing)
{
    // The leading and cutter arguments are joined in one tuple and unpacked into m.def, with the
    // trailing ones after them. A bound function must therefore take its own leading parameters
    // first, then the four cutter options, then the rest. Markers such as py::kw_only() travel in
    // the leading tuple without matching a parameter.
    std::apply(
        [&](auto&&... args) {
            m.def(name, std::forward<F>(f), std::forward<decltype(args)>(args)...,
                  std::forward<Trailing>(trailing)...);
        },
        std::tuple_cat(std::move(leading), CutterArgs()));
}

// vector is still a Python object, so Feed() has to run while the GIL is held; the functions below
// convert both members to library types before they release it.
struct CutterKeywords {
    CutterRadii radii;
    py::object vector;

    ts::Cutter Cutter() const { return radii.Cutter(); }

    ts::Feed Feed() const
    {
        // An explicit None gives the library's own default feed, the same values that DefGeometric
        // shows as the keyword's default.
        if (vector.is_none()) return {};
        // A string is a sequence in Python too, so without the second test \"123\" would go on to
        // be read as three elements.
        if (!py::isinstance<py::sequence>(vector) || py::isinstance<py::str>(vector))
            throw py::type_error("vector takes three numbers (X, Y, Z)");
        const auto v = vector.cast<py::sequence>();
        // The wrong number of elements is a library error, which the module's translator turns
        // into a Python exception; the value is quoted as Python prints it.
        if (v.size() != 3)
            throw ts::Error("vector takes X,Y,Z, not '" + std::string(py::str(vector)) + "'");
        double xyz[3];
        for (std::size_t i = 0; i < 3; ++i) {
            // Only a failed conversion to double becomes the TypeError. An error from
            // CheckedNumber, which names the vector keyword, passes through unchanged.
            try {
                xyz[i] = ts::CheckedNumber(kKeywords.vector, v[i].cast<double>());
            } catch (const py::cast_error&) {
                throw py::type_error("vector takes three numbers (X, Y, Z)");
            }
        }
        return {xyz[0], xyz[1], xyz[2]};
    }
};

// A docstring broken into lines that help() shows whole; paragraphs stay apart.
std::string Wrapped(std::string_view text)
{
    // The longest line in characters. Only a single word longer than this can exceed it, because a
    // word is put whole on an empty line.
    constexpr std::size_t kWidth = 76;
    std::string out;
    std::size_t column = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '\n') {
            out += '\n';
            column = 0;
            ++i;
            continue;
        }
        const std::size_t end = std::min(text.find_first_of(" \n", i), text.size());
        const std::string_view word = text.substr(i, end - i);
        // The 1 is the space before the word: at column 70 a word of 5 letters ends at 76 and
        // stays, while one of 6 would end at 77 and starts a new line.
        if (column > 0 && column + 1 + word.size() > kWidth) {
            out += '\n';
            column = 0;
        } else if (column > 0) {
            // The space is written only when a word follows on the same line, so a wrapped line
            // does not end in one.
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        // One space after the word is consumed, but a newline is left for the next turn, which
        // copies it and resets the column. That is how the blank line between paragraphs survives.
        i = end < text.size() && text[end] == ' ' ? end + 1 : end;
    }
    return out;
}

// to_chars without a format writes the shortest text that reads back as the same double and
// ignores the locale: 4.0 becomes 4 and 0.1 stays 0.1. A double needs at most 24 characters this
// way, so the buffer is large enough and the error code need not be looked at.
std::string Shortest(double v)
{
    char text[32];
    return {text, std::to_chars(text, text + sizeof text, v).ptr};
}

// Built when the module loads, with the radii read from a default ts::Cutter, so the documented
// defaults follow the library's. The leading blank line makes it a paragraph of its own after each
// function's text.
const std::string kCutterDoc = "\n\nThe cutter: major_radius and minor_radius (default " +
                               Shortest(ts::Cutter{}.majorRadius) + " and " +
                               Shortest(ts::Cutter{}.minorRadius) +
                               ") or, for a bull-nose cutter, diameter and corner_radius (R = "
                               "D/2 - r), never both; a diameter and corner radius no tool has "
                               "(D or r not above 0, r above D/2) raise ValueError, the two "
                               "radii take any numbers. vector: the feed direction V = (X, Y, "
                               "Z), not (0, 0, 0).";

// Binds f(keywords, args...) as name(args..., *, major_radius, minor_radius, diameter,
// corner_radius, vector): the cutter keywords after f's own arguments, all keyword-only.
template <class Result, class... Args, class... Extra>
void DefGeometric(py::module_& m, const char* name, Result (*f)(const CutterKeywords&, Args...),
                  const char* doc, Extra&&... extra)
{
    // pybind11 copies the docstring.
    const std::string text = Wrapped(doc + kCutterDoc);
    // The lambda's parameters have to follow the order in which the names are registered: f's own,
    // the four cutter options, then vector. The kw_only marker comes after f's own arguments, so
    // those may also be given by position.
    DefWithCutter(
        m, name,
        [f](Args... args, std::optional<double> R, std::optional<double> r, std::optional<double> D,
            std::optional<double> corner, py::object v) {
            return f(CutterKeywords{{R, r, D, corner}, std::move(v)}, args...);
        },
        std::make_tuple(std::forward<Extra>(extra)..., py::kw_only()),
        py::arg(kKeywords.vector.data()) = py::make_tuple(ts::Feed{}.x, ts::Feed{}.y, ts::Feed{}.z),
        text.c_str());
}

// A scalar input has no dimensions and gives an empty shape, so results made from it are
// zero-dimensional arrays.
std::vector<py::ssize_t> Shape(const py::array& a) { return {a.shape(), a.shape() + a.ndim()}; }

// Angles handed to the library per call by the vectorised functions.
constexpr std::size_t kBlock = 1024;

// Python objects are read, checked and allocated first, and the loop then works on raw pointers
// without the GIL. The three sibling functions below follow the same order; touching a Python
// object inside the unlocked block would be an error.
py::tuple SilhouettePoints(const CutterKeywords& keywords, const Doubles& theta)
{
    const ts::Cutter cutter = keywords.Cutter();
    const ts::Feed feed = keywords.Feed();
    std::vector<py::ssize_t> shape = Shape(theta);
    // The three coordinates become a last axis: angles of shape (4, 5) give points of shape (4, 5,
    // 3), and a scalar gives (3,).
    shape.push_back(3);
    py::array_t<float> points(shape), opposite(shape);
    // Doubles forces a contiguous C-ordered array of doubles, converting if needed, so one flat
    // index walks an input of any shape or stride.
    const double* t = theta.data();
    float* p = points.mutable_data();
    float* o = opposite.mutable_data();
    const auto n = static_cast<std::size_t>(theta.size());
    {
        py::gil_scoped_release unlocked;
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const ts::SilhouettePoints none{{nan, nan, nan}, {nan, nan, nan}};
        // A block at a time, so the cutter is prepared once per block and the buffer stays small.
        std::array<std::optional<ts::SilhouettePoints>, kBlock> block;
        // 2500 angles are handed over as 1024, 1024 and 452. An empty input skips the loop and
        // returns empty arrays.
        for (std::size_t start = 0; start < n; start += kBlock) {
            const std::size_t size = std::min(kBlock, n - start);
            ts::SilhouetteAt(cutter, feed, t + start, size, block.data());
            for (std::size_t k = 0; k < size; ++k) {
                // An angle without a silhouette point gets a row of NaN instead of being left out,
                // so the rows stay aligned with theta.
                const ts::SilhouettePoints s = block[k].value_or(none);
                const std::size_t i = start + k;
                p[3 * i] = s.point.x, p[3 * i + 1] = s.point.y, p[3 * i + 2] = s.point.z;
                o[3 * i] = s.opposite.x, o[3 * i + 1] = s.opposite.y, o[3 * i + 2] = s.opposite.z;
            }
        }
    }
    return py::make_tuple(points, opposite);
}

// Works as SilhouettePoints does, with one double per angle and so the input's own shape. Only the
// first size entries of block are read after each call, because a short last block leaves older
// values behind them.
py::array_t<double> SilhouetteHeight(const CutterKeywords& keywords, const Doubles& theta)
{
    const ts::Cutter cutter = keywords.Cutter();
    const ts::Feed feed = keywords.Feed();
    py::array_t<double> heights(Shape(theta));
    const double* t = theta.data();
    double* h = heights.mutable_data();
    const auto n = static_cast<std::size_t>(theta.size());
    {
        py::gil_scoped_release unlocked;
        std::array<std::optional<double>, kBlock> block;
        for (std::size_t start = 0; start < n; start += kBlock) {
            const std::size_t size = std::min(kBlock, n - start);
            ts::SilhouetteHeight(cutter, feed, t + start, size, block.data());
            for (std::size_t k = 0; k < size; ++k) h[start + k] = block[k].value_or(kNaN);
        }
    }
    return heights;
}

py::dict Curve(const CutterKeywords& keywords, double from, double to, double step)
{
    const ts::Cutter cutter = keywords.Cutter();
    const ts::Feed feed = keywords.Feed();
    const ts::CurveRange range{from, to, step};
    // The arrays are sized for the full range before the sweep, although some sections may be left
    // out. The callback writes without a bounds check, so it depends on this count being at least
    // the number of sections delivered.
    const auto size = static_cast<py::ssize_t>(ts::SectionCount(range, kKeywords));
    py::array_t<double> theta(size), height(size);
    std::vector<py::array_t<float>> coordinates;
    std::vector<float*> columns;
    for (int c = 0; c < 6; ++c) {
        coordinates.emplace_back(size);
        // The pointer stays valid when the vector grows: growing moves the array handles, not the
        // NumPy buffers they refer to.
        columns.push_back(coordinates.back().mutable_data());
    }
    double* th = theta.mutable_data();
    double* ht = height.mutable_data();
    std::size_t rows = 0;
    ts::CurveCounts counts;
    {
        py::gil_scoped_release unlocked;
        // The callback runs without the GIL, so it writes through the raw pointers alone. rows
        // counts the sections kept and is the next free index in all eight columns.
        counts = ts::ForEachSection(cutter, feed, range, [&](const ts::CurveSection& s) {
            const float values[6] = {s.point.x,    s.point.y,    s.point.z,
                                     s.opposite.x, s.opposite.y, s.opposite.z};
            for (int c = 0; c < 6; ++c) columns[c][rows] = values[c];
            th[rows] = s.thetaDegrees;
            ht[rows] = s.height.value_or(kNaN);
            ++rows;
            return true;
        });
    }
    // Warnings are raised here because PyErr_WarnEx needs the GIL, which is back once the block
    // above has closed.
    for (const ts::LeftOut& left : counts.leftOut)
        if (PyErr_WarnEx(PyExc_RuntimeWarning, left.note.c_str(), 1) < 0)
            throw py::error_already_set();  // warnings turned into errors
    // Cuts off the unused tail: with 361 places and 2 sections left out, rows is 359 and the slice
    // is 0 to 359. A NumPy slice is a view, so nothing is copied.
    const py::slice kept(0, static_cast<py::ssize_t>(rows), 1);
    py::dict columnsByName;
    const char* names[] = {"x", "y", "z", "x_opposite", "y_opposite", "z_opposite"};
    // A Python dict keeps insertion order, so the order of these assignments is the column order
    // the caller sees: the angle, the six coordinates, the height.
    columnsByName["theta_deg"] = theta[kept];
    for (int c = 0; c < 6; ++c) columnsByName[names[c]] = coordinates[c][kept];
    columnsByName["height"] = height[kept];
    return columnsByName;
}

py::object Angles(const CutterKeywords& keywords, double height)
{
    const ts::Cutter cutter = keywords.Cutter();
    const ts::Feed feed = keywords.Feed();
    // Checked before the search so that an unusable height is reported under its keyword.
    height = ts::CheckedNumber("height", height);
    ts::Angles result;
    {
        py::gil_scoped_release unlocked;
        result = ts::EveryAngle(cutter, feed, height);
    }
    const auto n = static_cast<py::ssize_t>(result.angles.size());
    // The list of structs is split into three parallel arrays; entry i of each describes the same
    // angle.
    py::array_t<double> degrees(n), radians(n);
    py::array_t<bool> tangent(n);
    for (py::ssize_t i = 0; i < n; ++i) {
        const ts::Angle& a = result.angles[static_cast<std::size_t>(i)];
        degrees.mutable_at(i) = a.degrees;
        radians.mutable_at(i) = a.radians;
        tangent.mutable_at(i) = a.tangent;
    }
    // The result type is looked up on the module at call time, so module initialisation must have
    // set an attribute of this name, and the arguments must follow its field order.
    return py::module_::import("torus_silhouette._core")
        .attr("Angles")(degrees, radians, tangent, result.everyAngle);
}

py::array_t<double> RealRoots(const Doubles& coefficients)
{
    // A bare number converts to a zero-dimensional array, and a nested list to one of two
    // dimensions; both are refused here and not flattened.
    if (coefficients.ndim() != 1)
        throw py::value_error("the coefficients are one sequence, highest power first");
    // Refused before the vector is made from the pointer range, so the library is not called with
    // an empty list.
    if (coefficients.size() == 0) throw py::value_error("no coefficients: give at least one");
    const double* c = coefficients.data();
    const std::vector<double> roots = ts::RealRoots({c, c + coefficients.size()});
    py::array_t<double> out(static_cast<py::ssize_t>(roots.size()));
    std::copy(roots.begin(), roots.end(), out.mutable_data());
    return out;
}

// A NumPy array that owns the vector it views, without a copy.
template <class T>
py::array_t<T> OwnedArray(std::vector<T>&& values, std::vector<py::ssize_t> shape)
{
    // The vector moves to the heap so that it can outlive the call, and the capsule deletes it
    // when the last array using the memory is gone. Passing the capsule as the array's base is
    // what makes pybind11 refer to the memory; without a base it would copy the data.
    auto* held = new std::vector<T>(std::move(values));
    py::capsule owner(held, [](void* p) { delete static_cast<std::vector<T>*>(p); });
    return py::array_t<T>(shape, held->data(), owner);
}

// The moves of a path given to Python: a file read as the command line reads it, or the rows of
// an (n, 6) array.
class PathMoves {
public:
    // Runs under the GIL, and afterwards the object holds only C++ data, so its source can be read
    // with the GIL released. It either fills source_ or throws.
    PathMoves(const py::object& path, const std::optional<std::string>& input)
    {
        const auto os = py::module_::import("os");
        // The os.PathLike test also accepts pathlib paths. Anything else is taken for an array of
        // poses.
        if (py::isinstance<py::str>(path) || py::isinstance(path, os.attr("PathLike"))) {
            const auto name = os.attr("fsdecode")(path).cast<std::string>();
            // The name gives the format first and an explicit input then replaces it. input is
            // looked at only for a file name, not for an array.
            ts::PathFormat format = ts::PathFormatOf(name);
            if (input) {
                if (*input != "apt" && *input != "csv")
                    throw ts::Error("input takes apt or csv, not '" + *input + "'");
                format = *input == "csv" ? ts::PathFormat::Csv : ts::PathFormat::Apt;
            }
            // Opened in binary mode so that line endings reach the reader as they are in the file.
            file_ = std::make_unique<std::ifstream>(name, std::ios::binary);
            if (!*file_) throw py::value_error("cannot read " + name);
            source_.emplace(*file_, format);
        } else {
            // ensure gives an empty handle for something that cannot become an array of doubles
            // and clears Python's error, so such a value ends in the same ValueError as a wrong
            // shape.
            const auto poses = Doubles::ensure(path);
            if (!poses || poses.ndim() != 2 || poses.shape(1) != 6)
                throw py::value_error(
                    "path takes a file name or an (n, 6) array of x, y, z, i, j, k");
            // The rows are copied, so the source does not depend on the caller's array while other
            // Python threads may be changing it.
            source_.emplace(std::vector<double>(poses.data(), poses.data() + poses.size()));
        }
    }

    ts::PathSource& source() { return *source_; }

private:
    // Declared before source_, so it is destroyed after the source that was built on its stream.
    // It stays null when the path is an array.
    std::unique_ptr<std::ifstream> file_;
    std::optional<ts::PathSource> source_;
};

// The path is opened under the GIL and read without it. unlocked is declared last and so destroyed
// first, which means the GIL is held again when moves goes away.
std::size_t PathMoveCount(const py::object& path, std::optional<std::string> input)
{
    PathMoves moves(path, input);
    py::gil_scoped_release unlocked;
    return moves.source().countMoves();
}

// Fills and checks the request before the path is opened, so a bad option is reported without
// reading a file. The chunks are then gathered into flat vectors without the GIL, and the vectors'
// memory passes to NumPy at the end.
py::object Sweep(const py::object& path, std::optional<double> majorRadius,
                 std::optional<double> minorRadius, std::optional<double> diameter,
                 std::optional<double> cornerRadius, std::optional<double> fluteLength,
                 std::int64_t sections, std::optional<std::int64_t> steps, bool rapids,
                 std::optional<std::string> input, std::optional<int> jobs,
                 std::optional<std::pair<std::int64_t, std::int64_t>> range)
{
    ts::PathSweep request;
    // The range is half open: (10, 20) takes moves 10 to 19, and equal ends are accepted as an
    // empty part. Without a range the request keeps its own defaults.
    if (range) {
        if (range->first < 0 || range->second < range->first)
            throw py::value_error("moves takes (start, stop) with 0 <= start <= stop");
        request.firstMove = static_cast<std::size_t>(range->first);
        request.endMove = static_cast<std::size_t>(range->second);
    }
    const CutterRadii radii{majorRadius, minorRadius, diameter, cornerRadius};
    // Left unset when no cutter keyword is given, so that the request does not override a cutter
    // named by the path file.
    if (radii.given()) request.cutter = radii.Cutter();
    if (fluteLength) request.fluteLength = ts::CheckedNumber(kKeywords.fluteLength, *fluteLength);
    // The signs are tested before the casts below because a negative number would wrap: -1 would
    // become 18446744073709551615. Sections of 0 to 2 pass this test and go on to CheckPathSweep.
    if (sections < 0 || (steps && *steps < 1))
        throw ts::Error(sections < 0 ? "sections takes a whole number from 3"
                                     : "steps takes a whole number from 1");
    request.sections = static_cast<std::uint64_t>(sections);
    // 0 tells the library that steps was not given, which is why an explicit 0 is refused above.
    request.steps = steps ? static_cast<std::uint64_t>(*steps) : 0;
    request.rapids = rapids;
    ts::CheckPathSweep(request, kKeywords);

    // The poses: a file read as the command line reads it, or the rows of an array.
    PathMoves moves(path, input);
    // Five of these grow together by vertex, three doubles each for vertices and normals and one
    // entry each for tau, move and part. faces grows by triangle, three indices at a time.
    std::vector<double> vertices, normals, tau;
    std::vector<std::uint32_t> move, faces;
    std::vector<std::uint8_t> part;
    {
        py::gil_scoped_release unlocked;
        ts::SweepPath(
            moves.source(), request, jobs,
            [&](const ts::PathChunk& chunk) {
                // A chunk numbers its vertices from 0, so its triangles must be shifted by the
                // vertices gathered so far: after 100 vertices the triangle 0, 1, 2 becomes 100,
                // 101, 102. The count has to be read before the loop below adds to move.
                const std::size_t base = move.size();
                // Tested before anything is appended, because the face indices are 32-bit and a
                // larger sum would wrap round to an earlier vertex.
                if (base + chunk.vertices.size() > std::numeric_limits<std::uint32_t>::max())
                    throw ts::Error("more than 4294967295 vertices: sweep the path in parts");
                // The vectors are shared without a lock, so this relies on SweepPath delivering
                // its chunks one at a time, whatever number of jobs is asked for.
                for (const ts::PathVertex& v : chunk.vertices) {
                    vertices.insert(vertices.end(), {v.point.x, v.point.y, v.point.z});
                    normals.insert(normals.end(), {v.normal.x, v.normal.y, v.normal.z});
                    move.push_back(v.move);
                    tau.push_back(v.tau);
                    part.push_back(static_cast<std::uint8_t>(v.part));
                }
                for (const auto& t : chunk.triangles)
                    for (std::uint32_t i : t) faces.push_back(static_cast<std::uint32_t>(base + i));
            },
            kKeywords);
    }
    // What the command line reports on standard error, in its words.
    const std::string ignored = moves.source().ignoredNote();
    // Asked for after the sweep, when the source has read its records, and raised here because the
    // warning call needs the GIL.
    if (!ignored.empty() && PyErr_WarnEx(PyExc_RuntimeWarning, ignored.c_str(), 1) < 0)
        throw py::error_already_set();  // warnings turned into errors
    // Both counts are taken before the vectors are moved from, since the order in which function
    // arguments are evaluated is not fixed.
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
    // Each attribute is converted to a contiguous array of the wanted type, and the local handles
    // keep those arrays alive while the raw pointers below are in use.
    const auto vertices = Doubles::ensure(surface.attr("vertices"));
    const auto normals = Doubles::ensure(surface.attr("normals"));
    const auto move = Indices::ensure(surface.attr("move"));
    const auto tau = Doubles::ensure(surface.attr("tau"));
    const auto part = py::array_t<std::uint8_t, py::array::c_style | py::array::forcecast>::ensure(
        surface.attr("part"));
    const auto faces = Indices::ensure(surface.attr("faces"));
    // A negative n accepts any number of rows, and columns = 0 asks for a one-dimensional array.
    // An array that could not be converted is an empty handle and fails at the first test, before
    // its shape is read.
    const auto rows = [](const py::array& a, py::ssize_t n, py::ssize_t columns) {
        return a && a.ndim() == (columns ? 2 : 1) && (n < 0 || a.shape(0) == n) &&
               (!columns || a.shape(1) == columns);
    };
    // vertices is checked first because its row count is the one the other vertex arrays must
    // match. If it fails, n is a harmless 0 and the condition below stops at its first term.
    const bool shaped = rows(vertices, -1, 3);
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
    // The indices are copied as they stand, numbered from 0 within this surface, as PathChunk's
    // triangles are in Sweep.
    const std::uint32_t* f = faces.data();
    for (py::ssize_t i = 0; i < faces.shape(0); ++i)
        chunk.triangles.push_back({f[3 * i], f[3 * i + 1], f[3 * i + 2]});
    return chunk;
}

// Runs f, a failure to write raised as OSError with the command line's sentence.
template <class F>
void Writing(F&& f)
{
    try {
        std::forward<F>(f)();
    } catch (const std::runtime_error& e) {
        PyErr_SetString(PyExc_OSError, e.what());
        throw py::error_already_set();
    }
}

void WriteMesh(const py::object& path, const py::object& surfaces,
               const std::optional<std::string>& format)
{
    const auto name = py::module_::import("os").attr("fsdecode")(path).cast<std::string>();
    // A format given by name wins over the file's extension, and both lookups return an empty
    // optional when they find none.
    const std::optional<ts::MeshFormat> chosen =
        format ? ts::MeshFormatNamed(*format) : ts::MeshFormatOf(name);
    if (!chosen)
        throw ts::Error("cannot tell a format from the name '" + name +
                        "': give format ply, stl, obj or csv");
    // Held in an optional so that the file can be constructed inside Writing, which translates a
    // failure to open it like a failure to write.
    std::optional<ts::MeshFile> file;
    Writing([&] { file.emplace(name, *chosen); });
    // ChunkOf reads Python objects and so must finish before the GIL is released. A SweptSurface
    // is itself a tuple, so the test for faces below has to come before the loop, which would
    // otherwise take its six arrays for six surfaces.
    const auto write = [&](const py::handle& surface) {
        const ts::PathChunk chunk = ChunkOf(surface);
        py::gil_scoped_release unlocked;
        Writing([&] { file->write(chunk); });
    };
    // One surface, or the parts of one in order; a part that fails leaves no file.
    if (py::hasattr(surfaces, "faces"))
        write(surfaces);
    else
        for (const py::handle surface : surfaces) write(surface);
    // Reached only when each surface has been written; an exception on the way destroys file
    // without close() having been called.
    py::gil_scoped_release unlocked;
    Writing([&] { file->close(); });
}

// Text the calculator holds as Python text; a byte that is not UTF-8 reads as U+FFFD.
py::str Text(const std::string& text)
{
    PyObject* s =
        PyUnicode_DecodeUTF8(text.data(), static_cast<py::ssize_t>(text.size()), "replace");
    if (!s) throw py::error_already_set();
    // The decoder returns a new reference, which steal takes over; borrowing it would leak one
    // string on each call.
    return py::reinterpret_steal<py::str>(s);
}

const char* EventKey(ts::Event::Kind kind)
{
    using Kind = ts::Event::Kind;
    // Any kind other than Press and Message reads as a failure, so a kind added to the library
    // would appear under that key until it is named here.
    return kind == Kind::Press ? "press" : kind == Kind::Message ? "message" : "failure";
}

// Each event becomes a dict with a single key, and the list keeps their order, so a reader can
// follow which messages came after which press.
py::list Events(const std::vector<ts::Event>& events)
{
    py::list list;
    for (const ts::Event& e : events) {
        py::dict event;
        event[EventKey(e.kind)] = Text(e.text);
        list.append(event);
    }
    return list;
}

// The dict keeps the order of the vector. A name that came twice would keep its first place and
// its last text.
py::dict Fields(const std::vector<ts::FieldText>& fields)
{
    py::dict all;
    for (const ts::FieldText& f : fields) all[py::str(f.name)] = Text(f.text);
    return all;
}

// {"events": [...], "fields": {...}}, as the headless driver writes it.
py::dict Document(const ts::ScenarioResult& result)
{
    py::dict document;
    document["events"] = Events(result.events);
    document["fields"] = Fields(result.fields);
    return document;
}

// One session from the initial texts, driven a press at a time.
class Calculator {
public:
    // The comma operator runs the check before the separator is handed to calculator_, so a bad
    // one raises and no session is made.
    explicit Calculator(const std::string& separator)
        : calculator_((ts::CheckSeparator(separator, kKeywords), separator))
    {
    }

    // Taking py::str makes pybind11 refuse a number with a TypeError, so the caller has to decide
    // how a number is written.
    void set(const std::string& field, const py::str& text)
    {
        calculator_.set(field, text.cast<std::string>());
    }

    // Returns what this press gives back from the library; fields changed by it are read
    // separately through text or fields.
    py::list press(const std::string& button) { return Events(calculator_.press(button)); }

    py::str text(const std::string& field) const { return Text(calculator_.text(field)); }

    py::dict fields() const { return Fields(calculator_.fields()); }

    const std::string& decimalSeparator() const { return calculator_.decimalSeparator(); }

private:
    // The state that links the calls: set changes it and press works on it. No method here
    // releases the GIL.
    ts::Calculator calculator_;
};

// A scenario given as Python steps, read as the batch reads its lines.
ts::Scenario ReadSteps(const py::handle& steps)
{
    // The steps go through JSON text so that Python scenarios and batch lines share one reader.
    // json.dumps raises its own TypeError for a value JSON cannot hold, and that error passes
    // through as it is.
    const auto line = py::module_::import("json").attr("dumps")(steps).cast<std::string>();
    return ts::ReadScenario(line);
}

// The separator and the steps are checked first, the scenario runs without the GIL, and the result
// is turned into Python objects once the GIL is back.
py::object Run(const py::object& steps, const std::string& separator)
{
    ts::CheckSeparator(separator, kKeywords);
    const ts::Scenario scenario = ReadSteps(steps);
    ts::ScenarioResult result;
    {
        py::gil_scoped_release unlocked;
        result = ts::RunScenario(scenario, separator);
    }
    return Document(result);
}

py::list RunMany(const py::iterable& scenarios, const std::string& separator,
                 std::optional<int> jobs)
{
    ts::CheckSeparator(separator, kKeywords);
    // None skips the test and leaves the number of threads to the library.
    if (jobs && (*jobs < 1 || *jobs > kMaxJobs))
        throw ts::Error("jobs must be between 1 and " + std::to_string(kMaxJobs));
    std::vector<ts::Scenario> parsed;
    // The whole iterable is read before any scenario runs, so a bad one at the end costs no
    // computing, and a generator is consumed while the GIL is held.
    for (const py::handle steps : scenarios) {
        try {
            parsed.push_back(ReadSteps(steps));
        } catch (const ts::Error& e) {
            // The failing scenario is not yet in parsed, so its size is that scenario's 0-based
            // index: a bad third one is reported as scenarios[2]. The kind is carried over so that
            // the Python exception type stays the same.
            throw ts::Error("scenarios[" + std::to_string(parsed.size()) + "]: " + e.what(),
                            e.kind());
        }
    }
    std::vector<ts::ScenarioResult> results;
    {
        py::gil_scoped_release unlocked;
        results = ts::RunScenarios(parsed, separator, jobs);
    }
    py::list documents;
    for (const ts::ScenarioResult& r : results) documents.append(Document(r));
    return documents;
}

// The keywords of the calls that place passes of a cutter, named as Python names them.
constexpr ts::PassNames kPassKeywords{"lead",    "tilt",     "surface_radius",
                                      "pattern", "stepover", "height"};

// The pose's keywords, lead and tilt, each 0 by default.
auto PoseArgs()
{
    // The bound functions must take lead and then tilt at this place, directly before the
    // parameters that follow the pose.
    return std::make_tuple(py::arg(kPassKeywords.lead.data()) = 0.0,
                           py::arg(kPassKeywords.tilt.data()) = 0.0);
}

// Unlike CutterKeywords it holds no Python object. An unknown pattern name comes to light when
// Passes() is called, not when the struct is filled.
struct PassKeywords {
    double lead, tilt;
    std::optional<double> surfaceRadius;
    std::string pattern;
    CutterRadii radii;

    ts::Cutter Cutter() const { return radii.Cutter(); }
    ts::PassPose Pose() const { return {lead, tilt}; }
    ts::Passes Passes() const { return {ts::PassPatternNamed(pattern), surfaceRadius}; }
};

// scallop() and stepover(): one answer for each element, without the GIL; a gouge or a
// refusal stops the loop and is raised once the GIL is back.
py::object ScallopAnswers(const PassKeywords& keywords, const Doubles& given, bool byHeight)
{
    // The keywords are converted once, before the loop, so a bad cutter or pattern raises even
    // when the input array is empty.
    const ts::Cutter cutter = keywords.Cutter();
    const ts::PassPose pose = keywords.Pose();
    const ts::Passes passes = keywords.Passes();
    const auto n = static_cast<std::size_t>(given.size());
    py::array_t<double> height(Shape(given)), stepover(Shape(given)), across(Shape(given)),
        up(Shape(given));
    const double* in = given.data();
    double* h = height.mutable_data();
    double* s = stepover.mutable_data();
    double* u = across.mutable_data();
    double* v = up.mutable_data();
    // Carries the reason out of the unlocked block as plain text. Once set it ends the loop, and
    // the partly filled arrays are dropped.
    std::optional<std::string> failure;
    {
        py::gil_scoped_release unlocked;
        for (std::size_t i = 0; i < n && !failure; ++i) {
            try {
                // One loop serves both directions: in[i] is a height for StepoverForHeight and a
                // stepover for ScallopForStepover, and both give the same kind of result.
                const ts::ScallopResult r =
                    byHeight ? ts::StepoverForHeight(cutter, pose, passes, in[i], kKeywords,
                                                     kPassKeywords)
                             : ts::ScallopForStepover(cutter, pose, passes, in[i], kKeywords,
                                                      kPassKeywords);
                // A gouge has to be ruled out before scallop is dereferenced, since it is the
                // other outcome of the result.
                if (r.gouge) {
                    failure = ts::GougeText(*r.gouge);
                } else {
                    h[i] = r.scallop->height;
                    s[i] = r.scallop->stepover;
                    u[i] = r.scallop->cusp.across;
                    v[i] = r.scallop->cusp.up;
                }
            } catch (const ts::Error& e) {
                failure = e.what();
            }
        }
    }
    if (failure) throw ts::Error(*failure);
    const py::object type = py::module_::import("torus_silhouette._core").attr("Scallop");
    // For a scalar the arrays have no dimensions but hold one element, so index 0 is valid and the
    // caller gets plain floats.
    if (given.ndim() == 0) return type(h[0], s[0], u[0], v[0]);
    return type(height, stepover, across, up);
}

py::object Scallop(const PassKeywords& keywords, const Doubles& stepover)
{
    return ScallopAnswers(keywords, stepover, false);
}

py::object Stepover(const PassKeywords& keywords, const Doubles& height)
{
    return ScallopAnswers(keywords, height, true);
}

// Uses only the cutter and the pose, so the surface radius and the pattern in keywords have no
// effect here.
py::object Profile(const PassKeywords& keywords)
{
    const ts::Cutter cutter = keywords.Cutter();
    const ts::PassPose pose = keywords.Pose();
    std::vector<ts::ProfilePoint> points;
    {
        py::gil_scoped_release unlocked;
        points = ts::PassProfile(cutter, pose, 1001);
    }
    // The arrays take their length from the points returned, not from the 1001 asked for, so they
    // fit if the library adds or drops some.
    const auto n = static_cast<py::ssize_t>(points.size());
    py::array_t<double> across(n), up(n);
    for (py::ssize_t i = 0; i < n; ++i) {
        across.mutable_data()[i] = points[static_cast<std::size_t>(i)].across;
        up.mutable_data()[i] = points[static_cast<std::size_t>(i)].up;
    }
    return py::module_::import("torus_silhouette._core").attr("Profile")(across, up);
}

// Binds f(keywords, first...) as name(first..., *, lead, tilt, surface_radius, pattern,
// major_radius, minor_radius, diameter, corner_radius).
template <class... Args>
void DefPasses(py::module_& m, const char* name, py::object (*f)(const PassKeywords&, Args...),
               const std::string& doc, const char* first = nullptr)
{
    const std::string text = Wrapped(doc);
    // The parameters after f's own must keep the order of the tuples joined below: lead, tilt,
    // surface_radius, pattern, then the cutter's four. Most are doubles or optional doubles, so a
    // swap would still compile and mix up the values.
    auto call = [f](Args... args, double lead, double tilt, std::optional<double> rho,
                    std::string pattern, std::optional<double> R, std::optional<double> r,
                    std::optional<double> D, std::optional<double> corner) {
        return f(PassKeywords{lead, tilt, rho, std::move(pattern), {R, r, D, corner}}, args...);
    };
    // leading is empty or one py::arg, and kw_only follows it, so that argument alone may be given
    // by position.
    auto define = [&](auto... leading) {
        auto passes = std::make_tuple(py::arg(kPassKeywords.surfaceRadius.data()) = py::none(),
                                      py::arg(kPassKeywords.pattern.data()) = "one-way");
        DefWithCutter(m, name, call,
                      std::tuple_cat(std::make_tuple(leading..., py::kw_only()), PoseArgs(),
                                     std::move(passes)),
                      text.c_str());
    };
    // Decided at compile time from f's signature. With one argument of its own, first must be its
    // name, since the default null pointer is no name.
    if constexpr (sizeof...(Args) == 1)
        define(py::arg(first));
    else
        define();
}

}  // namespace

// Registers the error translator, the result types and then the functions. The result types have
// to be attributes of this module under exactly these names, because the functions fetch them by
// name when they return.
PYBIND11_MODULE(_core, m)
{
    m.doc() = "The compiled core of torus_silhouette; import torus_silhouette instead.";
    m.attr("__version__") = ts::LibraryVersion();

    // pybind11 offers a C++ exception to its translators in turn. This one catches ts::Error
    // alone; any other rethrown exception leaves it and goes to the next translator.
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const ts::Error& e) {
            PyErr_SetString(
                e.kind() == ts::Error::Kind::WrongType ? PyExc_TypeError : PyExc_ValueError,
                e.what());
        }
    });

    // ScallopAnswers and Profile fill these tuples by position, so the order of the field names
    // must match the order of the arguments there.
    const py::object namedtuple = py::module_::import("collections").attr("namedtuple");
    m.attr("Scallop") = namedtuple("Scallop", "height stepover cusp_across cusp_up");
    // pickle finds a class by its module and name, so the type is given the public package's name
    // in place of this extension's.
    m.attr("Scallop").attr("__module__") = "torus_silhouette";
    m.attr("Scallop").attr("__doc__") =
        "The scallop between neighbouring passes: its height above the design surface, the "
        "stepover, and the cusp across the feed and up from the first pass's contact point "
        "(float64 arrays of the input's shape, or floats for a scalar).";
    m.attr("Profile") = namedtuple("Profile", "across up");
    m.attr("Profile").attr("__module__") = "torus_silhouette";
    m.attr("Profile").attr("__doc__") =
        "The machined profile of one pass: across and up from its contact point (float64 "
        "arrays, from one end of the corner to the other).";
    // Shared by the pass functions. It begins with a blank line and so follows each function's own
    // text as a second paragraph.
    const std::string passDoc =
        "\n\nThe pass: lead and tilt in degrees, within (-90, 90), lean the tool axis toward the "
        "feed and across it; surface_radius makes the surface a cylinder along the feed (convex "
        "above 0, concave below; None: flat); pattern is 'one-way' or 'zigzag'. The cutter: "
        "major_radius (the flat end's R >= 0) and minor_radius (the corner's r > 0), default " +
        Shortest(ts::Cutter{}.majorRadius) + " and " + Shortest(ts::Cutter{}.minorRadius) +
        ", or diameter and corner_radius (R = D/2 - r). A cutter that gouges a concave surface "
        "raises ValueError naming the depth and where; so does a stepover wider than the cutter "
        "can bridge. The loop runs without the GIL.";
    DefPasses(m, "scallop", &Scallop,
              "The exact scallop between neighbouring passes `stepover` apart along the surface "
              "(mm, > 0), as `torus-silhouette scallop --stepover` gives it, vectorised over an "
              "array of stepovers: a Scallop of arrays, or of floats for a scalar." +
                  passDoc,
              "stepover");
    DefPasses(m, "stepover", &Stepover,
              "The largest stepover whose scallop does not exceed `height` (mm, >= 0), as "
              "`torus-silhouette scallop --height` gives it, with that stepover's scallop and "
              "cusp, vectorised over an array of heights: a Scallop of arrays, or of floats for a "
              "scalar. Beyond the highest scallop the cutter can leave, the widest stepover it "
              "can bridge." +
                  passDoc,
              "height");
    // Bound directly and not through DefPasses, which would add surface_radius and pattern. The
    // lambda fills those two fields with neutral values that Profile does not read.
    DefWithCutter(
        m, "profile",
        [](double lead, double tilt, std::optional<double> R, std::optional<double> r,
           std::optional<double> D, std::optional<double> corner) {
            return Profile(PassKeywords{lead, tilt, std::nullopt, "one-way", {R, r, D, corner}});
        },
        std::tuple_cat(std::make_tuple(py::kw_only()), PoseArgs()),
        Wrapped("The machined profile of one pass, as `torus-silhouette profile` writes it: a "
                "Profile of the across and up arrays from one end of the corner to the other, "
                "the contact point (0, 0) among them. lead and tilt and the cutter as for "
                "scallop." +
                passDoc)
            .c_str());

    // The order must be that of the arguments in Angles: degrees, radians, tangent, then the flag.
    m.attr("Angles") = py::module_::import("collections")
                           .attr("namedtuple")("Angles", "degrees radians tangent every_angle");
    m.attr("Angles").attr("__module__") = "torus_silhouette";
    m.attr("Angles").attr("__doc__") =
        "Every angle for a height: degrees and radians (float64 arrays, ascending), tangent (a "
        "bool array: Y only touches the height there) and every_angle (True when Y equals the "
        "height at every angle, the arrays then empty).";

    DefGeometric(
        m, "silhouette_points", &SilhouettePoints,
        "The silhouette point C - r n/|n| and its opposite C + r n/|n| at each section angle "
        "(degrees), as two float32 arrays of shape theta_deg.shape + (3,), bit for bit what "
        "`torus-silhouette curve` writes. Rows where |n| = 0 hold NaN.",
        py::arg("theta_deg"));

    DefGeometric(
        m, "silhouette_height", &SilhouetteHeight,
        "The height column of `torus-silhouette curve` at each section angle (degrees), as a "
        "float64 array of theta_deg's shape; NaN where it cannot be formed.",
        py::arg("theta_deg"));

    // The three names are written out here and again in kKeywords, which supplies the names for
    // error messages; a keyword renamed in one place has to be renamed in the other.
    DefGeometric(
        m, "curve", &Curve,
        "The whole silhouette curve as NumPy arrays keyed by the "
        "CSV's column names, in its order: theta_deg, x, y, z, x_opposite, y_opposite, "
        "z_opposite (float32) and height (float64, NaN where the CSV's cell is empty). The rows "
        "are the CSV's: sections where |n| = 0 are left out, with the command line's note, "
        "which names the first few angles, as a RuntimeWarning.",
        py::arg("from_deg") = 0.0, py::arg("to_deg") = 360.0, py::arg("step_deg") = 1.0);

    DefGeometric(m, "angles", &Angles,
                 "Every section angle in [0, 360) degrees at which the silhouette point's Y "
                 "coordinate equals `height`, for the whole vector V, ascending, each once, as "
                 "`torus-silhouette angles --format json` gives them.",
                 py::arg("height"));

    // Takes no cutter, so it is bound with plain m.def and its argument may also be given by
    // position.
    m.def(
        "real_roots", &RealRoots, py::arg("coefficients"),
        Wrapped(
            "The real roots, with their multiplicity (a double root "
            "comes twice), of the polynomial of degree up to 8 whose coefficients are given "
            "highest power first (as numpy.roots takes them), ascending, as a float64 array. Each "
            "simple root is within a few ulps of the exact root of the given doubles; a root "
            "beyond the largest double comes as an infinity of its sign. ValueError for no "
            "coefficients, all zero, a degree above 8 or a number that is not finite.")
            .c_str());

    // The field names matter twice: Sweep fills the tuple by position, while ChunkOf reads the
    // attributes by name and WriteMesh knows a single surface by its faces. Renaming a field here
    // would break write_mesh.
    m.attr("SweptSurface") =
        py::module_::import("collections")
            .attr("namedtuple")("SweptSurface", "vertices normals move tau part faces");
    m.attr("SweptSurface").attr("__module__") = "torus_silhouette";
    m.attr("SweptSurface").attr("__doc__") =
        "The surface a cutter sweeps along a path: vertices and normals (float64, (n, 3): the "
        "grazing points and the cutter's outward unit normals there), move (uint32: the 0-based "
        "index of each vertex's move in the path, rapid moves counted), tau (float64: the "
        "instant within the move, 0 to 1), part (uint8: 0 corner, 1 flat end, 2 shank) and "
        "faces (uint32, (m, 3): triangles by vertex index).";
    // After path and the cutter's four, the names follow Sweep's parameters one for one: flute
    // length, sections, steps, rapids, input, jobs, moves. Since kw_only comes after path, the
    // order matters to this binding but not to Python callers.
    DefWithCutter(
        m, "sweep", &Sweep, std::make_tuple(py::arg("path"), py::kw_only()),
        py::arg(kKeywords.fluteLength.data()) = py::none(),
        py::arg(kKeywords.sections.data()) = 360, py::arg(kKeywords.steps.data()) = py::none(),
        py::arg("rapids") = false, py::arg("input") = py::none(), py::arg("jobs") = py::none(),
        py::arg("moves") = py::none(),
        Wrapped("The surface the cutter sweeps along a five-axis path, as "
                "`torus-silhouette sweep` writes it, as a SweptSurface of NumPy arrays. path: "
                "an APT cutter-location file or a CSV of x,y,z,i,j,k rows (by name; input "
                "'apt' or 'csv' overrides the extension), or an (n, 6) array of poses x, y, z, "
                "i, j, k, each row after the first a move. The cutter: major_radius and "
                "minor_radius or diameter and corner_radius (default: the file's CUTTER, else "
                "4 and 4); flute_length: the shank's top above the tip (default twice the "
                "diameter); sections: points along each grazing curve; steps: intervals of "
                "each move (default: the tip moves at most r/4 and the axis at most 1 degree "
                "between instants); rapids: sweep the rapid moves too; jobs: threads (default "
                "every core), the result the same for any number; moves: (start, stop), only "
                "the moves numbered start to stop - 1, keeping their numbers (a part of a long "
                "path for a worker of its own). ValueError naming the line (or row) for a path "
                "that cannot be read. The records of a file that were read and ignored "
                "(FEDRAT, COOLNT, ...) come as the command line's note, 'read and ignored: "
                "FEDRAT 2, ...', in a RuntimeWarning; with moves, those read up to the move "
                "after the part.")
            .c_str());
    // surfaces is bound as a plain object because it may be one surface or any iterable of them.
    // With a generator that sweeps part by part, each part is written before the next is asked
    // for.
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
    // Its result gives the bounds for sweep's moves: a path of 10 moves can be split into (0, 5)
    // and (5, 10), which share no move since the stop is excluded.
    m.def("path_moves", &PathMoveCount, py::arg("path"), py::kw_only(),
          py::arg("input") = py::none(),
          Wrapped("The number of moves in a path, rapid ones included, as sweep numbers them: "
                  "the path read through once. ValueError naming the line for a statement that "
                  "cannot be read.")
              .c_str());
    py::class_<Calculator>(m, "Calculator",
                           "The window's fourteen fields and five buttons without a window: one "
                           "session from the initial texts.")
        .def(py::init<const std::string&>(), py::arg("decimal_separator") = ".",
             "Numbers are written with the given "
             "separator and read with it or '.'.")
        .def("set", &Calculator::set, py::arg("field"), py::arg("text"),
             "Types `text` into the field named `field` (TextGrandRayon, "
             "TextRayon, P1(1) to P1(3), TextAngle, PInter(1) to PInter(6), PInter(11), "
             "Text_Angle).")
        .def("press", &Calculator::press, py::arg("button"),
             "Presses a button by name (Command1, Command2, Resolution, "
             "Command3, Command4) or caption, and returns that press's events: "
             "{'press': NAME} first, then {'message': TEXT} and {'failure': TEXT} as they "
             "came.")
        .def("text", &Calculator::text, py::arg("field"), "A field's text.")
        .def_property_readonly("fields", &Calculator::fields,
                               "All fourteen fields, name to text, in the table's order.")
        .def_property_readonly("decimal_separator", &Calculator::decimalSeparator)
        .def("__repr__", [](const Calculator& c) {
            // Reads as the constructor call that makes a new session with this separator; texts
            // typed since then are not shown.
            return "Calculator(decimal_separator='" + c.decimalSeparator() + "')";
        });

    // Each call starts a fresh scenario, so nothing carries over between calls as it does between
    // presses of one Calculator.
    m.def("run", &Run, py::arg("steps"), py::arg("decimal_separator") = ".",
          Wrapped("One scenario in the batch line's form, "
                  "[{'set': {FIELD: TEXT, ...}}, {'press': BUTTON}, ...], from the initial texts; "
                  "returns the headless driver's document, {'events': [...], 'fields': {...}}.")
              .c_str());

    // jobs is the only argument checked in RunMany itself, against kMaxJobs; each scenario goes
    // through the same reader as in run.
    m.def(
        "run_many", &RunMany, py::arg("scenarios"), py::arg("decimal_separator") = ".",
        py::arg("jobs") = py::none(),
        Wrapped(
            "Many scenarios "
            "through the batch engine on `jobs` threads (default: every core), their documents in "
            "the order given, as `torus-silhouette --headless --batch` writes them. A scenario "
            "that "
            "cannot be run raises before any runs.")
            .c_str());
}
