/*
 * Turns a cutter-location path into a mesh of the swept surface, reading the path twice.
 * ParseSweep settles the options and formats; the first pass then checks the path and counts its
 * moves, and from those counts the size of the output is estimated and held against the free room.
 * Only then is the output opened and the second pass run, its chunks encoded, written and counted
 * for the progress line. Errors found before the output is opened return 2, later ones 1, and the
 * commit comes last, after every chunk is written.
 */
#include "commands/sweep/sweep_cli.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>

#include "calculator/ordered_chunks.h"
#include "cli/option_reader.h"
#include "cli/progress.h"
#include "io/atomic_file.h"
#include "io/mesh_room.h"
#include "io/mesh_writers.h"
#include "toolpath/path_sweep.h"

namespace sweep {

using namespace calculator;

const std::string kSweepUsage =
    "Usage: torus-silhouette sweep FILE [options]\n"
    "\n"
    "The surface the cutter sweeps along a cutter-location path: for every move, the grazing\n"
    "curves of the corner, the flat end and the shank at each sampled instant, joined instant to\n"
    "instant into triangle strips wound outward. A straight move whose axis stays is its two\n"
    "ends. FILE is APT CL source (CUTTER, TLDATA, FROM, GOTO, GODLTA, CIRCLE, NURBS, TLAXIS,\n"
    "CYCLE, UNITS, MSYS, RAPID; records without geometry are counted and ignored) or CSV rows\n"
    "x,y,z,i,j,k.\n"
    "\n"
    "  --major-radius R --minor-radius r\n" +
    OptionUsage("--diameter D --corner-radius r",
                "the cutter (default: the file's CUTTER or TLDATA, else R 4, r 4); r = 0:") +
    OptionUsage("", "a flat end mill") +
    OptionUsage("--flute-length F", "the shank's top above the tip (default: the height the") +
    OptionUsage("", "file's cutter gives, else twice the diameter)") +
    OptionUsage("--sections N", "points along each grazing curve (default 360)") +
    OptionUsage("--steps M", "intervals of each move, M + 1 instants (default: 1 for a straight") +
    OptionUsage("", "move whose axis stays; else the tip moves at most r/4 (R/4 for a flat") +
    OptionUsage("", "end mill), its direction on an arc or a curve and the axis at most") +
    OptionUsage("", "1 degree between instants)") +
    OptionUsage("--rapids", "sweep the rapid moves too") +
    OptionUsage("--input F", "apt or csv (default: csv for a .csv file, else apt)") +
    OptionUsage("--format F", "ply, stl, obj or csv (default: from -o's extension, else ply)") +
    OutputUsage() +
    OptionUsage("--jobs N", "compute on N threads (default: every core); the output is the") +
    OptionUsage("", "same for any N") +
    "\n"
    "A path that cannot be read stops the run with 'line N: ...' and exit status 2, before\n"
    "anything is written; so does a path with no cutting move, and an output larger than the\n"
    "room free on its file system (its estimated size shows on the progress line). PLY holds\n"
    "x y z nx ny nz (double), move (uint32), tau (double) and part (uint8: 0 corner, 1 flat end,\n"
    "2 shank) for each vertex, and vertex_indices.\n"
    "\n"
    "Example:\n"
    "  torus-silhouette sweep docs/examples/five_axis.cl -o swept.ply\n";

namespace {

// The parsed command line. An empty input or output means that none was named; an empty output
// sends the mesh to standard output. ParseSweep fills both optional formats before it returns, so
// RunSweep may dereference them without a test.
struct SweepCommand {
    std::string input, output;
    std::optional<PathFormat> inputFormat;
    std::optional<MeshFormat> format;
    PathSweepRequest request;
    unsigned jobs = DefaultJobs();
};

// A whole number as written; the range is the request's to check.
std::uint64_t Count(const std::string& option, const std::string& text)
{
    std::uint64_t v = 0;
    // from_chars takes no sign or leading space for an unsigned value and stops at the first
    // character that does not fit: "-5" fails outright, and "12x" leaves `end` at the x. Both are
    // refused below.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Too many digits is still a whole number, so it becomes the largest value and is left to the
    // range check: 99999999999999999999 gives 18446744073709551615.
    if (ec == std::errc::result_out_of_range) return std::numeric_limits<std::uint64_t>::max();
    if (ec != std::errc() || end != text.data() + text.size())
        throw InputError(option + " takes a whole number, not '" + text + "'");
    return v;
}

// Returns nullopt for --help.
std::optional<SweepCommand> ParseSweep(const std::vector<std::string>& args, std::ostream& out)
{
    SweepCommand c;
    CutterOptions cutter;
    bool cutterGiven = false;
    // Both counts stay 64 bits wide until they have been checked. A `steps` of 0 stands for "not
    // given", which leaves the number of intervals to each move's default.
    std::uint64_t sections = c.request.sections, steps = 0;
    OptionReader options("sweep", kSweepUsage);
    const CutterNames& names = cutter.names();
    // The cutter without its feed: the path gives the motion.
    for (std::string_view name :
         {names.majorRadius, names.minorRadius, names.diameter, names.cornerRadius})
        options.value(name, [&, name](const std::string& text) {
            // The handlers run inside options.read() and refer to these locals, so the locals must
            // outlive that call. `name` is captured by value because it changes with each turn of
            // the loop.
            cutter.take(name, text);
            cutterGiven = true;
        });
    options.number("--flute-length", c.request.fluteLength);
    options.value("--sections", [&](const std::string& v) { sections = Count("--sections", v); });
    options.value("--steps", [&](const std::string& v) {
        steps = Count("--steps", v);
        // Refused here because a 0 passed on would be taken for the option being absent.
        if (steps == 0) throw InputError("--steps takes a whole number from 1, not 0");
    });
    options.flag("--rapids", [&] { c.request.rapids = true; });
    options.value("--input", [&](const std::string& v) {
        if (v != "apt" && v != "csv") throw InputError("--input takes apt or csv, not '" + v + "'");
        c.inputFormat = v == "csv" ? PathFormat::Csv : PathFormat::Apt;
    });
    options.value("--format", [&](const std::string& v) {
        c.format = MeshFormatByName(v);
        if (!c.format) throw InputError("unknown format '" + v + "' (ply, stl, obj or csv)");
    });
    options.value("-o", [&](const std::string& v) { c.output = v; });
    options.value("--jobs", [&](const std::string& v) { c.jobs = JobCount(v); });
    options.positional([&](const std::string& path) {
        if (!c.input.empty()) throw InputError("one path at a time, not also '" + path + "'");
        c.input = path;
    });
    if (!options.read(args, out)) return std::nullopt;
    if (c.input.empty()) throw InputError("sweep takes a path: torus-silhouette sweep FILE");
    // The request's cutter is set only if a cutter option was given; otherwise the default radii
    // in `cutter` would override the file's own CUTTER or TLDATA.
    if (cutterGiven) {
        const geometry::Cutter given = cutter.cutter();
        c.request.cutter = PathSweepRequest::Radii{given.R, given.r};
    }
    // Has to come before the cast to 32 bits: 4294967297 sections would otherwise wrap to 1 and
    // look valid.
    CheckSweepRequest(c.request, sections, steps);
    c.request.sections = static_cast<std::uint32_t>(sections);
    c.request.steps = steps;
    if (!c.inputFormat) c.inputFormat = PathFormatOf(c.input);
    // An explicit --format wins, then the extension of the -o file; with neither, as when writing
    // to standard output, the mesh is PLY.
    if (!c.format && !c.output.empty())
        c.format = FormatOfOutput(c.output, kMeshFormatNames, "ply, stl, obj or csv");
    if (!c.format) c.format = MeshFormat::Ply;
    return c;
}

}  // namespace

int RunSweep(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    std::optional<SweepCommand> command;
    try {
        command = ParseSweep(args, out);
    } catch (const InputError& e) {
        return Refuse(e, err);
    }
    if (!command) return 0;
    const SweepCommand& c = *command;

    std::error_code ec;
    // Tested before opening, since some platforms let a directory be opened as a stream and fail
    // only on reading. The error_code overload does not throw, and a missing path falls through to
    // the open below.
    if (std::filesystem::is_directory(c.input, ec)) {
        err << "torus-silhouette: " << c.input << " is a directory, not a path file\n";
        return 2;
    }
    // Binary, so that the bytes arrive untranslated and the stream can be rewound exactly.
    std::ifstream in(c.input, std::ios::binary);
    if (!in) {
        err << "torus-silhouette: cannot read " << c.input << '\n';
        return 2;
    }
    // A first pass checks the whole path, so that a statement that cannot be read stops the run
    // before anything is written; the reader streams, so the second pass costs only the reading.
    PathSummary summary;
    std::string note;
    try {
        PathReader reader(in, *c.inputFormat);
        summary = CheckPath([&](PathMove& m) { return reader.next(m); }, c.request);
        // Taken once the whole path has been read, and kept outside the try because it is printed
        // only after a successful sweep.
        note = reader.note();
    } catch (const PathError& e) {
        err << "torus-silhouette: " << e.what() << '\n';
        return 2;
    }
    // An empty mesh with status 0 would pass for a sweep of what the file was meant to hold.
    if (summary.swept == 0) {
        err << "torus-silhouette: " << c.input << " has no cutting move";
        // Moves without a swept one are all rapids: 3 of them add "(3 rapid moves; --rapids sweeps
        // them)".
        if (summary.moves > 0)
            err << " (" << summary.moves << " rapid move" << (summary.moves == 1 ? "" : "s")
                << "; --rapids sweeps them)";
        err << '\n';
        return 2;
    }
    // The first pass ran to the end of the file and may have left the stream failed, and seekg
    // does nothing on a failed stream, so the state is cleared first. A seek that fails, as on a
    // pipe, shows in the test below.
    in.clear();
    in.seekg(0);
    if (!in) {
        err << "torus-silhouette: " << c.input << " cannot be read twice (a pipe?)\n";
        return 2;
    }

    // What the output will take, told before a byte of it is written, and refused where its file
    // systems have not the room.
    const bool toFile = !c.output.empty() && !WrittenInPlace(c.output);
    const MeshBytes bytes =
        EstimatedBytes(*c.format, EstimateMesh(summary, c.request.sections), toFile);
    if (const std::optional<std::string> refusal = RoomRefusal(bytes, c.output)) {
        err << "torus-silhouette: " << *refusal << '\n';
        return 2;
    }
    // An interrupted sweep leaves no temporary beside its file.
    RemoveTemporariesOnSignals();

    try {
        // Declared before the writer, which is built on it, so that it is destroyed after the
        // writer.
        std::optional<MeshOutput> output;
        if (c.output.empty())
            output.emplace(out);
        else
            output.emplace(c.output);
        const std::unique_ptr<MeshWriter> writer = MeshWriter::Make(*c.format, *output);
        PathReader reader(in, *c.inputFormat);
        Progress progress("sweep", summary.swept, ", about " + BytesText(bytes.file));
        std::size_t done = 0;
        // The first callback may change the chunk, the second only reads it. `done` and the output
        // are shared without a lock, so the write callback must run one call at a time, and in
        // path order for the result to be the same for any number of jobs.
        SweepPath([&](PathMove& m) { return reader.next(m); }, c.request, c.jobs,
                  [&](MeshChunk& chunk) { writer->encode(chunk); },
                  [&](const MeshChunk& chunk) {
                      writer->write(chunk);
                      done += chunk.movesDone;
                      progress.update(done);
                  });
        // finish() comes before commit(), so that what the writer still has to put out is part of
        // what is committed. An exception from any step above skips both.
        writer->finish();
        output->commit();
    } catch (const PathError& e) {
        // The first pass accepted this path, so an error here means that the second reading
        // differed, for example because the file changed in between. The output is already open,
        // hence status 1.
        err << "torus-silhouette: " << e.what() << '\n';
        return 1;
    } catch (const WriteError& e) {
        err << "torus-silhouette: " << e.what() << '\n';
        return 1;
    }
    if (!note.empty()) err << "torus-silhouette: " << note << '\n';
    // With 12 moves of which 9 are swept, 3 are reported as left out; the mesh is complete without
    // them, so the status stays 0.
    const std::size_t leftOut = summary.moves - summary.swept;
    if (leftOut > 0)
        err << "torus-silhouette: left out " << leftOut << " rapid move"
            << (leftOut == 1 ? "" : "s") << " (--rapids sweeps them)\n";
    return 0;
}

}  // namespace sweep
