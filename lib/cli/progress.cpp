/*
 * Redraws one counter line on standard error in place: each drawn update starts with a carriage
 * return and writes over the last, and the destructor ends the line only if one was drawn.
 */
#include "cli/progress.h"

#include <unistd.h>

#include <cstdio>
#include <utility>

namespace calculator {

Progress::Progress(std::string label, std::size_t total, std::string note)
    : label_(std::move(label)),
      total_(total),
      note_(std::move(note)),
      terminal_(isatty(STDERR_FILENO) == 1)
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
    // Calls too close together are dropped: an update at 1.05 s after one drawn at 1.00 s prints
    // nothing.
    if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(100))
        return;
    last_ = now;
    shown_ = true;
    if (total_ > 0)
        std::fprintf(stderr, "\r%s: %zu of %zu (%.0f%%)%s", label_.c_str(), done, total_,
                     100.0 * static_cast<double>(done) / static_cast<double>(total_),
                     note_.c_str());
    else
        std::fprintf(stderr, "\r%s: %zu%s", label_.c_str(), done, note_.c_str());
    std::fflush(stderr);
}

}  // namespace calculator
