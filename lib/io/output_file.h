#pragma once

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>

#include "calculator/input_error.h"
#include "io/atomic_file.h"

// How the command-line fronts choose their output's format and write it: a table of the
// format's names, the name an output file's extension gives, and -o FILE or standard output.

namespace calculator {

// The format `name` names in a command's table of names; nullopt for none.
template <class Format, std::size_t N>
std::optional<Format> FormatNamed(std::string_view name,
                                  const std::pair<std::string_view, Format> (&names)[N])
{
    for (const auto& [n, f] : names)
        if (name == n) return f;
    return std::nullopt;
}

// --format of a command that writes text or JSON: true for "json", false for "text";
// InputError "unknown format 'NAME' (text or json)" for any other.
bool JsonFormat(const std::string& name);

// The extension of `path` as written, without its dot; empty where it has none.
std::string ExtensionOf(const std::string& path);

// The format the extension of `output` names, in either case. An extension that names none is
// not taken for the default format, lest the file hold something else than its name says:
// InputError "cannot tell a format from the name 'OUTPUT': give --format CHOICES".
template <class Format, std::size_t N>
Format FormatOfOutput(const std::string& output,
                      const std::pair<std::string_view, Format> (&names)[N],
                      std::string_view choices)
{
    std::string ext = ExtensionOf(output);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (const std::optional<Format> format = FormatNamed(ext, names)) return *format;
    throw InputError("cannot tell a format from the name '" + output + "': give --format " +
                     std::string(choices));
}

// An AtomicFile as a stream's buffer, a block at a time as a file stream's, so that a failure
// shows in the stream within one block.
class AtomicFileBuffer : public std::streambuf {
public:
    explicit AtomicFileBuffer(AtomicFile& file);

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    bool drain();

    AtomicFile& file_;
    char block_[BUFSIZ];
};

// Where a command writes: the file -o names, written whole or not at all (see AtomicFile), or
// standard output where none is.
class OutputFile {
public:
    // Opens `path`, or takes `out` for an empty path. False, after "torus-silhouette: cannot
    // write PATH: REASON" on `err`, when the file cannot be made.
    bool open(const std::string& path, std::ostream& out, std::ostream& err);
    std::ostream& stream() { return *sink_; }
    // Flushes, and puts the file in place. False when any write failed, after "torus-silhouette:
    // writing PATH failed: REASON" on `err` (the file and its temporary removed), or for
    // standard output as OutputReached says it.
    bool finish(std::ostream& err);

private:
    std::string path_;
    AtomicFile file_;
    AtomicFileBuffer buffer_{file_};
    std::ostream stream_{&buffer_};
    std::ostream* sink_ = nullptr;
};

}  // namespace calculator
