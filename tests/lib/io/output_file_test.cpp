// A command's -o file, or its standard output: what it writes, and what a failure says and
// leaves.
#include "io/output_file.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "common/output_files.h"

namespace {

using calculator::OutputFile;
using output_files::FileSizeLimit;
using output_files::ScratchFolder;
using output_files::Slurp;
using Names = std::set<std::string>;

TEST(OutputFile, WritesStandardOutputOrTheFileOnceWhole)
{
    std::ostringstream out, err;
    OutputFile toOut;
    ASSERT_TRUE(toOut.open("", out, err));
    toOut.stream() << "rows\n";
    EXPECT_TRUE(toOut.finish(err));
    EXPECT_EQ(out.str(), "rows\n");

    const ScratchFolder dir;
    const std::string path = dir / "out.csv";
    // More than one block of the stream's buffer.
    const std::string rows(100000, 'r');
    OutputFile file;
    ASSERT_TRUE(file.open(path, out, err));
    file.stream() << rows;
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(file.finish(err));
    EXPECT_EQ(Slurp(path), rows);
    EXPECT_EQ(dir.entries(), Names{"out.csv"});
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(out.str(), "rows\n");
}

TEST(OutputFile, AFileNotFinishedIsNotLeft)
{
    const ScratchFolder dir;
    std::ostringstream out, err;
    {
        OutputFile file;
        ASSERT_TRUE(file.open(dir / "out.csv", out, err));
        file.stream() << std::string(100000, 'r');
    }
    EXPECT_EQ(dir.entries(), Names{});
}

// One line, with the system's reason, and nothing left behind.
TEST(OutputFile, AFailureSaysWhyAndLeavesNothing)
{
    const ScratchFolder dir;
    std::ostringstream out, err;
    const std::string missing = dir / "no-such-folder/out.csv";
    OutputFile unmade;
    EXPECT_FALSE(unmade.open(missing, out, err));
    EXPECT_EQ(err.str(),
              "torus-silhouette: cannot write " + missing + ": No such file or directory\n");

    err.str("");
    const std::string big = dir / "big.csv";
    {
        const FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.set());
        OutputFile tooLarge;
        ASSERT_TRUE(tooLarge.open(big, out, err));
        tooLarge.stream() << std::string(1 << 16, 'x');
        EXPECT_FALSE(tooLarge.stream());  // the stream sees it within a block
        EXPECT_FALSE(tooLarge.finish(err));
    }
    EXPECT_EQ(err.str(), "torus-silhouette: writing " + big + " failed: File too large\n");
    EXPECT_EQ(dir.entries(), Names{});

    // In place: a device cannot be replaced.
    err.str("");
    OutputFile full;
    ASSERT_TRUE(full.open("/dev/full", out, err));
    full.stream() << std::string(1 << 16, 'x');
    EXPECT_FALSE(full.finish(err));
    EXPECT_EQ(err.str(), "torus-silhouette: writing /dev/full failed: No space left on device\n");

    // Standard output has no name and no reason to give.
    err.str("");
    struct Full : std::streambuf {
        int overflow(int) override { return traits_type::eof(); }
    } refusing;
    std::ostream refused(&refusing);
    OutputFile toOut;
    ASSERT_TRUE(toOut.open("", refused, err));
    toOut.stream() << "rows\n";
    EXPECT_FALSE(toOut.finish(err));
    EXPECT_EQ(err.str(), "torus-silhouette: writing the output failed\n");
    EXPECT_EQ(out.str(), "");
}

}  // namespace
