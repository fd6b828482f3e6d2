#pragma once

#include <dxflib/dl_writer_ascii.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>

#include "geometry/silhouette_curve.h"

namespace curve {

using Progress = std::function<void(std::size_t)>;

// Each writes the curve of `request` to `out` section by section as it computes it, so memory
// does not grow with the number of sections, and returns what was left out. Numbers are
// written with "." and as many digits as read back to the same value. A write that fails stops
// the computation; the caller sees it on `out`.
geometry::CurveCounts WriteCurveCsv(const geometry::CurveRequest& request, std::ostream& out,
                                    const Progress& progress = {});
geometry::CurveCounts WriteCurveJson(const geometry::CurveRequest& request, std::ostream& out,
                                     const Progress& progress = {});
// Both branches as 3D polylines, one pass over the sections for each; progress counts both.
geometry::CurveCounts WriteCurveDxf(const geometry::CurveRequest& request, std::ostream& out,
                                    const Progress& progress = {});

// dxflib's ASCII writer, the same bytes into any stream: the library's own flushes its file
// after every number, one system call each.
class StreamDxfWriter : public DL_WriterA {
public:
    StreamDxfWriter(std::ostream& out, DL_Codes::version version)
        : DL_WriterA("", version), out_(out)  // "": the base opens no file
    {
    }
    void dxfReal(int gc, double value) const override
    {
        // Sixteen decimals, then the zeros at the end cut away down to one after the point:
        // what the library writes, exactly rounded as its printf does.
        char text[400];
        const auto end =
            std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 16).ptr;
        *end = '\0';
        char* dot = std::strchr(text, '.');
        char* last = end;
        if (dot) {
            last = dot + 2;
            for (char* c = dot + 1; c < end; ++c)
                if (*c != '0') last = c + 1;
        }
        code(gc);
        out_.write(text, std::min(last, end) - text);
        out_.put('\n');
    }
    void dxfInt(int gc, int value) const override
    {
        code(gc);
        char text[16];
        out_.write(text, std::to_chars(text, text + sizeof text, value).ptr - text);
        out_.put('\n');
    }
    void dxfHex(int gc, int value) const override
    {
        char text[16];
        const auto end = std::to_chars(text, text + sizeof text, static_cast<unsigned>(value), 16);
        for (char* c = text; c < end.ptr; ++c)
            if (*c >= 'a') *c = static_cast<char>(*c - 'a' + 'A');
        code(gc);
        out_.write(text, end.ptr - text);
        out_.put('\n');
    }
    void dxfString(int gc, const char* value) const override
    {
        code(gc);
        out_ << value << '\n';
    }
    void dxfString(int gc, const std::string& value) const override
    {
        code(gc);
        out_ << value << '\n';
    }

private:
    // The group code right-aligned in three columns, on its own line.
    void code(int gc) const
    {
        char text[16];
        out_ << (gc < 10 ? "  " : (gc < 100 ? " " : ""));
        out_.write(text, std::to_chars(text, text + sizeof text, gc).ptr - text);
        out_.put('\n');
    }
    std::ostream& out_;
};

}  // namespace curve
