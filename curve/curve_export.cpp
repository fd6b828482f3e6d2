/*
 * Streams the curve as CSV, JSON or DXF without holding the sections in memory. Each writer puts
 * out its opening, hands geometry::ForEachSection a callback that writes one section, and then
 * closes the document. The callback returns the state of the stream, so a failed write ends the
 * computation. The counts that come back say what was left out; the JSON also writes them, after
 * the sections, because they are known only then.
 */
#include "curve/curve_export.h"

#include <dxflib/dl_dxf.h>

#include <charconv>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace curve {

namespace {

// The type of the value decides its digits: to_chars gives the shortest text that reads back to
// that type, so a float 0.1 is written "0.1", where the same value as a double would need
// "0.10000000149011612". It ignores the locale, and 32 characters hold the longest float or
// double.
template <class T>
void Put(std::ostream& out, T value)
{
    char buf[32];
    out.write(buf, std::to_chars(buf, buf + sizeof buf, value).ptr - buf);
}

// Three plain numbers in braces become a JSON array. The library stores them as doubles, so
// coordinates can show more digits here than in the CSV.
nlohmann::ordered_json Point(const Vector3& p) { return {p.X, p.Y, p.Z}; }

std::string Dumped(const nlohmann::ordered_json& value) { return value.dump(); }

}  // namespace

geometry::CurveCounts WriteCurveCsv(const geometry::CurveRequest& request, std::ostream& out,
                                    const Progress& progress)
{
    out << "theta_deg,x,y,z,x_opposite,y_opposite,z_opposite,height\n";
    return geometry::ForEachSection(
        request,
        [&](const geometry::CurveSection& s) {
            Put(out, s.thetaDegrees);
            // Coordinates stay float to get the short digits of single precision; the angle and
            // the height go through Put as they are.
            for (float v :
                 {s.point.X, s.point.Y, s.point.Z, s.opposite.X, s.opposite.Y, s.opposite.Z}) {
                out.put(',');
                Put(out, v);
            }
            out.put(',');
            if (s.height) Put(out, *s.height);  // an empty cell where it cannot be formed
            out.put('\n');
            return bool(out);
        },
        progress);
}

geometry::CurveCounts WriteCurveJson(const geometry::CurveRequest& request, std::ostream& out,
                                     const Progress& progress)
{
    // The document the library would write whole, in pieces: each value by the library.
    out << "{\"major_radius\":" << Dumped(request.R) << ",\"minor_radius\":" << Dumped(request.r)
        << ",\"vector\":" << Dumped({request.Vx, request.Vy, request.Vz}) << ",\"sections\":[";
    bool first = true;
    const geometry::CurveCounts counts = geometry::ForEachSection(
        request,
        [&](const geometry::CurveSection& s) {
            // The comma goes before each section but the first, so none trails and a curve without
            // sections still gives a valid "[]".
            if (!first) out.put(',');
            first = false;
            // A list of pairs that each start with a string becomes an object, its keys in this
            // order. A missing height is written as null, so the key is present in every section.
            out << Dumped({{"theta_deg", s.thetaDegrees},
                           {"point", Point(s.point)},
                           {"opposite", Point(s.opposite)},
                           {"height", s.height ? nlohmann::ordered_json(*s.height)
                                               : nlohmann::ordered_json()}});
            return bool(out);
        },
        progress);
    // Made an object explicitly, so that with nothing left out it is written as {} and not as
    // null.
    nlohmann::ordered_json leftOut = nlohmann::ordered_json::object();
    for (const auto& [why, count] : counts.leftOut) leftOut[why] = count;
    out << "],\"left_out\":" << Dumped(leftOut) << "}\n";
    return counts;
}

geometry::CurveCounts WriteCurveDxf(const geometry::CurveRequest& request, std::ostream& out,
                                    const Progress& progress)
{
    DL_Dxf dxf;
    // Release 12: its POLYLINE entities keep a z for every vertex (later releases write 2D ones).
    // out() is the library's only way to choose the release its writes follow; given no file
    // name, it opens none and returns no writer.
    const std::unique_ptr<DL_WriterA> none(dxf.out("", DL_Codes::AC1009));
    // Takes the release that the out() call above has just set, so this line must follow it.
    StreamDxfWriter dw(out, dxf.getVersion());
    const DL_Attributes silhouette("silhouette", 3, 0, "CONTINUOUS", 1.0);  // 3: green
    const DL_Attributes opposite("opposite", 1, 0, "CONTINUOUS", 1.0);      // 1: red

    // The minimal drawing readers expect: header, tables, the two model blocks, entities.
    dxf.writeHeader(dw);
    dw.sectionEnd();
    dw.sectionTables();
    dxf.writeVPort(dw);
    // The number is the count of entries in the table and must match the writeLinetype calls
    // below; the layer, style and application tables follow the same rule.
    dw.tableLinetypes(3);
    dxf.writeLinetype(dw, DL_LinetypeData("BYBLOCK", "BYBLOCK", 0, 0, 0.0));
    dxf.writeLinetype(dw, DL_LinetypeData("BYLAYER", "BYLAYER", 0, 0, 0.0));
    dxf.writeLinetype(dw, DL_LinetypeData("CONTINUOUS", "Continuous", 0, 0, 0.0));
    dw.tableEnd();
    dw.tableLayers(3);
    // Layer 0 is the one every DXF drawing has. The other two carry the curve's branches, and
    // their names must be those the vertices give below.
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
    dxf.writeBlockRecord(dw);
    dw.tableEnd();
    dw.sectionEnd();
    dw.sectionBlocks();
    for (const char* block : {"*Model_Space", "*Paper_Space", "*Paper_Space0"}) {
        dxf.writeBlock(dw, DL_BlockData(block, 0, 0.0, 0.0, 0.0));
        dxf.writeEndBlock(dw, block);
    }
    dw.sectionEnd();

    dw.sectionEntities();
    geometry::CurveCounts counts;
    std::size_t pass = 0;
    const std::size_t sections = geometry::SectionCount(request);
    // One pass per polyline, because a polyline's vertices must stand together in the file while
    // each section yields a point for both. The sections are computed twice in exchange for not
    // storing them.
    for (const auto& branch : {std::pair{&silhouette, &geometry::CurveSection::point},
                               std::pair{&opposite, &geometry::CurveSection::opposite}}) {
        const DL_Attributes* attributes = branch.first;
        const auto pick = branch.second;
        dxf.writePolyline(dw, DL_PolylineData(0, 0, 0, 8), *attributes);  // 8: a 3D polyline
        // The offset is copied when the lambda is made. With 361 sections, 100 done in the second
        // pass is reported as 461, out of 722 in total.
        const Progress passProgress = [&, offset = pass * sections](std::size_t done) {
            if (progress) progress(offset + done);
        };
        // Assigned, not added up: both passes run over the same request, so a sum would count each
        // section left out twice.
        counts = geometry::ForEachSection(
            request,
            [&](const geometry::CurveSection& s) {
                // Written by hand: a 3D polyline's vertices carry the flag 32, which the
                // library's own vertex writer leaves out.
                const Vector3& p = s.*pick;
                dw.entity("VERTEX");
                // Group 8 is the layer, 10, 20 and 30 are x, y and z, and 70 holds the flags.
                dw.dxfString(8, attributes->getLayer());
                dw.dxfReal(10, p.X);
                dw.dxfReal(20, p.Y);
                dw.dxfReal(30, p.Z);
                dw.dxfInt(70, 32);
                return bool(out);
            },
            passProgress);
        // Closes the vertex list that writePolyline opened; the next polyline may start only after
        // it.
        dxf.writePolylineEnd(dw);
        ++pass;
    }
    dw.sectionEnd();
    dxf.writeObjects(dw);
    dxf.writeObjectsEnd(dw);
    dw.dxfEOF();
    return counts;
}

}  // namespace curve
