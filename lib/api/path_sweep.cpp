// The sweep of a whole tool path behind the public interface, on the command line's engine.
#include <torus_silhouette/sweep.hpp>

#include <optional>

#include "api/guarded.h"
#include "calculator/ordered_chunks.h"
#include "toolpath/path_sweep.h"
#include "toolpath/tool_path.h"

namespace torus_silhouette {

using detail::Guarded;

namespace {

// A path's statements are refused with "line N: ..." as the command line refuses them.
template <class F>
auto PathGuarded(F&& f) -> decltype(f())
{
    // The path's error is turned into an Error inside the guarded call, and Guarded then passes
    // that on with its sentence unchanged.
    return Guarded([&] {
        try {
            return f();
        } catch (const calculator::PathError& e) {
            throw Error(e.what());
        }
    });
}

}  // namespace

// Holds one of two kinds of source: a reader over a stream, or rows converted beforehand, with
// next marking the first row not yet handed out. The reader is used whenever there is one.
struct PathSource::Moves {
    std::optional<calculator::PathReader> reader;
    std::vector<calculator::PathMove> rows;
    std::size_t next = 0;

    // The function returned points back at this object, so it must not outlive it. PathSource
    // keeps Moves on the heap, so moving the PathSource does not disturb it.
    calculator::MoveSource source()
    {
        return [this](calculator::PathMove& m) {
            if (reader) return reader->next(m);
            // False means the end of the path. The position is never set back, so the rows can be
            // gone through once.
            if (next == rows.size()) return false;
            m = rows[next++];
            return true;
        };
    }
};

PathFormat PathFormatOf(std::string_view fileName)
{
    return calculator::PathFormatOf(fileName) == calculator::PathFormat::Csv ? PathFormat::Csv
                                                                             : PathFormat::Apt;
}

PathSource::PathSource(std::istream& in, PathFormat format) : moves_(std::make_unique<Moves>())
{
    moves_->reader.emplace(
        in, format == PathFormat::Csv ? calculator::PathFormat::Csv : calculator::PathFormat::Apt);
}

PathSource::PathSource(const std::vector<double>& rows) : moves_(std::make_unique<Moves>())
{
    // The vector is flat with six numbers to a row, so 18 numbers make 3 rows. They are converted
    // at once, which means bad rows are refused at construction and not during the sweep.
    moves_->rows =
        PathGuarded([&] { return calculator::MovesOfRows(rows.data(), rows.size() / 6); });
}

PathSource::~PathSource() = default;
PathSource::PathSource(PathSource&&) noexcept = default;
PathSource& PathSource::operator=(PathSource&&) noexcept = default;

// Counting uses the moves up: a sweep from the same source afterwards starts where the count
// ended, at the end of the path. Count on a separate source if the path is also to be swept.
std::size_t PathSource::countMoves()
{
    return PathGuarded([&] {
        const calculator::MoveSource moves = moves_->source();
        calculator::PathMove move;
        std::size_t count = 0;
        while (moves(move)) ++count;
        return count;
    });
}

// A source made from rows has no reader and gives an empty string.
std::string PathSource::ignoredNote() const
{
    return moves_->reader ? moves_->reader->note() : std::string();
}

namespace {

// Builds the engine's request and refuses bad settings under the caller's names. The cutter and
// flute length go in first because the check reads them from the request.
calculator::PathSweepRequest Request(const PathSweep& sweep, const InputNames& names)
{
    calculator::PathSweepRequest request;
    if (sweep.cutter)
        request.cutter = calculator::PathSweepRequest::Radii{sweep.cutter->majorRadius,
                                                             sweep.cutter->minorRadius};
    request.fluteLength = sweep.fluteLength;
    calculator::CheckSweepRequest(request, sweep.sections, sweep.steps,
                                  {names.sections, names.steps, names.fluteLength});
    // The count is narrowed only after it has been checked in its own type. Cast first, -1 would
    // turn into 4294967295 and no longer look negative.
    request.sections = static_cast<std::uint32_t>(sweep.sections);
    request.steps = sweep.steps;
    request.rapids = sweep.rapids;
    request.firstMove = sweep.firstMove;
    request.endMove = sweep.endMove;
    return request;
}

// Copies an engine chunk into the public form, so the visitor gets an object of its own. Vertices
// are rebuilt one by one because the types differ; the triangle lists share a type and are copied
// whole.
PathChunk Of(const calculator::MeshChunk& chunk)
{
    PathChunk out;
    out.vertices.reserve(chunk.vertices.size());
    for (const calculator::MeshVertex& v : chunk.vertices)
        out.vertices.push_back({{v.point.x, v.point.y, v.point.z},
                                {v.normal.x, v.normal.y, v.normal.z},
                                v.move,
                                v.tau,
                                static_cast<Part>(v.part)});
    out.triangles = chunk.triangles;
    out.movesDone = chunk.movesDone;
    return out;
}

}  // namespace

// The one friend of PathSource: hands the engine its moves.
struct PathSweeper {
    static calculator::MoveSource Moves(PathSource& source) { return source.moves_->source(); }
};

void CheckPathSweep(const PathSweep& sweep, const InputNames& names)
{
    // Runs the same translation as SweepPath for its checks alone and drops the request, so
    // settings can be tested before there is a path.
    Guarded([&] { Request(sweep, names); });
}

// Checks the settings and thread count first, then lets the engine draw moves from the source and
// hand each finished chunk, converted, to visit. The source is used up along the way.
void SweepPath(PathSource& source, const PathSweep& sweep, std::optional<int> jobs,
               const PathVisitor& visit, const InputNames& names)
{
    // Named members, not a structured binding: clang 14 lets no lambda below capture one.
    const auto prepared = Guarded([&] {
        const calculator::PathSweepRequest r = Request(sweep, names);
        return std::pair{r, detail::Threads(jobs)};
    });
    const calculator::PathSweepRequest& request = prepared.first;
    const unsigned threads = prepared.second;
    // The request was checked above, so what the engine refuses is the path itself; the
    // visitor's own exceptions pass through as they are, whatever their type.
    try {
        // The first callback may change a chunk before it is delivered and is empty because there
        // is no file format to prepare here; the second converts the chunk and calls the visitor.
        // The call stays outside Guarded, which would otherwise turn a visitor's
        // std::invalid_argument into an Error.
        calculator::SweepPath(
            PathSweeper::Moves(source), request, threads, [](calculator::MeshChunk&) {},
            [&](const calculator::MeshChunk& chunk) { visit(Of(chunk)); });
    } catch (const calculator::PathError& e) {
        throw Error(e.what());
    }
}

}  // namespace torus_silhouette
