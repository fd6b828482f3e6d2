#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <sstream>
#include <string>

#include "io/output_file.h"
#include "io/standard_output.h"

namespace {

using calculator::DescriptorBuffer;
using calculator::OutputReached;

// A descriptor opened for a test, closed after it.
struct Descriptor {
    int fd;
    explicit Descriptor(int d) : fd(d) {}
    ~Descriptor()
    {
        if (fd >= 0) ::close(fd);
    }
};

std::string ReadAll(int fd)
{
    std::string text;
    char block[4096];
    for (ssize_t n; (n = ::read(fd, block, sizeof block)) > 0;) text.append(block, n);
    return text;
}

// What is written reaches the descriptor whole and in order, small pieces and large alike.
TEST(StandardOutput, WritesReachTheDescriptorInOrder)
{
    char name[] = "/tmp/standard-output-XXXXXX";
    Descriptor file(::mkstemp(name));
    ASSERT_GE(file.fd, 0);
    ::unlink(name);
    std::string want;
    {
        DescriptorBuffer buffer(file.fd);
        std::ostream out(&buffer);
        for (int i = 0; i < 200; ++i) {
            std::string piece = std::to_string(i);
            if (i % 50 == 0) piece += std::string(100000, 'x');  // more than a block
            piece += '\n';
            want += piece;
            out << piece;
            if (i % 60 == 0) out.flush();
        }
        std::ostringstream err;
        EXPECT_TRUE(OutputReached(out, err));
        EXPECT_EQ(err.str(), "");
    }
    ASSERT_EQ(::lseek(file.fd, 0, SEEK_SET), 0);
    EXPECT_EQ(ReadAll(file.fd), want);
}

// A failed write says why, once, and is false; what follows it is not written.
TEST(StandardOutput, AFailedWriteGivesTheSystemsReasonOnce)
{
    struct Case {
        const char* name;
        int (*open)();
        const char* reason;
    };
    const Case cases[] = {
        {"a full device", [] { return ::open("/dev/full", O_WRONLY); }, "No space left on device"},
        {"a pipe nobody reads",
         [] {
             int ends[2];
             if (::pipe(ends) != 0) return -1;
             ::close(ends[0]);
             return ends[1];
         },
         "Broken pipe"},
        {"a descriptor not open for writing", [] { return ::open("/dev/null", O_RDONLY); },
         "Bad file descriptor"},
    };
    // A closed pipe's write fails rather than ending the process.
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &before), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Descriptor fd(c.open());
        ASSERT_GE(fd.fd, 0);
        DescriptorBuffer buffer(fd.fd);
        std::ostream out(&buffer);
        out << "rows\n";
        std::ostringstream err;
        EXPECT_FALSE(OutputReached(out, err));
        EXPECT_EQ(err.str(), std::string("torus-silhouette: writing the standard output failed: ") +
                                 c.reason + "\n");
        // Said once: the command's check and the program's find the same failure.
        err.str("");
        out << "more\n";
        EXPECT_FALSE(OutputReached(out, err));
        EXPECT_EQ(err.str(), "");
        EXPECT_EQ(buffer.error().message(), c.reason);
    }
    ::sigaction(SIGPIPE, &before, nullptr);
}

// Standard output through -o's absence: the same one line, with the reason.
TEST(StandardOutput, TheOutputFileOfStandardOutputSaysWhy)
{
    Descriptor fd(::open("/dev/full", O_WRONLY));
    ASSERT_GE(fd.fd, 0);
    DescriptorBuffer buffer(fd.fd);
    std::ostream out(&buffer);
    std::ostringstream err;
    calculator::OutputFile file;
    ASSERT_TRUE(file.open("", out, err));
    file.stream() << std::string(1 << 17, 'x');
    EXPECT_FALSE(file.finish(err));
    EXPECT_EQ(err.str(),
              "torus-silhouette: writing the standard output failed: No space left on device\n");
    EXPECT_FALSE(OutputReached(out, err));
    EXPECT_EQ(err.str(),
              "torus-silhouette: writing the standard output failed: No space left on device\n");
}

}  // namespace
