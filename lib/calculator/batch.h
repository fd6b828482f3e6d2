#pragma once

#include <cstddef>
#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "calculator/scenario.h"

namespace calculator {

// A batch line longer than this is refused unread.
inline constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;

// Runs work(i) for every i below count on `jobs` threads, the calling one among them. The first
// exception a call throws is thrown again here, after every thread has stopped.
void ParallelFor(std::size_t count, unsigned jobs, const std::function<void(std::size_t)>& work);

// Each scenario's result on one line, in the order given, on `jobs` threads.
std::vector<std::string> RunScenarios(const std::vector<Scenario>& scenarios,
                                      const std::string& separator, unsigned jobs);

// One result line for every line of `in` that is not blank, in input order and the same for any
// `jobs`; a line that cannot be run gets an error object and the run goes on. Memory stays
// bounded: lines are read, run and written a few megabytes at a time. `written`, if given, is
// told the number of lines written so far after each block.
void RunBatch(std::istream& in, std::ostream& out, const std::string& separator, unsigned jobs,
              const std::function<void(std::size_t)>& written = {});

}  // namespace calculator
