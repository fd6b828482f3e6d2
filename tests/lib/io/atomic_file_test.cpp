// A named output written whole or not at all: what it leaves in its folder when it succeeds, is
// abandoned or fails, what it writes in place, the mode it gives, and the umask read without
// being set.
#include "io/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "common/output_files.h"

// Every umask() call this program makes, the library's included, comes here first: setting the
// mask to read it would leave another thread's new file without one, so the library must not.
std::atomic<int> umaskCalls{0};

extern "C" mode_t umask(mode_t mask) noexcept
{
    ++umaskCalls;
    return static_cast<mode_t>(::syscall(SYS_umask, mask));
}

namespace {

namespace fs = std::filesystem;
using calculator::AtomicFile;
using output_files::FileSizeLimit;
using output_files::ScratchFolder;
using output_files::Slurp;
using Names = std::set<std::string>;

constexpr std::size_t kBuffer = std::size_t{1} << 20;

mode_t ModeOf(const fs::path& path)
{
    struct stat s {};
    EXPECT_EQ(::stat(path.c_str(), &s), 0) << path;
    return s.st_mode & 07777;
}

// The mask for as long as it lives.
class Umask {
public:
    explicit Umask(mode_t mask) : before_(umask(mask)) {}
    ~Umask() { umask(before_); }

private:
    mode_t before_;
};

TEST(UmaskInStatus, ReadsTheOctalOnItsOwnLine)
{
    const struct {
        const char* name;
        const char* status;
        std::optional<mode_t> mask;
    } rows[] = {
        {"among the others", "Name:\tcat\nUmask:\t0022\nState:\tR (running)\n", 022},
        {"the last line, no newline", "Name:\tcat\nUmask:\t0077", 077},
        {"every bit", "Umask:\t0777\n", 0777},
        {"none", "Umask:\t0000\n", 0},
        {"spaces before it", "Umask:   027\n", 027},
        {"no such line (a kernel before 4.7)", "Name:\tcat\nState:\tR (running)\n", std::nullopt},
        {"only as part of another name", "NoUmask:\t0022\n", std::nullopt},
        {"not octal", "Umask:\t0089\n", std::nullopt},
        {"beyond the permission bits", "Umask:\t01000\n", std::nullopt},
        {"empty", "Umask:\n", std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(calculator::UmaskInStatus(row.status), row.mask) << row.name;
}

// The mode a new file would get, whatever the mask, and the mask never set to read it.
TEST(AtomicFile, GivesANewFilesModeWithoutSettingTheUmask)
{
    const ScratchFolder dir;
    for (const mode_t mask : {mode_t{022}, mode_t{027}, mode_t{077}, mode_t{002}, mode_t{0}}) {
        const Umask set(mask);
        const int before = umaskCalls;
        EXPECT_EQ(calculator::CurrentUmask(), mask);
        const std::string path = dir / "mesh.ply";
        AtomicFile file;
        ASSERT_FALSE(file.open(path, kBuffer));
        ASSERT_FALSE(file.write("bytes"));
        ASSERT_FALSE(file.commit());
        EXPECT_EQ(umaskCalls, before) << std::oct << mask;
        EXPECT_EQ(ModeOf(path), 0666 & ~mask) << std::oct << mask;
    }
}

TEST(AtomicFile, PutsTheFileInPlaceOnlyWhenCommitted)
{
    const Umask set(022);
    const struct {
        const char* name;
        bool existing;  // a file "before", mode 0600, is there first
        bool commit;
        std::string after;  // the file's bytes at the end, "" for none
    } rows[] = {
        {"a new file", false, true, "0123abcd"},
        {"a file replaced, with a new file's mode", true, true, "0123abcd"},
        {"a new file abandoned", false, false, ""},
        {"a file kept when its replacement is abandoned", true, false, "before"},
    };
    for (const auto& row : rows) {
        const ScratchFolder dir;
        const std::string path = dir / "out.csv";
        if (row.existing) {
            std::ofstream(path) << "before";
            fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
        }
        {
            AtomicFile file;
            ASSERT_FALSE(file.open(path, kBuffer)) << row.name;
            EXPECT_FALSE(file.inPlace()) << row.name;
            ASSERT_FALSE(file.write("0123"));
            // Until it is committed, the file is as it was.
            EXPECT_EQ(fs::exists(path), row.existing) << row.name;
            ASSERT_FALSE(file.write("abcd"));
            if (row.commit) {
                EXPECT_FALSE(file.commit()) << row.name;
            }
        }
        EXPECT_EQ(dir.entries(), row.after.empty() ? Names{} : Names{"out.csv"}) << row.name;
        if (row.after.empty()) continue;
        EXPECT_EQ(Slurp(path), row.after) << row.name;
        EXPECT_EQ(ModeOf(path), row.commit ? 0644 : 0600) << row.name;
    }
}

TEST(AtomicFile, PatchesWhatItWroteAndGoesOnAtTheEnd)
{
    const ScratchFolder dir;
    AtomicFile file;
    ASSERT_FALSE(file.open(dir / "out.ply", kBuffer));
    ASSERT_FALSE(file.write("0000-rest"));
    ASSERT_FALSE(file.writeAt(0, "1234"));
    ASSERT_FALSE(file.write("-tail"));
    ASSERT_FALSE(file.commit());
    EXPECT_EQ(Slurp(dir / "out.ply"), "1234-rest-tail");
}

// A failure says why as the system does, stays, and leaves neither the file nor its temporary;
// a file that was there is kept as it was.
TEST(AtomicFile, AFailureLeavesNothingAndSaysWhy)
{
    const std::string block(100, 'x');
    for (const std::size_t buffer : {kBuffer, std::size_t{0}}) {
        for (const bool existing : {false, true}) {
            const ScratchFolder dir;
            const std::string path = dir / "out.csv";
            if (existing) std::ofstream(path) << "before";
            AtomicFile file;
            {
                const FileSizeLimit limit(50);
                ASSERT_TRUE(limit.set());
                ASSERT_FALSE(file.open(path, buffer));
                const std::error_code wrote = file.write(block);
                // Unbuffered, the write itself fails; buffered, the flush at commit.
                EXPECT_EQ(bool(wrote), buffer == 0);
                EXPECT_EQ(file.write("more"), wrote);
                const std::error_code committed = file.commit();
                EXPECT_EQ(committed, std::errc::file_too_large);
                EXPECT_EQ(committed.message(), "File too large");
            }
            EXPECT_EQ(dir.entries(), existing ? Names{"out.csv"} : Names{})
                << buffer << ' ' << existing;
            if (existing) {
                EXPECT_EQ(Slurp(path), "before");
            }
        }
    }
}

TEST(AtomicFile, AFileThatCannotBeMadeSaysWhy)
{
    const ScratchFolder dir;
    std::ofstream(dir / "plain") << "a file";
    fs::create_directory(dir / "read-only");
    fs::permissions(dir / "read-only", fs::perms::owner_read | fs::perms::owner_exec);
    const struct {
        const char* name;
        std::string path;
        std::errc reason;
    } rows[] = {
        {"in a folder that is not there", dir / "missing/out.csv",
         std::errc::no_such_file_or_directory},
        {"in a file", dir / "plain/out.csv", std::errc::not_a_directory},
        {"in a folder it may not write", dir / "read-only/out.csv", std::errc::permission_denied},
    };
    for (const auto& row : rows) {
        // The superuser writes where the permissions say no one may.
        if (row.reason == std::errc::permission_denied && ::geteuid() == 0) continue;
        AtomicFile file;
        EXPECT_EQ(file.open(row.path, kBuffer), row.reason) << row.name;
        EXPECT_EQ(file.write("x"), row.reason) << row.name;
        EXPECT_EQ(file.commit(), row.reason) << row.name;
    }
    EXPECT_EQ(dir.entries(), (Names{"plain", "read-only"}));
    EXPECT_TRUE(fs::is_empty(dir.path() / "read-only"));
    fs::permissions(dir / "read-only", fs::perms::owner_all);
}

// A device, a link or a pipe by name is written in place: renaming would replace the link, and
// cannot replace a device or a pipe.
TEST(AtomicFile, WritesADeviceALinkOrAPipeInPlace)
{
    {
        AtomicFile full;
        ASSERT_FALSE(full.open("/dev/full", kBuffer));
        EXPECT_TRUE(full.inPlace());
        EXPECT_EQ(full.writeAt(0, "x"), std::errc::invalid_seek);
    }
    {
        AtomicFile full;
        ASSERT_FALSE(full.open("/dev/full", kBuffer));
        EXPECT_FALSE(full.write(std::string(100, 'x')));  // held in the buffer
        const std::error_code reason = full.commit();
        EXPECT_EQ(reason, std::errc::no_space_on_device);
        EXPECT_EQ(reason.message(), "No space left on device");
    }

    const ScratchFolder dir;
    std::ofstream(dir / "target") << "before";
    fs::create_symlink("target", dir.path() / "link");
    {
        AtomicFile file;
        ASSERT_FALSE(file.open(dir / "link", kBuffer));
        EXPECT_TRUE(file.inPlace());
        ASSERT_FALSE(file.write("through the link"));
        ASSERT_FALSE(file.commit());
    }
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link"));
    EXPECT_EQ(Slurp(dir / "target"), "through the link");

    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    std::string read;
    std::thread reader([&] { read = Slurp(dir / "pipe"); });
    {
        AtomicFile file;
        ASSERT_FALSE(file.open(dir / "pipe", kBuffer));
        EXPECT_TRUE(file.inPlace());
        ASSERT_FALSE(file.write("through the pipe"));
        ASSERT_FALSE(file.commit());
    }
    reader.join();
    EXPECT_EQ(read, "through the pipe");
    EXPECT_TRUE(fs::is_fifo(dir.path() / "pipe"));
    EXPECT_EQ(dir.entries(), (Names{"link", "pipe", "target"}));
}

// A program that writes files and is interrupted: one committed, one given up, two being
// written when the signal comes. Exits with 3 where a file cannot be written, 4 if the signal
// let it go on.
[[noreturn]] void WriteUntilInterrupted(const ScratchFolder& dir, int signal)
{
    calculator::RemoveTemporariesOnSignals();
    AtomicFile committed, first, second;
    if (committed.open(dir / "kept.ply", kBuffer) || committed.write("whole") || committed.commit())
        std::_Exit(3);
    {
        AtomicFile abandoned;
        if (abandoned.open(dir / "gone.ply", kBuffer)) std::_Exit(3);
    }
    if (first.open(dir / "a.ply", kBuffer) || first.write("part") || second.open(dir / "b.stl", 0))
        std::_Exit(3);
    std::raise(signal);
    std::_Exit(4);
}

// Interrupted, a program leaves no temporary: the handler removes those not yet committed, and
// the signal then ends the process as it would have, for the shell to see.
TEST(AtomicFileDeathTest, ASignalRemovesTheTemporariesThenEndsTheProcess)
{
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        const ScratchFolder dir;
        EXPECT_EXIT(WriteUntilInterrupted(dir, signal), testing::KilledBySignal(signal), "");
        EXPECT_EQ(dir.entries(), Names{"kept.ply"});
        EXPECT_EQ(Slurp(dir / "kept.ply"), "whole");
    }
}

}  // namespace
