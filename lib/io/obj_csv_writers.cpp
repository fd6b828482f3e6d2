// OBJ and CSV: text, each number the shortest that reads back as the same double, written in the
// path's order as the chunks come.
#include "io/obj_csv_writers.h"

#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace sweep {

using calculator::MeshChunk;
using calculator::MeshVertex;

namespace {

// The shortest text that reads back as the same double.
void PutNumber(std::string& out, double v)
{
    char text[32];
    out.append(text, std::to_chars(text, text + sizeof text, v).ptr);
}

// The numbers' shortest texts with `separator` between them.
void PutNumbers(std::string& out, std::initializer_list<double> values, char separator)
{
    bool first = true;
    for (double v : values) {
        if (!first) out += separator;
        PutNumber(out, v);
        first = false;
    }
}

template <class Int>
void PutInteger(std::string& out, Int v)
{
    char text[24];
    out.append(text, std::to_chars(text, text + sizeof text, v).ptr);
}

// A format with nothing to count first: its first line, then each chunk's bytes as they come.
class InOrderWriter : public MeshWriter {
public:
    InOrderWriter(MeshOutput& output, std::string_view firstLine) : output_(output)
    {
        output_.write(firstLine);
    }

    void write(const MeshChunk& chunk) override { output_.write(chunk.encoded); }
    void finish() override {}

protected:
    MeshOutput& output_;
};

// OBJ: each chunk's vertices, then its faces by 1-based index.
class ObjWriter : public InOrderWriter {
public:
    explicit ObjWriter(MeshOutput& output) : InOrderWriter(output, "# torus-silhouette sweep\n") {}

    void encode(MeshChunk& chunk) const override
    {
        std::string& out = chunk.encoded;
        out.reserve(chunk.vertexCount * 120);  // two lines of three shortest doubles
        for (const MeshVertex& v : chunk.vertices) {
            out += "v ";
            PutNumbers(out, {v.point.x, v.point.y, v.point.z}, ' ');
            out += "\nvn ";
            PutNumbers(out, {v.normal.x, v.normal.y, v.normal.z}, ' ');
            out += '\n';
        }
    }

    void write(const MeshChunk& chunk) override
    {
        InOrderWriter::write(chunk);
        faceText_.clear();
        for (const auto& t : chunk.triangles) {
            faceText_ += 'f';
            for (std::uint32_t i : t) {
                const std::uint64_t index = vertexCount_ + i + 1;
                faceText_ += ' ';
                PutInteger(faceText_, index);
                faceText_ += "//";
                PutInteger(faceText_, index);
            }
            faceText_ += '\n';
        }
        output_.write(faceText_);
        vertexCount_ += chunk.vertexCount;
    }

private:
    std::string faceText_;
    std::uint64_t vertexCount_ = 0;
};

// CSV: the vertices only, a header line first.
class CsvWriter : public InOrderWriter {
public:
    explicit CsvWriter(MeshOutput& output) : InOrderWriter(output, "x,y,z,nx,ny,nz,move,tau,part\n")
    {
    }

    void encode(MeshChunk& chunk) const override
    {
        std::string& out = chunk.encoded;
        out.reserve(chunk.vertexCount * 140);  // seven shortest doubles and two integers
        for (const MeshVertex& v : chunk.vertices) {
            PutNumbers(out, {v.point.x, v.point.y, v.point.z, v.normal.x, v.normal.y, v.normal.z},
                       ',');
            out += ',';
            PutInteger(out, v.move);
            out += ',';
            PutNumber(out, v.tau);
            out += ',';
            PutInteger(out, static_cast<unsigned>(v.part));
            out += '\n';
        }
    }
};

}  // namespace

std::unique_ptr<MeshWriter> MakeObjWriter(MeshOutput& output)
{
    return std::make_unique<ObjWriter>(output);
}

std::unique_ptr<MeshWriter> MakeCsvWriter(MeshOutput& output)
{
    return std::make_unique<CsvWriter>(output);
}

}  // namespace sweep
