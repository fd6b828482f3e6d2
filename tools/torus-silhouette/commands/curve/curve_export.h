#pragma once

#include <dxflib/dl_writer_ascii.h>

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>

#include "io/curve_csv.h"
#include "math/silhouette/silhouette_curve.h"

namespace curve {

using Progress = std::function<void(std::size_t)>;

// The progress of pass `pass` (from 0) of several over the request's sections, counted on from
// the passes before it.
Progress PassProgress(const Progress& progress, const sections::CurveRequest& request,
                      std::size_t pass);

// Each writes the curve of `request` to `out` section by section as it computes it, so memory
// does not grow with the number of sections, and returns what was left out. Numbers are
// written as the CSV writes them (io/curve_csv.h). A write that fails stops
// the computation; the caller sees it on `out`.
sections::CurveCounts WriteCurveJson(const sections::CurveRequest& request, std::ostream& out,
                                     const Progress& progress = {});
// Both branches as 3D polylines, one pass over the sections for each; progress counts both.
sections::CurveCounts WriteCurveDxf(const sections::CurveRequest& request, std::ostream& out,
                                    const Progress& progress = {});

// dxflib's ASCII writer, the same bytes into any stream: the library's own flushes its file
// after every number, one system call each.
class StreamDxfWriter : public DL_WriterA {
public:
    StreamDxfWriter(std::ostream& out, DL_Codes::version version);
    ~StreamDxfWriter() override;  // writes what is still buffered
    StreamDxfWriter(const StreamDxfWriter&) = delete;
    StreamDxfWriter& operator=(const StreamDxfWriter&) = delete;

    void dxfReal(int gc, double value) const override;
    void dxfInt(int gc, int value) const override;
    void dxfHex(int gc, int value) const override;
    void dxfString(int gc, const char* value) const override;
    void dxfString(int gc, const std::string& value) const override;

    // Writes the buffer to the stream; false once the stream has failed.
    bool flush() const;

private:
    void code(int gc) const;  // the group code right-aligned in three columns, on its own line
    void line(const char* text, std::size_t size) const;

    std::ostream& out_;
    mutable std::string buffer_;  // the library's writer is const throughout
};

}  // namespace curve
