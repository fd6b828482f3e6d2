// The process's umask read without setting it, the files made under a unique name, and the
// named output written whole or not at all.
#include "io/atomic_file.h"

#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace calculator {

namespace {

std::optional<mode_t> UmaskOfProcess()
{
    std::ifstream in("/proc/self/status", std::ios::binary);
    if (!in) return std::nullopt;
    const std::string status{std::istreambuf_iterator<char>(in), {}};
    return UmaskInStatus(status);
}

// Where the status cannot be read: the mask as the program started, before it made a thread.
const mode_t kUmaskAtStartUp = [] {
    if (const std::optional<mode_t> mask = UmaskOfProcess()) return *mask;
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}();

// The temporaries a signal removes, where its handler can read them: a fixed table whose slots
// are claimed, filled and only then marked whole, so that the handler reads no name half written
// and allocates nothing. A temporary beyond the table, or of a longer name, is not removed.
constexpr int kSignalSlots = 16;
constexpr std::size_t kSlotBytes = 4096;
enum SlotState : int { kFree, kFilling, kWhole };
struct SignalSlot {
    std::atomic<int> state{kFree};
    char name[kSlotBytes];
};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler reads the slots' states");
SignalSlot gSignalSlots[kSignalSlots];

int RemoveOnSignal(const std::string& name)
{
    if (name.size() >= kSlotBytes) return -1;
    for (int i = 0; i < kSignalSlots; ++i) {
        int free = kFree;
        if (!gSignalSlots[i].state.compare_exchange_strong(free, kFilling)) continue;
        std::memcpy(gSignalSlots[i].name, name.c_str(), name.size() + 1);
        gSignalSlots[i].state.store(kWhole);
        return i;
    }
    return -1;
}

void KeepOnSignal(int& slot)
{
    if (slot >= 0) gSignalSlots[slot].state.store(kFree);
    slot = -1;
}

void RemoveTemporariesAndEnd(int signal)
{
    for (SignalSlot& slot : gSignalSlots)
        if (slot.state.load() == kWhole) unlink(slot.name);
    // SA_RESETHAND put the default action back, and SA_NODEFER lets it act at once.
    raise(signal);
}

}  // namespace

void RemoveTemporariesOnSignals()
{
    struct sigaction action {};
    action.sa_handler = RemoveTemporariesAndEnd;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int signal : {SIGINT, SIGTERM}) sigaction(signal, &action, nullptr);
}

std::FILE* MakeUniqueFile(std::string& name, std::size_t bufferBytes)
{
    const int fd = mkstemp(name.data());
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, "w+b");
    if (!file) {
        const int reason = errno;
        close(fd);
        unlink(name.c_str());
        errno = reason;
        return nullptr;
    }
    std::setvbuf(file, nullptr, bufferBytes > 0 ? _IOFBF : _IONBF, bufferBytes);
    return file;
}

std::optional<mode_t> UmaskInStatus(std::string_view status)
{
    constexpr std::string_view key = "Umask:";
    while (!status.empty()) {
        const std::size_t end = status.find('\n');
        std::string_view line = status.substr(0, end);
        status.remove_prefix(end == std::string_view::npos ? status.size() : end + 1);
        if (!line.starts_with(key)) continue;
        line.remove_prefix(key.size());
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        unsigned mask = 0;
        const auto [ptr, ec] = std::from_chars(line.data(), line.data() + line.size(), mask, 8);
        if (ec != std::errc() || ptr != line.data() + line.size() || mask > 0777)
            return std::nullopt;
        return static_cast<mode_t>(mask);
    }
    return std::nullopt;
}

mode_t CurrentUmask()
{
    const std::optional<mode_t> mask = UmaskOfProcess();
    return mask ? *mask : kUmaskAtStartUp;
}

AtomicFile::~AtomicFile()
{
    if (!file_) return;
    std::fclose(file_);
    if (!inPlace_) unlink(temporary_.c_str());
    KeepOnSignal(removedOnSignal_);
}

std::error_code AtomicFile::fail()
{
    if (!error_) error_ = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
    return error_;
}

bool WrittenInPlace(const std::string& path)
{
    // Renaming onto a link would replace the link (as root, /dev/stdout itself), and a device
    // or a pipe cannot be replaced at all: those are written in place, in order.
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, ec);
    return std::filesystem::is_symlink(status) ||
           (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status));
}

std::error_code AtomicFile::open(const std::string& path, std::size_t bufferBytes)
{
    path_ = path;
    inPlace_ = WrittenInPlace(path);
    if (inPlace_) {
        file_ = std::fopen(path.c_str(), "wb");
        if (file_) std::setvbuf(file_, nullptr, bufferBytes > 0 ? _IOFBF : _IONBF, bufferBytes);
    } else {
        temporary_ = path + ".XXXXXX";
        // No signal between making the temporary and noting it, or its handler would miss it.
        sigset_t ending, before;
        sigemptyset(&ending);
        sigaddset(&ending, SIGINT);
        sigaddset(&ending, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &ending, &before);
        file_ = MakeUniqueFile(temporary_, bufferBytes);
        const int made = errno;
        if (file_) removedOnSignal_ = RemoveOnSignal(temporary_);
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        errno = made;
    }
    return file_ ? std::error_code() : fail();
}

std::error_code AtomicFile::write(const char* data, std::size_t size)
{
    if (error_) return error_;
    if (!file_) {
        errno = EBADF;
        return fail();
    }
    if (size > 0 && std::fwrite(data, 1, size, file_) != size) return fail();
    return {};
}

std::error_code AtomicFile::writeAt(long long offset, std::string_view bytes)
{
    if (error_) return error_;
    if (!file_ || inPlace_) {
        errno = !file_ ? EBADF : ESPIPE;
        return fail();
    }
    if (std::fflush(file_) != 0 || fseeko(file_, offset, SEEK_SET) != 0) return fail();
    if (write(bytes)) return error_;
    if (std::fflush(file_) != 0 || fseeko(file_, 0, SEEK_END) != 0) return fail();
    return {};
}

std::error_code AtomicFile::commit()
{
    if (!file_) {
        errno = EBADF;
        return fail();
    }
    if (!error_ && (std::fflush(file_) != 0 || std::ferror(file_))) fail();
    // mkstemp makes the file readable by its owner only; the output is an ordinary file.
    if (!inPlace_ && !error_ && fchmod(fileno(file_), 0666 & ~CurrentUmask()) != 0) fail();
    if (std::fclose(file_) != 0) fail();
    file_ = nullptr;
    if (inPlace_) return error_;
    if (!error_ && std::rename(temporary_.c_str(), path_.c_str()) != 0) fail();
    if (error_) unlink(temporary_.c_str());
    KeepOnSignal(removedOnSignal_);
    return error_;
}

}  // namespace calculator
