// The process's umask read without setting it, the files made under a unique name, and the
// named output written whole or not at all.
#include "io/atomic_file.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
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

}  // namespace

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
}

std::error_code AtomicFile::fail()
{
    if (!error_) error_ = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
    return error_;
}

std::error_code AtomicFile::open(const std::string& path, std::size_t bufferBytes)
{
    path_ = path;
    // Renaming onto a link would replace the link (as root, /dev/stdout itself), and a device
    // or a pipe cannot be replaced at all: those are written in place, in order.
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, ec);
    inPlace_ = std::filesystem::is_symlink(status) ||
               (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status));
    if (inPlace_) {
        file_ = std::fopen(path.c_str(), "wb");
        if (file_) std::setvbuf(file_, nullptr, bufferBytes > 0 ? _IOFBF : _IONBF, bufferBytes);
    } else {
        temporary_ = path + ".XXXXXX";
        file_ = MakeUniqueFile(temporary_, bufferBytes);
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
    return error_;
}

}  // namespace calculator
