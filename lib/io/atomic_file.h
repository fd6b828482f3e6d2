#pragma once

// A named output that is either there whole or not at all: written under a temporary name beside
// it and renamed into place once complete, with the mode a new file gets. The files made under a
// unique name that it and the scratch files share, and the process's umask, read without
// changing it.

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace calculator {

// Makes and opens for reading and writing a file named from `name`, whose last six characters,
// XXXXXX, become the name made; `bufferBytes` of buffer, none for 0. Null, with errno set, where
// it cannot.
std::FILE* MakeUniqueFile(std::string& name, std::size_t bufferBytes);

// The process's file-mode creation mask. Setting it to read it would leave a file that another
// thread makes meanwhile without one: it is read from the process's status, or where that cannot
// be read (no /proc), as it was when the program started.
mode_t CurrentUmask();

// The mask on the "Umask:" line of a /proc/PID/status text; nullopt where there is none.
std::optional<mode_t> UmaskInStatus(std::string_view status);

// Whether AtomicFile writes `path` in place: a link, a device or a pipe, which renaming would
// replace or cannot.
bool WrittenInPlace(const std::string& path);

// Removes, on SIGINT or SIGTERM, the temporary of every AtomicFile not yet committed, then ends
// the process by the signal as its default action would (the shell sees the signal's status).
// For a program to call: a library leaves the signals to its host (Python has its own SIGINT).
// Its handler calls only unlink and raise, which a signal handler may.
void RemoveTemporariesOnSignals();

// A file given by name. A regular file, or none yet, is written under a temporary name beside it
// (PATH.XXXXXX) and renamed onto it by commit(); anything else that failed or was never committed
// leaves neither the file nor the temporary. A link, a device or a pipe (/dev/stdout, /dev/full, a
// FIFO), which renaming would replace or cannot, is written in place, in order only.
//
// Each call gives the system's reason for a failure; the first one stays, and after it nothing
// more is written.
class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();  // a temporary not committed is removed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // `bufferBytes` of buffer between the writes and the system, none for 0.
    std::error_code open(const std::string& path, std::size_t bufferBytes);
    bool inPlace() const { return inPlace_; }

    std::error_code write(const char* data, std::size_t size);
    std::error_code write(std::string_view bytes) { return write(bytes.data(), bytes.size()); }
    // Overwrites from `offset`, then goes on at the end; the temporary only.
    std::error_code writeAt(long long offset, std::string_view bytes);
    // Everything written, to the system; the temporary renamed into place, readable and writable
    // as the umask lets a new file be. On failure the temporary is removed.
    std::error_code commit();

private:
    std::error_code fail();  // errno's reason, kept if it is the first failure

    std::string path_, temporary_;
    std::FILE* file_ = nullptr;
    bool inPlace_ = false;
    int removedOnSignal_ = -1;  // the temporary's place among those a signal removes, if any
    std::error_code error_;
};

}  // namespace calculator
