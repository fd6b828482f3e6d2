#pragma once

// What the tests of a command's output files share: a folder of the test's own, whose entries
// show whether anything was left behind, and a limit on the size of the files the process
// writes, which makes a write fail as onto a full disk (EFBIG, "File too large") without
// filling one.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace output_files {

namespace fs = std::filesystem;

class ScratchFolder {
public:
    ScratchFolder()
        : path_(fs::path(testing::TempDir()) /
                ("output_" + std::to_string(::getpid()) + "_" +
                 testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~ScratchFolder() { fs::remove_all(path_); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const fs::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

    // The names in the folder, temporaries included.
    std::set<std::string> entries() const
    {
        std::set<std::string> names;
        for (const fs::directory_entry& e : fs::directory_iterator(path_))
            names.insert(e.path().filename().string());
        return names;
    }

private:
    fs::path path_;
};

inline std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// For as long as it lives, a write that would take a file beyond `bytes` fails.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        rlimit limit = before_;
        limit.rlim_cur = bytes;
        // Ignored, the signal the kernel sends leaves the write to fail with EFBIG.
        signal_ = std::signal(SIGXFSZ, SIG_IGN);
        set_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, signal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool set() const { return set_; }

private:
    rlimit before_{};
    void (*signal_)(int) = SIG_DFL;
    bool set_ = false;
};

}  // namespace output_files
