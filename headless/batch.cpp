#include "headless/batch.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>

#include "calculator/progress.h"

namespace headless {

unsigned DefaultJobs() { return std::max(1u, std::thread::hardware_concurrency()); }

void ParallelFor(std::size_t count, unsigned jobs, const std::function<void(std::size_t)>& work)
{
    const std::size_t threads = std::min<std::size_t>(std::max(1u, jobs), count);
    if (threads <= 1) {
        for (std::size_t i = 0; i < count; ++i) work(i);
        return;
    }
    // Small blocks taken in turn keep every thread busy when items differ in cost.
    constexpr std::size_t kBlock = 8;
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto run = [&] {
        try {
            for (;;) {
                const std::size_t begin = next.fetch_add(kBlock);
                if (begin >= count) return;
                for (std::size_t i = begin; i < std::min(count, begin + kBlock); ++i) work(i);
            }
        } catch (...) {
            next = count;  // the others stop at their next block
            const std::lock_guard lock(failureMutex);
            if (!failure) failure = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> helpers;
        helpers.reserve(threads - 1);
        for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(run);
        run();
    }
    if (failure) std::rethrow_exception(failure);
}

std::vector<std::string> RunScenarios(const std::vector<Scenario>& scenarios,
                                      const std::string& separator, unsigned jobs)
{
    std::vector<std::string> results(scenarios.size());
    ParallelFor(scenarios.size(), jobs,
                [&](std::size_t i) { results[i] = RunScenario(scenarios[i], separator, -1); });
    return results;
}

namespace {

struct Line {
    std::size_t number;
    bool tooLong;
    std::string text;
};

// The next line without its newline, or tooLong with the rest of it skipped unkept. False at
// the end of the input.
bool ReadLine(std::istream& in, std::vector<char>& buffer, Line& line)
{
    if (in.peek() == std::char_traits<char>::eof()) return false;
    buffer.resize(kMaxLineBytes + 2);
    in.getline(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    line.tooLong = in.fail() && !in.eof();
    if (line.tooLong) {
        in.clear();
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        line.text.clear();
        return true;
    }
    // gcount counts the newline when there was one; the last line may end without it.
    const std::size_t length = in.eof() ? got : got - 1;
    line.text.assign(buffer.data(), length);
    return true;
}

bool IsBlank(const std::string& text)
{
    return text.find_first_not_of(" \t\r") == std::string::npos;
}

}  // namespace

void RunBatch(std::istream& in, std::ostream& out, const std::string& separator, unsigned jobs)
{
    // A chunk of lines is read, run on every job and written, then the next; its size bounds
    // the memory a batch holds, whatever its length.
    constexpr std::size_t kChunkBytes = std::size_t{4} << 20;
    const std::size_t chunkLines = 256 * std::max(1u, jobs);
    calculator::Progress progress("batch", 0);
    std::vector<char> buffer;
    std::vector<Line> lines;
    std::vector<std::string> results;
    std::size_t number = 0, done = 0;
    bool more = true;
    while (more) {
        lines.clear();
        std::size_t bytes = 0;
        Line line;
        while (lines.size() < chunkLines && bytes < kChunkBytes &&
               (more = ReadLine(in, buffer, line))) {
            line.number = ++number;
            if (!line.tooLong && IsBlank(line.text)) continue;
            bytes += line.text.size();
            lines.push_back(std::move(line));
        }
        results.resize(lines.size());
        ParallelFor(lines.size(), jobs, [&](std::size_t i) {
            const Line& l = lines[i];
            if (l.tooLong) {
                results[i] = ErrorLine(l.number, "longer than 1 MiB");
                return;
            }
            try {
                results[i] = RunScenario(ParseScenario(l.text), separator, -1);
            } catch (const ScenarioError& e) {
                results[i] = ErrorLine(l.number, e.what());
            }
        });
        for (std::size_t i = 0; i < lines.size(); ++i) {
            out.write(results[i].data(), static_cast<std::streamsize>(results[i].size()));
            out.put('\n');
        }
        done += lines.size();
        progress.update(done);
    }
    out.flush();
}

}  // namespace headless
