#include "toolpath/path_sweep.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>

#include "calculator/input_error.h"
#include "calculator/ordered_chunks.h"
#include "cli/option_reader.h"
#include "math/geometry/cutter.h"

namespace calculator {

namespace {

// About this many vertices a chunk, reckoned as four curves of `sections` points an instant:
// enough work to keep a job busy for a millisecond or two, few enough that the chunks in flight,
// two a job, stay a megabyte or so each. A long move is cut into pieces of at least
// kPieceSteps steps: each piece computes its first instant again, the last of the one before.
constexpr std::uint64_t kChunkVertices = std::uint64_t{1} << 11;
constexpr std::uint64_t kPieceSteps = 8;
constexpr std::size_t kChunksPerJob = 2;

// A move ready to be swept: its cutter and its number of instants.
struct PlannedMove {
    PathMove move;
    swept::CutterSolid cutter;
    std::uint64_t steps;
};

swept::Pose ToPose(const PathPose& p)
{
    return {{p.tip[0], p.tip[1], p.tip[2]}, {p.axis[0], p.axis[1], p.axis[2]}};
}

// The cutter and sampling of a move as the request and the file give them; PathError naming the
// line of what cannot be swept.
PlannedMove Plan(const PathMove& move, const PathSweepRequest& request)
{
    PlannedMove planned{move, MoveCutter(move, request.cutter, request.fluteLength), 0};
    try {
        // Checks the cutter and the motion as the sweep will, so that nothing fails once writing
        // has begun.
        const std::uint64_t steps =
            swept::DefaultSteps(planned.cutter, ToPose(move.from), ToPose(move.to), move.path);
        planned.steps = request.steps > 0 ? request.steps : steps;
    } catch (const swept::SweepError& e) {
        throw PathError(LineText(move.line) + e.what());
    }
    if (move.index > std::numeric_limits<std::uint32_t>::max())
        throw PathError(LineText(move.line) + "more than 4294967296 moves");
    return planned;
}

// The next move to sweep, planned; false at the end of the path.
bool NextToSweep(const MoveSource& moves, const PathSweepRequest& request, PlannedMove& planned,
                 PathSummary* summary)
{
    PathMove move;
    while (moves(move)) {
        if (move.index >= request.endMove) return false;
        if (move.index < request.firstMove) continue;
        if (summary) ++summary->moves;
        if (move.rapid && !request.rapids) continue;
        planned = Plan(move, request);
        return true;
    }
    return false;
}

// Instants first + 1 .. last (of steps) of a move, swept as a move of their own.
struct Piece {
    std::shared_ptr<const PlannedMove> move;
    std::uint64_t first, last;
};

class ChunkVisitor : public swept::SweepVisitor {
public:
    ChunkVisitor(MeshChunk& chunk, const Piece& piece) : chunk_(chunk), piece_(piece)
    {
        base_ = static_cast<std::uint32_t>(chunk.vertices.size());
        whole_ = piece.first == 0 && piece.last == piece.move->steps;
    }

    void Vertex(const swept::SweepVertex& v) override
    {
        const bool finite = std::isfinite(v.point.x) && std::isfinite(v.point.y) &&
                            std::isfinite(v.point.z) && std::isfinite(v.normal.x) &&
                            std::isfinite(v.normal.y) && std::isfinite(v.normal.z);
        if (!finite)
            throw PathError(LineText(piece_.move->move.line) +
                            "the surface of this move leaves the doubles");
        // A piece's tau runs over its own instants; the move's is the same instant.
        const double steps = static_cast<double>(piece_.move->steps);
        const double pieceSteps = static_cast<double>(piece_.last - piece_.first);
        const double tau =
            whole_ ? v.tau : (static_cast<double>(piece_.first) + v.tau * pieceSteps) / steps;
        chunk_.vertices.push_back(
            {v.point, v.normal, static_cast<std::uint32_t>(piece_.move->move.index), tau, v.part});
    }

    void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) override
    {
        chunk_.triangles.push_back({base_ + a, base_ + b, base_ + c});
    }

private:
    MeshChunk& chunk_;
    const Piece& piece_;
    std::uint32_t base_;
    bool whole_;
};

// The chunks' buffers, kept with their room for the chunks after them: a long run allocates no
// more than its first chunks did, and the jobs' heaps do not creep up over it.
class BufferPool {
public:
    std::unique_ptr<MeshChunk> take()
    {
        const std::lock_guard lock(mutex_);
        if (free_.empty()) return std::make_unique<MeshChunk>();
        std::unique_ptr<MeshChunk> buffers = std::move(free_.back());
        free_.pop_back();
        return buffers;
    }

    void give(std::unique_ptr<MeshChunk> buffers)
    {
        buffers->vertices.clear();
        buffers->triangles.clear();
        buffers->encoded.clear();
        buffers->vertexCount = buffers->movesDone = 0;
        const std::lock_guard lock(mutex_);
        free_.push_back(std::move(buffers));
    }

private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<MeshChunk>> free_;
};

struct SweepChunk : Chunk {
    explicit SweepChunk(BufferPool& pool) : pool_(pool), buffers_(pool.take()), mesh(*buffers_) {}
    ~SweepChunk() override { pool_.give(std::move(buffers_)); }

private:
    BufferPool& pool_;
    std::unique_ptr<MeshChunk> buffers_;

public:
    std::vector<Piece> pieces;
    MeshChunk& mesh;
    const PathSweepRequest* request;
    const std::function<void(MeshChunk&)>* encode;
    std::uint64_t estimate = 0;  // vertices, as the chunk was filled

    void compute() override
    {
        // Room for what is expected at once: buffers grown step by step scatter the jobs' heaps.
        mesh.vertices.reserve(static_cast<std::size_t>(estimate));
        mesh.triangles.reserve(static_cast<std::size_t>(2 * estimate));
        swept::SweepOptions options;
        options.sections = request->sections;
        for (const Piece& piece : pieces) {
            const PlannedMove& m = *piece.move;
            const swept::Pose from = ToPose(m.move.from), to = ToPose(m.move.to);
            const swept::TipPath& path = m.move.path;
            const double steps = static_cast<double>(m.steps);
            const double tauA = static_cast<double>(piece.first) / steps,
                         tauB = static_cast<double>(piece.last) / steps;
            const bool line = path.kind == swept::TipPath::Kind::Line;
            const swept::Pose a = piece.first == 0 ? from
                                  : line           ? swept::PoseAt(from, to, tauA)
                                                   : swept::PoseAt(from, to, path, tauA);
            const swept::Pose b = piece.last == m.steps ? to
                                  : line                ? swept::PoseAt(from, to, tauB)
                                                        : swept::PoseAt(from, to, path, tauB);
            options.steps = piece.last - piece.first;
            ChunkVisitor visitor(mesh, piece);
            try {
                if (line)
                    swept::SweepMove(m.cutter, a, b, options, visitor);
                else
                    swept::SweepMove(
                        m.cutter, a, b,
                        piece.first == 0 && piece.last == m.steps ? path : path.Piece(tauA, tauB),
                        options, visitor);
            } catch (const swept::SweepError& e) {
                throw PathError(LineText(m.move.line) + e.what());
            }
            if (piece.last == m.steps) ++mesh.movesDone;
        }
        mesh.vertexCount = mesh.vertices.size();
        (*encode)(mesh);
    }
};

}  // namespace

swept::CutterSolid MoveCutter(const PathMove& move,
                              const std::optional<PathSweepRequest::Radii>& cutter,
                              std::optional<double> fluteLength)
{
    double R, r;
    std::size_t cutterLine = move.line;
    if (cutter) {
        R = cutter->R;
        r = cutter->r;
    } else if (move.cutter) {
        R = move.cutter->diameter / 2 - move.cutter->cornerRadius;
        r = move.cutter->cornerRadius;
        cutterLine = move.cutter->line;
        if (!(r >= 0) || !(R >= 0) || !std::isfinite(R) || R + r == 0)
            throw PathError(LineText(cutterLine) +
                            "CUTTER: a cutter needs a diameter above 0 and a corner radius from 0 "
                            "to half the diameter");
    } else {
        R = geometry::kDefaultCutter.R;
        r = geometry::kDefaultCutter.r;
    }
    // The file's cutter brings its own cutting height, when it gives one.
    const std::optional<double> fileLength =
        !cutter && move.cutter ? move.cutter->length : std::nullopt;
    const double flute = fluteLength.value_or(fileLength.value_or(DefaultFluteLength(R, r)));
    if (!(flute >= r))
        throw PathError(LineText(cutterLine) + "the flute length (" + Shortest(flute) +
                        ") is shorter than the corner radius");
    return {R, r, flute};
}

void CheckSweepRequest(const PathSweepRequest& request, std::uint64_t sections, std::uint64_t steps,
                       const SweepNames& names)
{
    const std::string sectionsName(names.sections), stepsName(names.steps),
        fluteName(names.fluteLength);
    if (sections < 3 || sections > kMaxSections)
        throw InputError(sectionsName + " takes a whole number from 3 to " +
                         std::to_string(kMaxSections) + ", not " + std::to_string(sections));
    if (steps > swept::MaxSteps)
        throw InputError(stepsName + " takes a whole number from 1 to " +
                         std::to_string(swept::MaxSteps) + ", not " + std::to_string(steps));
    if (request.cutter && (!(request.cutter->r >= 0) || !(request.cutter->R >= 0) ||
                           request.cutter->R + request.cutter->r == 0))
        throw InputError(
            "a cutter needs R >= 0 and r >= 0, not both 0: a diameter above 0 and a "
            "corner radius from 0 to half the diameter");
    if (request.fluteLength) {
        if (!(*request.fluteLength > 0)) throw InputError(fluteName + " takes a length above 0");
        if (request.cutter && !(*request.fluteLength >= request.cutter->r))
            throw InputError(fluteName + " is shorter than the corner radius");
    }
}

PathSummary CheckPath(const MoveSource& moves, const PathSweepRequest& request)
{
    PathSummary summary;
    PlannedMove planned;
    while (NextToSweep(moves, request, planned, &summary)) {
        ++summary.swept;
        summary.instants += planned.steps + 1;
    }
    return summary;
}

MeshEstimate EstimateMesh(const PathSummary& summary, std::uint32_t sections)
{
    const double perInstant = 4.0 * sections;
    const auto intervals = static_cast<double>(summary.instants - summary.swept);
    return {static_cast<double>(summary.instants) * perInstant, intervals * 2 * perInstant};
}

void SweepPath(const MoveSource& moves, const PathSweepRequest& request, unsigned jobs,
               const std::function<void(MeshChunk&)>& encode,
               const std::function<void(const MeshChunk&)>& write)
{
    const std::uint64_t perInstant = 4 * std::max<std::uint64_t>(1, request.sections);
    // The longest piece of a move that one chunk takes.
    const std::uint64_t pieceSteps = std::max(kPieceSteps, kChunkVertices / perInstant);
    std::shared_ptr<const PlannedMove> current;  // the move being cut into pieces
    std::uint64_t next = 0;                      // its first instant not yet taken
    bool more = true;
    BufferPool pool;  // outlives every chunk
    RunInOrder(
        jobs,
        [&]() -> std::unique_ptr<Chunk> {
            auto chunk = std::make_unique<SweepChunk>(pool);
            chunk->request = &request;
            chunk->encode = &encode;
            std::uint64_t vertices = 0;
            while (vertices < kChunkVertices) {
                if (!current) {
                    PlannedMove planned;
                    if (!more || !NextToSweep(moves, request, planned, nullptr)) {
                        more = false;
                        break;
                    }
                    current = std::make_shared<const PlannedMove>(std::move(planned));
                    next = 0;
                }
                const std::uint64_t last = std::min(current->steps, next + pieceSteps);
                chunk->pieces.push_back({current, next, last});
                vertices += (last - next + 1) * perInstant;
                next = last;
                if (next == current->steps) current.reset();
            }
            if (chunk->pieces.empty()) return nullptr;
            chunk->estimate = vertices;
            return chunk;
        },
        [&](Chunk& c) { write(static_cast<SweepChunk&>(c).mesh); }, kChunksPerJob);
}

std::vector<PathMove> MovesOfRows(const double* rows, std::size_t count)
{
    std::vector<PathMove> moves;
    if (count > 1) moves.reserve(count - 1);
    PathPose last;
    for (std::size_t i = 0; i < count; ++i) {
        std::array<double, 6> v;
        std::copy(rows + 6 * i, rows + 6 * i + 6, v.begin());
        const PathPose pose = CheckedPose(v, true, {}, "row " + std::to_string(i + 1));
        if (i > 0) {
            PathMove move;
            move.index = i - 1;
            move.line = i + 1;
            move.from = last;
            move.to = pose;
            moves.push_back(move);
        }
        last = pose;
    }
    return moves;
}

}  // namespace calculator
