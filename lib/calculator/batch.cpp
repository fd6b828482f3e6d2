#include "calculator/batch.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

#include "calculator/ordered_chunks.h"

namespace calculator {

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
// Room for the longest line kept and one character more, taken without clearing it: a batch of a
// few short lines touches only the pages they fill, not a whole mebibyte.
class LineBuffer {
public:
    char* data()
    {
        if (!bytes_) bytes_ = std::make_unique_for_overwrite<char[]>(size());
        return bytes_.get();
    }
    static constexpr std::size_t size() { return kMaxLineBytes + 1; }

private:
    std::unique_ptr<char[]> bytes_;
};

bool ReadLine(std::istream& in, LineBuffer& buffer, Line& line)
{
    if (in.peek() == std::char_traits<char>::eof()) return false;
    // getline stores at most size - 1 characters and fails if the line goes on past them.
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

namespace {

// Lines read, and their results once run.
struct BatchChunk : calculator::Chunk {
    std::vector<Line> lines;
    std::string results;  // one line each, in one buffer: freed once, on the thread that wrote it
    const std::string* separator = nullptr;

    void compute() override;
};

// Reads up to a chunk of lines that are not blank; false once the input is at its end.
bool ReadChunk(std::istream& in, LineBuffer& buffer, std::size_t& number, BatchChunk& chunk)
{
    // Small chunks keep every job busy to the end; their bytes bound what a batch holds.
    constexpr std::size_t kChunkLines = 64, kChunkBytes = std::size_t{256} << 10;
    std::size_t bytes = 0;
    Line line;
    while (chunk.lines.size() < kChunkLines && bytes < kChunkBytes) {
        if (!ReadLine(in, buffer, line)) return false;
        line.number = ++number;
        if (!line.tooLong && IsBlank(line.text)) continue;
        bytes += line.text.size();
        chunk.lines.push_back(std::move(line));
    }
    return true;
}

void BatchChunk::compute()
{
    for (const Line& l : lines) {
        if (l.tooLong) {
            results += ErrorLine(l.number, "longer than 1 MiB");
        } else {
            try {
                results += RunScenario(ParseScenario(l.text), *separator, -1);
            } catch (const calculator::InputError& e) {
                results += ErrorLine(l.number, e.what());
            }
        }
        results += '\n';
    }
}

}  // namespace

void RunBatch(std::istream& in, std::ostream& out, const std::string& separator, unsigned jobs,
              const std::function<void(std::size_t)>& written)
{
    LineBuffer buffer;
    std::size_t number = 0, done = 0;
    bool more = true;
    calculator::RunInOrder(
        jobs,
        [&]() -> std::unique_ptr<calculator::Chunk> {
            if (!more) return nullptr;
            auto chunk = std::make_unique<BatchChunk>();
            chunk->separator = &separator;
            more = ReadChunk(in, buffer, number, *chunk);
            if (chunk->lines.empty()) return nullptr;
            return chunk;
        },
        [&](calculator::Chunk& c) {
            const auto& chunk = static_cast<const BatchChunk&>(c);
            out.write(chunk.results.data(), static_cast<std::streamsize>(chunk.results.size()));
            done += chunk.lines.size();
            if (written) written(done);
        });
    out.flush();
}

}  // namespace calculator
