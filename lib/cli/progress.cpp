#include "cli/progress.h"

#include <unistd.h>

#include <cstdio>

namespace calculator {

Progress::Progress(std::string label, std::size_t total)
    : label_(std::move(label)), total_(total), terminal_(isatty(STDERR_FILENO) == 1)
{
}

Progress::~Progress()
{
    if (shown_) std::fputc('\n', stderr);
}

void Progress::update(std::size_t done)
{
    if (!terminal_) return;
    const auto now = Clock::now();
    if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(100))
        return;
    last_ = now;
    shown_ = true;
    if (total_ > 0)
        std::fprintf(stderr, "\r%s: %zu of %zu (%.0f%%)", label_.c_str(), done, total_,
                     100.0 * static_cast<double>(done) / static_cast<double>(total_));
    else
        std::fprintf(stderr, "\r%s: %zu", label_.c_str(), done);
    std::fflush(stderr);
}

}  // namespace calculator
