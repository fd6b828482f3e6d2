#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace calculator {

// A progress line on standard error for long runs: shown only when standard error is a terminal
// and the work has taken more than a second; silent otherwise.
class Progress {
public:
    // total 0: an open-ended count; `note` follows the count on the line (", about 12 MB").
    Progress(std::string label, std::size_t total, std::string note = {});
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void update(std::size_t done);

private:
    using Clock = std::chrono::steady_clock;
    std::string label_;
    std::size_t total_;
    std::string note_;
    bool terminal_;
    bool shown_ = false;
    Clock::time_point start_ = Clock::now();
    Clock::time_point last_ = start_;
};

}  // namespace calculator
