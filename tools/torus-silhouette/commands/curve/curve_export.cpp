#include "commands/curve/curve_export.h"

#include "cli/curve_options.h"
#include "io/curve_csv.h"

#include <dxflib/dl_dxf.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace curve {

namespace {

// A point as a JSON array: each coordinate the CSV's text, the fewest digits that read back to
// the same float (8.106339, not the 8.106339454650879 of the float widened to a double), with
// ".0" where the CSV writes a whole number, as the library writes its doubles.
std::string Point(const Vector3& p)
{
    std::string text = "[";
    for (float v : {p.X, p.Y, p.Z}) {
        if (text.size() > 1) text += ',';
        char buf[32];
        const std::string_view digits(buf, std::to_chars(buf, buf + sizeof buf, Unsigned(v)).ptr);
        text += digits;
        if (digits.find_first_of(".e") == std::string_view::npos) text += ".0";
    }
    return text + ']';
}

std::string Dumped(const nlohmann::ordered_json& value) { return value.dump(); }

// Lines are gathered in a buffer of this size and written to the stream a block at a time.
constexpr std::size_t kDxfBuffer = std::size_t{64} << 10;

}  // namespace

Progress PassProgress(const Progress& progress, const sections::CurveRequest& request,
                      std::size_t pass)
{
    return [&progress, offset = pass * sections::SectionCount(request)](std::size_t done) {
        if (progress) progress(offset + done);
    };
}

StreamDxfWriter::StreamDxfWriter(std::ostream& out, DL_Codes::version version)
    : DL_WriterA("", version), out_(out)  // "": the base opens no file
{
    buffer_.reserve(kDxfBuffer + 512);
}

StreamDxfWriter::~StreamDxfWriter() { flush(); }

bool StreamDxfWriter::flush() const
{
    out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    buffer_.clear();
    return bool(out_);
}

void StreamDxfWriter::line(const char* text, std::size_t size) const
{
    buffer_.append(text, size);
    buffer_ += '\n';
    if (buffer_.size() >= kDxfBuffer) flush();
}

void StreamDxfWriter::code(int gc) const
{
    char text[16] = {' ', ' '};
    char* const digits = text + (gc < 10 ? 2 : (gc < 100 ? 1 : 0));
    const char* end = std::to_chars(digits, text + sizeof text, gc).ptr;
    line(text, static_cast<std::size_t>(end - text));
}

void StreamDxfWriter::dxfReal(int gc, double value) const
{
    // Sixteen decimals, then the zeros at the end cut away down to one after the point: what
    // the library writes, exactly rounded as its printf does.
    char text[400];
    const char* end =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 16).ptr;
    const char* last = end;
    if (const char* dot = static_cast<const char*>(std::memchr(text, '.', end - text))) {
        last = dot + 2;
        for (const char* c = dot + 1; c < end; ++c)
            if (*c != '0') last = c + 1;
    }
    code(gc);
    line(text, static_cast<std::size_t>(std::min(last, end) - text));
}

void StreamDxfWriter::dxfInt(int gc, int value) const
{
    char text[16];
    code(gc);
    line(text, static_cast<std::size_t>(std::to_chars(text, text + sizeof text, value).ptr - text));
}

void StreamDxfWriter::dxfHex(int gc, int value) const
{
    char text[16];
    char* end = std::to_chars(text, text + sizeof text, static_cast<unsigned>(value), 16).ptr;
    for (char* c = text; c < end; ++c)
        if (*c >= 'a') *c = static_cast<char>(*c - 'a' + 'A');
    code(gc);
    line(text, static_cast<std::size_t>(end - text));
}

void StreamDxfWriter::dxfString(int gc, const char* value) const
{
    code(gc);
    line(value, std::strlen(value));
}

void StreamDxfWriter::dxfString(int gc, const std::string& value) const
{
    code(gc);
    line(value.data(), value.size());
}

sections::CurveCounts WriteCurveJson(const sections::CurveRequest& request, std::ostream& out,
                                     const Progress& progress)
{
    // The document the library would write whole, in pieces: each double by the library, the
    // points as the CSV writes them.
    const geometry::Cutter& k = request.cutter;
    out << "{\"major_radius\":" << Dumped(Unsigned(k.R))
        << ",\"minor_radius\":" << Dumped(Unsigned(k.r))
        << ",\"vector\":" << Dumped({Unsigned(k.Vx), Unsigned(k.Vy), Unsigned(k.Vz)})
        << ",\"sections\":[";
    bool first = true;
    const sections::CurveCounts counts = sections::ForEachSection(
        request,
        [&](const sections::CurveSection& s) {
            if (!first) out.put(',');
            first = false;
            out << "{\"theta_deg\":" << Dumped(Unsigned(s.thetaDegrees))
                << ",\"point\":" << Point(s.point) << ",\"opposite\":" << Point(s.opposite)
                << ",\"height\":"
                << Dumped(s.height ? nlohmann::ordered_json(Unsigned(*s.height))
                                   : nlohmann::ordered_json())
                << '}';
            return bool(out);
        },
        progress);
    nlohmann::ordered_json leftOut = nlohmann::ordered_json::object();
    for (const auto& [why, count] : counts.leftOut) leftOut[calculator::LeftOutText(why)] = count;
    out << "],\"left_out\":" << Dumped(leftOut) << "}\n";
    return counts;
}

sections::CurveCounts WriteCurveDxf(const sections::CurveRequest& request, std::ostream& out,
                                    const Progress& progress)
{
    DL_Dxf dxf;
    // Release 12: its POLYLINE entities keep a z for every vertex (later releases write 2D ones).
    // out() is the library's only way to choose the release its writes follow; given no file
    // name, it opens none and returns no writer.
    const std::unique_ptr<DL_WriterA> none(dxf.out("", DL_Codes::AC1009));
    StreamDxfWriter dw(out, dxf.getVersion());
    const DL_Attributes silhouette("silhouette", 3, 0, "CONTINUOUS", 1.0);  // 3: green
    const DL_Attributes opposite("opposite", 1, 0, "CONTINUOUS", 1.0);      // 1: red

    // A plain Release 12 drawing: header, the tables that release knows, an empty block
    // section, the entities. No OBJECTS section and no BLOCK_RECORD table: they came with later
    // releases, and readers strict about the declared release refuse them.
    dxf.writeHeader(dw);
    dw.sectionEnd();
    dw.sectionTables();
    dxf.writeVPort(dw);
    dw.tableLinetypes(3);
    dxf.writeLinetype(dw, DL_LinetypeData("BYBLOCK", "BYBLOCK", 0, 0, 0.0));
    dxf.writeLinetype(dw, DL_LinetypeData("BYLAYER", "BYLAYER", 0, 0, 0.0));
    dxf.writeLinetype(dw, DL_LinetypeData("CONTINUOUS", "Continuous", 0, 0, 0.0));
    dw.tableEnd();
    dw.tableLayers(3);
    dxf.writeLayer(dw, DL_LayerData("0", 0), DL_Attributes("", 7, 0, "CONTINUOUS", 1.0));
    dxf.writeLayer(dw, DL_LayerData("silhouette", 0), silhouette);
    dxf.writeLayer(dw, DL_LayerData("opposite", 0), opposite);
    dw.tableEnd();
    dw.tableStyle(1);
    dxf.writeStyle(dw, DL_StyleData("standard", 0, 2.5, 1.0, 0.0, 0, 2.5, "txt", ""));
    dw.tableEnd();
    dxf.writeView(dw);
    dxf.writeUcs(dw);
    dw.tableAppid(1);
    dxf.writeAppid(dw, "ACAD");
    dw.tableEnd();
    dxf.writeDimStyle(dw, 1, 1, 1, 1, 1);
    dw.sectionEnd();
    dw.sectionBlocks();
    dw.sectionEnd();

    dw.sectionEntities();
    // A range of a whole turn or more closes each branch on itself; the sections from one turn
    // on are those of the first again and are not written twice (within a millionth of a step,
    // what the angles' rounding can move them by).
    const bool closed = request.to - request.from >= 360;
    const double turnSteps = 360 / request.step - 1e-6;
    const auto beyondTurn = [&](double theta) {
        return closed && (theta - request.from) / request.step > turnSteps;
    };
    sections::CurveCounts counts;
    std::size_t pass = 0;
    for (const auto& branch : {std::pair{&silhouette, &sections::CurveSection::point},
                               std::pair{&opposite, &sections::CurveSection::opposite}}) {
        const DL_Attributes* attributes = branch.first;
        const auto pick = branch.second;
        // 8: a 3D polyline; 1: closed.
        dxf.writePolyline(dw, DL_PolylineData(0, 0, 0, closed ? 9 : 8), *attributes);
        counts = sections::ForEachSection(
            request,
            [&](const sections::CurveSection& s) {
                if (beyondTurn(s.thetaDegrees)) return true;
                // Written by hand: a 3D polyline's vertices carry the flag 32, which the
                // library's own vertex writer leaves out.
                const Vector3& p = s.*pick;
                dw.entity("VERTEX");
                dw.dxfString(8, attributes->getLayer());
                dw.dxfReal(10, Unsigned(p.X));
                dw.dxfReal(20, Unsigned(p.Y));
                dw.dxfReal(30, Unsigned(p.Z));
                dw.dxfInt(70, 32);
                return bool(out);  // a failed write shows here within one buffer
            },
            PassProgress(progress, request, pass));
        dxf.writePolylineEnd(dw);
        ++pass;
    }
    dw.sectionEnd();
    dw.dxfEOF();
    dw.flush();
    return counts;
}

}  // namespace curve
