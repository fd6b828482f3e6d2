/*
 * Runs the sweep subcommand: turns its arguments into a request, checks the cutter path, then
 * computes the mesh and writes it. The path is read twice through one stream, first for the
 * summary and the ignored records and then to feed the sweep, so the input has to be seekable. One
 * callback encodes a chunk and another writes it, and the output is committed after the last. Bad
 * arguments or a path that fails the first pass give status 2, and errors caught during the sweep
 * give 1.
 */
#include "sweep/sweep_cli.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>

#include "calculator/cutter_options.h"
#include "calculator/ordered_chunks.h"
#include "calculator/path_sweep.h"
#include "calculator/progress.h"
#include "sweep/mesh_writers.h"

namespace sweep {

using namespace calculator;

// The defaults and limits quoted here are plain text, so a change to the parser or the request has
// to be repeated by hand.
const char* const kSweepUsage =
    "Usage: torus-silhouette sweep FILE [options]\n"
    "\n"
    "The surface the cutter sweeps along a cutter-location path: for every move, the grazing\n"
    "curves of the corner, the flat end and the shank at each sampled instant, joined instant to\n"
    "instant into triangle strips. FILE is APT CL source (CUTTER, FROM, GOTO, RAPID; other\n"
    "records are counted and ignored) or CSV rows x,y,z,i,j,k.\n"
    "\n"
    "  --major-radius R --minor-radius r\n"
    "  --diameter D --corner-radius r\n"
    "                           the cutter (default: the file's CUTTER, else R 4, r 4)\n"
    "  --flute-length F         the shank's top above the tip (default: twice the diameter)\n"
    "  --sections N             points along each grazing curve (default 360)\n"
    "  --steps M                instants per move, M + 1 (default: the tip moves at most r/4\n"
    "                           and the axis at most 1 degree between instants)\n"
    "  --rapids                 sweep the rapid moves too\n"
    "  --input F                apt or csv (default: csv for a .csv file, else apt)\n"
    "  --format F               ply, stl, obj or csv (default: from -o, else ply)\n"
    "  -o FILE                  write to FILE instead of standard output\n"
    "  --jobs N                 compute on N threads (default: every core); the output is the\n"
    "                           same for any N\n"
    "\n"
    "A path that cannot be read stops the run with 'line N: ...' and exit status 2, before\n"
    "anything is written.\n"
    "\n"
    "Example:\n"
    "  torus-silhouette sweep docs/examples/five_axis.cl -o swept.ply\n";

namespace {

// An empty output means standard output. Both formats stay unset until ParseSweep settles them,
// and RunSweep then dereferences them without a test.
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
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Overflow saturates instead of failing here, so the caller's range check refuses it:
    // 99999999999999999999 for --jobs becomes the 64-bit maximum and exceeds 1024.
    if (ec == std::errc::result_out_of_range) return std::numeric_limits<std::uint64_t>::max();
    // Parsing stops at the first non-digit, so the end test is what refuses 12x, where 12 alone
    // was read.
    if (ec != std::errc() || end != text.data() + text.size())
        throw ArgumentError(option + " takes a whole number, not '" + text + "'");
    return v;
}

// Returns nullopt for --help.
std::optional<SweepCommand> ParseSweep(const std::vector<std::string>& args)
{
    SweepCommand c;
    CutterOptions cutter;
    bool cutterGiven = false;
    // Both counts stay 64 bits wide until they are checked. A steps of 0 means the option was not
    // given.
    std::uint64_t sections = c.request.sections, steps = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") return std::nullopt;
        if (a == "--rapids") {
            c.request.rapids = true;
            continue;
        }
        // A lone dash counts as a path, and RunSweep opens it as a file of that name.
        if (a.rfind("-", 0) != 0 || a == "-") {
            if (!c.input.empty()) throw ArgumentError("one path at a time, not also '" + a + "'");
            c.input = a;
            continue;
        }
        // From here on an option needs a value, and the next argument is taken as that value even
        // if it starts with a dash.
        if (i + 1 >= args.size()) throw ArgumentError("unknown argument or missing value: " + a);
        const std::string& value = args[++i];
        if (cutter.take(a, value)) {
            cutterGiven = true;
        } else if (a == "--flute-length") {
            c.request.fluteLength = OptionNumber(a, value);
        } else if (a == "--sections") {
            sections = Count(a, value);
        } else if (a == "--steps") {
            steps = Count(a, value);
            // Zero already stands for an absent option, so a written 0 has to be refused here or
            // it would pass for the default.
            if (steps == 0) throw ArgumentError("--steps takes a whole number from 1, not 0");
        } else if (a == "--jobs") {
            const std::uint64_t jobs = Count(a, value);
            if (jobs < 1 || jobs > 1024)
                throw ArgumentError("--jobs takes a number of threads from 1 to 1024, not '" +
                                    value + "'");
            c.jobs = static_cast<unsigned>(jobs);
        } else if (a == "-o" || a == "--output") {
            c.output = value;
        } else if (a == "--format") {
            c.format = MeshFormatByName(value);
            if (!c.format) throw ArgumentError("unknown format '" + value + "'");
        } else if (a == "--input") {
            if (value != "apt" && value != "csv")
                throw ArgumentError("--input takes apt or csv, not '" + value + "'");
            c.inputFormat = value == "csv" ? PathFormat::Csv : PathFormat::Apt;
        } else {
            throw ArgumentError("unknown argument '" + a + "' (see sweep --help)");
        }
    }
    if (c.input.empty()) throw ArgumentError("sweep takes a path: torus-silhouette sweep FILE");
    // The radii are asked for after the loop, so cutter options may come in any order. Without
    // them the request's cutter is left as it was.
    if (cutterGiven) {
        const CutterOptions::Radii radii = cutter.radii();
        c.request.cutter = PathSweepRequest::Radii{radii.R, radii.r};
    }
    // The check must see the wide counts before the cast below: 4294967297 sections would
    // otherwise narrow to 1.
    CheckSweepRequest(c.request, sections, steps);
    c.request.sections = static_cast<std::uint32_t>(sections);
    c.request.steps = steps;
    if (!c.inputFormat) c.inputFormat = PathFormatOf(c.input);
    if (!c.format) {
        // For swept.stl the extension is .stl and stl is looked up. No extension, a bare trailing
        // dot or an unknown name falls back to PLY, whereas an unknown --format is an error.
        const std::string ext = std::filesystem::path(c.output).extension().string();
        c.format = ext.size() > 1 ? MeshFormatByName(ext.substr(1)) : std::nullopt;
        if (!c.format) c.format = MeshFormat::Ply;
    }
    return c;
}

}  // namespace

// Messages go to err and not to out, since out may be carrying the mesh.
int RunSweep(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    std::optional<SweepCommand> command;
    try {
        command = ParseSweep(args);
    } catch (const ArgumentError& e) {
        err << "torus-silhouette: " << e.what() << '\n';
        return 2;
    }
    if (!command) {
        out << kSweepUsage;
        return 0;
    }
    const SweepCommand& c = *command;

    std::ifstream in(c.input, std::ios::binary);
    if (!in) {
        err << "torus-silhouette: cannot read " << c.input << '\n';
        return 2;
    }
    // A first pass checks the whole path, so that a statement that cannot be read stops the run
    // before anything is written; the reader streams, so the second pass costs only the reading.
    PathSummary summary;
    // Copied out of the first pass because its reader ends with the block, and reported only after
    // a successful run.
    std::map<std::string, std::size_t> ignored;
    try {
        PathReader reader(in, *c.inputFormat);
        summary = CheckPath([&](PathMove& m) { return reader.next(m); }, c.request);
        ignored = reader.ignored();
    } catch (const PathError& e) {
        err << "torus-silhouette: " << e.what() << '\n';
        return 2;
    }
    // Reading to the end leaves the stream's failure bits set, and seekg would do nothing until
    // they are cleared.
    in.clear();
    in.seekg(0);
    if (!in) {
        err << "torus-silhouette: " << c.input << " cannot be read twice (a pipe?)\n";
        return 2;
    }

    try {
        // Created only once the first pass has succeeded. It is declared before the writer built
        // on it, so the writer is destroyed first.
        std::optional<MeshOutput> output;
        if (c.output.empty())
            output.emplace(out);
        else
            output.emplace(c.output);
        const std::unique_ptr<MeshWriter> writer = MeshWriter::Make(*c.format, *output);
        PathReader reader(in, *c.inputFormat);
        Progress progress("sweep", summary.swept);
        std::size_t done = 0;
        SweepPath([&](PathMove& m) { return reader.next(m); }, c.request, c.jobs,
                  [&](MeshChunk& chunk) {
                      writer->encode(chunk);
                      // Their bytes are all the writing needs.
                      std::vector<MeshVertex>().swap(chunk.vertices);
                  },
                  [&](const MeshChunk& chunk) {
                      writer->write(chunk);
                      // A plain counter without a lock, so this callback relies on being called
                      // for one chunk at a time.
                      done += chunk.movesDone;
                      progress.update(done);
                  });
        writer->finish();
        // An exception from the sweep, the writer or finish() skips this call, so only a complete
        // mesh is committed.
        output->commit();
    } catch (const PathError& e) {
        err << "torus-silhouette: " << e.what() << '\n';
        return 1;
    } catch (const WriteError& e) {
        err << "torus-silhouette: " << e.what() << '\n';
        return 1;
    }
    if (!ignored.empty())
        err << "torus-silhouette: read and ignored: " << IgnoredSummary(ignored) << '\n';
    // The subtraction is unsigned and relies on swept not exceeding moves: 120 moves with 117
    // swept reports 3 left out.
    const std::size_t leftOut = summary.moves - summary.swept;
    if (leftOut > 0)
        err << "torus-silhouette: left out " << leftOut << " rapid move"
            << (leftOut == 1 ? "" : "s") << " (--rapids sweeps them)\n";
    return 0;
}

}  // namespace sweep
