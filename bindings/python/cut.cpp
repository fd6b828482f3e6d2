// The part a tool path machines out of the stock: cut() and write_cut(), through the library's
// cut of a whole path and its CSV rows.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "keywords.h"
#include "subjects.h"

namespace bindings {

namespace {

// The cut's own keywords, named as Python names them.
constexpr ts::CutNames kCutKeywords{"grid", "stock", "tolerance", "tile"};

// A NumPy array of the given shape that owns the vector it views, without a copy.
py::array_t<double> Owned(std::vector<double>&& values, std::vector<py::ssize_t> shape)
{
    // Moving the vector to the heap gives its buffer a life of its own. The capsule becomes the
    // array's base, and its destructor deletes the vector once the last array viewing it is gone;
    // without a base pybind11 would copy the data instead. The shape's product has to equal the
    // vector's size, which is left to the caller.
    auto* held = new std::vector<double>(std::move(values));
    py::capsule owner(held, [](void* p) { delete static_cast<std::vector<double>*>(p); });
    return py::array_t<double>(shape, held->data(), owner);
}

// `name` is the key the value goes under, "depth" for a gouge and "height" for an excess, as in
// {"depth": 0.02, "x": 1.5, "y": 3.0}. A figure that is absent becomes None.
py::object Figure(const std::optional<ts::NodeFigure>& f, const char* name)
{
    if (!f) return py::none();
    py::dict d;
    d[name] = f->value;
    d["x"] = f->x;
    d["y"] = f->y;
    return d;
}

// The report as the command line's --report writes it, key for key.
py::dict Report(const ts::MachinedPart& part)
{
    py::dict r;
    r["nodes"] = part.z.size();
    r["grid"] = part.grid;
    const ts::Stock& s = part.stock;
    // PartOf reads "grid" and these six numbers back to place a tile, so the keys and the order
    // here and there must change together.
    r["stock"] = py::make_tuple(s.x0, s.y0, s.z0, s.x1, s.y1, s.z1);
    r["cut_nodes"] = part.cutNodes;
    r["max_gouge"] = Figure(part.maxGouge, "depth");
    r["max_excess"] = Figure(part.maxExcess, "height");
    r["tolerance"] = part.tolerance;
    // The share is of the nodes counted in designNodes, not of all the nodes: 90 within tolerance
    // out of 120 give 0.75. With none counted there is nothing to divide by, and the entry is
    // None.
    if (part.designNodes > 0)
        r["within_tolerance"] =
            static_cast<double>(part.withinTolerance) / static_cast<double>(part.designNodes);
    else
        r["within_tolerance"] = py::none();
    return r;
}

void Warn(const std::string& message)
{
    // Functions of the extension have no Python frame, so level 1 would be the line that calls cut
    // and level 2 is the caller of that code.
    if (PyErr_WarnEx(PyExc_RuntimeWarning, message.c_str(), 2) < 0)
        throw py::error_already_set();  // warnings turned into errors
}

std::string Text(double v)
{
    // The shortest form of a double that reads back exactly takes at most 24 characters, so 32
    // suffice. to_chars writes no terminator, hence the string is built from the two pointers.
    char text[32];
    return {text, std::to_chars(text, text + sizeof text, v).ptr};
}

// The work goes in four stages: the request is filled from the keywords under the GIL, the path is
// cut without it, the findings are raised as warnings, and the part's vectors become arrays. A
// keyword left at None leaves its field of the request unset, so the library decides. The warnings
// come before the arrays, so one turned into an error ends the call with no Cut returned.
py::object Cut(
    const py::object& path, std::optional<double> grid,
    std::optional<std::tuple<double, double, double, double, double, double>> stock,
    const std::optional<py::object>& design, double tolerance, bool rapids,
    std::optional<std::tuple<std::int64_t, std::int64_t, std::int64_t, std::int64_t>> tile,
    std::optional<int> jobs, std::optional<double> majorRadius, std::optional<double> minorRadius,
    std::optional<double> diameter, std::optional<double> cornerRadius,
    std::optional<double> fluteLength, std::optional<std::string> input)
{
    const auto os = py::module_::import("os");
    ts::PathCut request;
    const CutterRadii radii{majorRadius, minorRadius, diameter, cornerRadius};
    // One radius given is enough to build the cutter here; with none the request carries no
    // cutter, which lets the one named in the file count.
    if (radii.given()) request.cutter = radii.Cutter();
    request.fluteLength = fluteLength;
    if (grid) request.grid = ts::CheckedNumber(kCutKeywords.grid, *grid);
    if (stock) {
        const auto& [x0, y0, z0, x1, y1, z1] = *stock;
        request.stock = ts::Stock{x0, y0, z0, x1, y1, z1};
    }
    // os.fsdecode takes str, bytes or a path object alike and gives text.
    if (design) request.design = os.attr("fsdecode")(*design).cast<std::string>();
    request.tolerance = ts::CheckedNumber(kCutKeywords.tolerance, tolerance);
    request.rapids = rapids;
    if (tile) {
        const auto& [i0, i1, j0, j1] = *tile;
        // The signs are checked while the numbers are still signed: cast to size_t, -1 would
        // become a huge index.
        if (i0 < 0 || i1 < 0 || j0 < 0 || j1 < 0)
            throw py::value_error("tile takes (i0, i1, j0, j1), none below 0");
        request.tile = ts::NodeTile{static_cast<std::size_t>(i0), static_cast<std::size_t>(i1),
                                    static_cast<std::size_t>(j0), static_cast<std::size_t>(j1)};
    }
    std::optional<ts::PathFormat> format;
    if (input) {
        if (*input != "apt" && *input != "csv")
            throw ts::Error("input takes apt or csv, not '" + *input + "'");
        format = *input == "csv" ? ts::PathFormat::Csv : ts::PathFormat::Apt;
    }
    // The name is settled before the GIL is released, since fsdecode is a Python call.
    const std::string name = os.attr("fsdecode")(path).cast<std::string>();
    ts::MachinedPart part;
    {
        py::gil_scoped_release unlocked;
        part = ts::CutPath(name, request, jobs, format, kKeywords, kCutKeywords);
    }
    // What the command line says on standard error, in its words.
    if (!part.ignoredNote.empty()) Warn(part.ignoredNote);
    for (const ts::RapidContact& r : part.rapids)
        Warn("rapid move " + std::to_string(r.move) + " (line " + std::to_string(r.line) +
             ") meets the material " + Text(r.depth) + " deep at " + Text(r.x) + ", " + Text(r.y));
    // The comparison is strict, so a gouge exactly as deep as the tolerance brings no warning.
    if (part.maxGouge && part.maxGouge->value > part.tolerance)
        Warn("gouges the design " + Text(part.maxGouge->value) + " deep at " +
             Text(part.maxGouge->x) + ", " + Text(part.maxGouge->y) + ", beyond the tolerance " +
             Text(part.tolerance));

    // The tile is half open: i0 = 10 and i1 = 14 give a width of 4, and x[0] is the coordinate of
    // node 10. Heights are stored in rows along x, so node (i, j) of the tile is z[j * width + i]
    // and the arrays have the shape (height, width).
    const auto width = static_cast<py::ssize_t>(part.tile.i1 - part.tile.i0);
    const auto height = static_cast<py::ssize_t>(part.tile.j1 - part.tile.j0);
    std::vector<double> x(static_cast<std::size_t>(width)), y(static_cast<std::size_t>(height));
    for (py::ssize_t i = 0; i < width; ++i) x[i] = part.X(part.tile.i0 + i);
    for (py::ssize_t j = 0; j < height; ++j) y[j] = part.Y(part.tile.j0 + j);
    py::object designArray = py::none(), deviation = py::none();
    if (request.design) {
        // The deviation is the height less the design's, so 5.02 over a design of 5 is 0.02 of
        // material left. It has to be worked out before part.design and part.z are moved into
        // their arrays.
        std::vector<double> d(part.z.size());
        for (std::size_t n = 0; n < d.size(); ++n)
            d[n] = std::isnan(part.design[n]) ? std::numeric_limits<double>::quiet_NaN()
                                              : part.z[n] - part.design[n];
        deviation = Owned(std::move(d), {height, width});
        designArray = Owned(std::move(part.design), {height, width});
    }
    // The report counts its nodes from part.z.size(), so it is made before the call below moves z
    // away. Written as an argument of that call it could be evaluated after the move, as C++
    // leaves the order of arguments open.
    const py::dict report = Report(part);
    // The class is the named tuple BindCut stored in the module; the arguments follow its field
    // order.
    return py::module_::import("torus_silhouette._core")
        .attr("Cut")(Owned(std::move(x), {width}), Owned(std::move(y), {height}),
                     Owned(std::move(part.z), {height, width}), designArray, deviation, report);
}

// A Cut's arrays and report as the part the library writes: its tile is read back from the
// report's grid and stock and the nodes' coordinates.
ts::MachinedPart PartOf(const py::handle& cut)
{
    // ensure converts to contiguous rows of doubles, copying where it must, and gives an empty
    // handle instead of raising when it cannot. The test below therefore looks for empty handles
    // before it asks for dimensions, and for dimensions before shapes. It also refuses empty axes,
    // because the first coordinate of each is read further down.
    const auto x = Doubles::ensure(cut.attr("x")), y = Doubles::ensure(cut.attr("y"));
    const auto z = Doubles::ensure(cut.attr("z"));
    const py::object design = cut.attr("design");
    const py::dict report = cut.attr("report").cast<py::dict>();
    if (!x || !y || !z || x.ndim() != 1 || y.ndim() != 1 || z.ndim() != 2 ||
        z.shape(0) != y.shape(0) || z.shape(1) != x.shape(0) || x.shape(0) == 0 || y.shape(0) == 0)
        throw py::value_error(
            "a cut takes x of shape (nx,), y of shape (ny,) and z of shape "
            "(ny, nx), as cut gives them");
    ts::MachinedPart part;
    part.grid = report["grid"].cast<double>();
    const auto stock = report["stock"].cast<std::vector<double>>();
    // Written as a negation, the test refuses a NaN grid too, which `grid <= 0` would let through.
    if (stock.size() != 6 || !(part.grid > 0))
        throw py::value_error("a cut's report takes its grid and stock, as cut gives them");
    part.stock = {stock[0], stock[1], stock[2], stock[3], stock[4], stock[5]};
    // The tile's first index is the first node's distance from the stock's corner in grid steps:
    // x0 = -10, a grid of 0.5 and a first x of -7 give 6. Rounding absorbs the division's error,
    // and the exact comparison of coordinates below decides whether the node really lies there.
    const double i0 = std::round((x.data()[0] - part.stock.x0) / part.grid);
    const double j0 = std::round((y.data()[0] - part.stock.y0) / part.grid);
    // NaN fails these tests as well, and a negative index is stopped before the casts to size_t.
    if (!(i0 >= 0) || !(j0 >= 0)) throw py::value_error("a cut's nodes are not on its grid");
    part.tile = {static_cast<std::size_t>(i0), static_cast<std::size_t>(i0) + x.shape(0),
                 static_cast<std::size_t>(j0), static_cast<std::size_t>(j0) + y.shape(0)};
    // The report does not hold the whole grid's size, so nx and ny are just large enough to
    // contain the tile.
    part.nx = part.tile.i1;
    part.ny = part.tile.j1;
    // The coordinates the rows are written with are the grid's own: a part moved off it is not
    // one cut gave.
    for (py::ssize_t i = 0; i < x.shape(0); ++i)
        if (x.data()[i] != part.X(part.tile.i0 + i))
            throw py::value_error("a cut's nodes are not on its grid");
    for (py::ssize_t j = 0; j < y.shape(0); ++j)
        if (y.data()[j] != part.Y(part.tile.j0 + j))
            throw py::value_error("a cut's nodes are not on its grid");
    // Doubles are contiguous by rows, so a flat copy keeps the order the rows are written in.
    part.z.assign(z.data(), z.data() + z.size());
    if (!design.is_none()) {
        // Only the design is read back; the Cut's deviation array is not consulted.
        const auto d = Doubles::ensure(design);
        if (!d || d.ndim() != 2 || d.shape(0) != z.shape(0) || d.shape(1) != z.shape(1))
            throw py::value_error("a cut's design takes z's shape");
        part.design.assign(d.data(), d.data() + d.size());
    }
    return part;
}

// OSError with the sentence, as a failure to write a mesh is raised.
[[noreturn]] void WriteFailed(const std::string& message)
{
    PyErr_SetString(PyExc_OSError, message.c_str());
    throw py::error_already_set();
}

// The file being written, under a temporary name beside it: removed unless put in place.
class Temporary {
public:
    // The temporary file is in the target's own directory, "out.csv.part" for "out.csv", so the
    // rename in commit stays within one file system. temporary_ is built from name_, not from the
    // parameter, which has been moved from by then; this relies on name_ being declared first.
    explicit Temporary(std::string name) : name_(std::move(name)), temporary_(name_ + ".part")
    {
        // Binary mode keeps line ends as written on every platform. If opening fails the
        // constructor throws, and the destructor does not run for an object that was never
        // finished.
        out_.open(temporary_, std::ios::binary);
        if (!out_) WriteFailed("cannot write " + name_);
    }
    ~Temporary()
    {
        if (!done_) {
            // The file is closed first because Windows does not remove a file that is open.
            out_.close();
            std::remove(temporary_.c_str());
        }
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    std::ofstream& out() { return out_; }
    void commit()
    {
        // Closing flushes what is still buffered, so a full disk may show only now. The stream
        // also keeps any earlier failure, which makes this one test cover every write before it.
        out_.close();
        if (!out_) WriteFailed("writing " + name_ + " failed");
        if (std::rename(temporary_.c_str(), name_.c_str()) != 0)
            WriteFailed("cannot write " + name_);
        // Set only after the rename has succeeded; until then a throw leaves the destructor to
        // remove the temporary file.
        done_ = true;
    }

private:
    std::string name_, temporary_;
    std::ofstream out_;
    bool done_ = false;
};

void WriteCut(const py::object& path, const py::object& cuts)
{
    const auto name = py::module_::import("os").attr("fsdecode")(path).cast<std::string>();
    std::vector<py::object> parts;
    // A Cut is a named tuple and so iterable itself. It is recognised by its report attribute
    // first; otherwise its six fields would be taken for six parts.
    if (py::hasattr(cuts, "report"))
        parts.push_back(cuts);
    else
        for (const py::handle cut : cuts) parts.push_back(py::reinterpret_borrow<py::object>(cut));
    // A failure anywhere leaves no file.
    Temporary file(name);
    // The first part decides whether the header has the design's columns, and every later part
    // must agree with it, since one header serves all rows.
    bool first = true, design = false;
    for (const py::object& cut : parts) {
        // PartOf copies the arrays into C++ vectors under the GIL, which is what lets the rows be
        // formatted without it.
        const ts::MachinedPart part = PartOf(cut);
        if (first) {
            design = !part.design.empty();
            file.out() << ts::CutCsvHeader(design);
            first = false;
        } else if (design != !part.design.empty()) {
            throw py::value_error("the parts of one cut all have a design, or none has");
        }
        std::string rows;
        {
            py::gil_scoped_release unlocked;
            rows = ts::CutCsvRows(part);
        }
        file.out() << rows;
    }
    // An empty iterable still gives a file, with the header for no design and no rows.
    if (first) file.out() << ts::CutCsvHeader(false);
    file.commit();
}

}  // namespace

void BindCut(py::module_& m)
{
    m.attr("Cut") = py::module_::import("collections")
                        .attr("namedtuple")("Cut", "x y z design deviation report");
    // Pickle finds a class through its module's name, so Cut has to be reachable as
    // torus_silhouette.Cut.
    m.attr("Cut").attr("__module__") = "torus_silhouette";
    m.attr("Cut").attr("__doc__") =
        "The part a path machines out of the stock, over a tile of the grid: x (float64, (nx,)) "
        "and y ((ny,)) the nodes' coordinates, z ((ny, nx)) their heights, design and deviation "
        "((ny, nx), NaN where the design misses a node; None without a design), and report, a "
        "dict of the command line's --report: nodes, grid, stock, cut_nodes, max_gouge, "
        "max_excess, tolerance, within_tolerance.";
    // DefWithCutter puts the cutter's four keywords between the tuple and the trailing arguments.
    // pybind11 matches names to parameters by position, so this sequence must stay that of Cut's
    // parameters: jobs, the four radii, flute_length, input. All after grid are keyword only.
    DefWithCutter(
        m, "cut", &Cut,
        std::make_tuple(py::arg("path"), py::arg("grid") = py::none(), py::kw_only(),
                        py::arg("stock") = py::none(), py::arg("design") = py::none(),
                        py::arg("tolerance") = 0.01, py::arg("rapids") = false,
                        py::arg("tile") = py::none(), py::arg("jobs") = py::none()),
        py::arg(kKeywords.fluteLength.data()) = py::none(), py::arg("input") = py::none(),
        Wrapped("The part a five-axis path machines out of a box of stock, exactly at every node "
                "of a grid, as `torus-silhouette cut` computes it, as a Cut of NumPy arrays. "
                "path: an APT cutter-location file or a CSV of x,y,z,i,j,k rows (input 'apt' or "
                "'csv' overrides the extension). grid: the nodes' spacing (default: the stock's "
                "longer side in 1000 cells); stock: (x0, y0, z0, x1, y1, z1) (default: the "
                "cutting moves' tips grown by R + r in x and y, from the lowest tip to the "
                "highest, rapids included); design: an STL, PLY or OBJ file, against which the "
                "deviation is taken (positive: material left, negative: a gouge); tolerance: the "
                "deviation allowed, for the report; rapids: the rapid moves cut too; tile: "
                "(i0, i1, j0, j1), only the nodes i0 <= i < i1, j0 <= j < j1, with the values the "
                "whole grid gives them; jobs: threads (default every core), the result the same "
                "for any number. The cutter: major_radius and minor_radius or diameter and "
                "corner_radius (default: the file's CUTTER, else 4 and 4; a corner radius of 0 "
                "is a flat end mill); flute_length: the shank's top above the tip (default twice "
                "the diameter). ValueError with the command line's sentence for bad input, a "
                "path line or a design line or byte that cannot be read. What the command line "
                "says on standard error comes as RuntimeWarnings: the records read and ignored, "
                "each rapid move that runs into material, a gouge deeper than the tolerance.")
            .c_str());
    m.def("write_cut", &WriteCut, py::arg("path"), py::arg("cuts"),
          Wrapped("Writes a Cut, or the parts of one in order (an iterable of them, bands of whole "
                  "rows of the grid, each as cut(path, tile=...) gives it), to the file `path` as "
                  "the CSV `torus-silhouette cut` writes, byte for byte. The parts are written as "
                  "they come, so memory holds one at a time; the file is made under a temporary "
                  "name and put in place at the end. ValueError for a part that is not one, "
                  "OSError for a file that cannot be written.")
              .c_str());
}

}  // namespace bindings
