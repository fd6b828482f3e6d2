#pragma once

// Where the mesh writers' bytes go: a file by name or a stream, and the scratch files that hold
// what must wait for counts not yet known. Their failures are WriteErrors in the sweep's words.

#include <cstddef>
#include <cstdio>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "io/atomic_file.h"

namespace sweep {

// Writing failed (a full disk, a file that cannot be made: what() gives the system's reason, "No
// space left on device") or the surface does not fit the format (more vertices than 32-bit
// indices reach, a coordinate beyond single precision in STL).
class WriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A scratch file, deleted as soon as it is made: what a format that gives its counts first holds
// until the counts are known.
class Spool {
public:
    Spool();  // in the temporary directory
    ~Spool();
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;

    void write(const char* data, std::size_t size);
    void write(std::string_view bytes) { write(bytes.data(), bytes.size()); }
    // Everything written, from the start, a block at a time to `to`.
    void copyTo(const std::function<void(const char*, std::size_t)>& to);

private:
    std::FILE* file_;
    std::string folder_;  // where it was made, for the messages
};

// Where a mesh goes: a file, written whole or not at all (see AtomicFile), or a stream such as
// standard output, which only ever sees a whole file's bytes in order.
class MeshOutput {
public:
    // A file; a link, a device or a pipe by name (/dev/stdout) is written in place, in order, as
    // a stream is, and its failures show at commit() as a stream's do.
    explicit MeshOutput(const std::string& path);
    explicit MeshOutput(std::ostream& stream);  // a stream, written in order only
    MeshOutput(const MeshOutput&) = delete;
    MeshOutput& operator=(const MeshOutput&) = delete;

    bool seekable() const { return !stream_ && !file_.inPlace(); }
    void write(const char* data, std::size_t size);
    void write(std::string_view bytes) { write(bytes.data(), bytes.size()); }
    void writeAt(long long offset, std::string_view bytes);  // a file only
    void append(Spool& spool);
    void commit();  // flushes, and renames a file into place; a file not committed is removed

private:
    [[noreturn]] void failed(const std::error_code& reason) const;
    void toStream(const char* data, std::size_t size);

    std::string path_;
    calculator::AtomicFile file_;
    std::ostream* stream_ = nullptr;
    int streamError_ = 0;  // errno of the stream's first failure
};

}  // namespace sweep
