#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

namespace calculator {

// Every core of the machine.
unsigned DefaultJobs();

// The most jobs a command runs on.
inline constexpr unsigned kMaxJobs = 1024;

// A number of jobs as --jobs takes it, from 1 to kMaxJobs; InputError naming `name` otherwise.
unsigned JobCount(std::string_view text, std::string_view name = "--jobs");

// A piece of work read from an input: computed on one of the jobs, then written.
class Chunk {
public:
    virtual ~Chunk() = default;
    virtual void compute() = 0;
};

// Reads chunks on the calling thread, computes them on `jobs` threads and writes each on the
// calling thread once it and every chunk before it are done: the output keeps the input's order
// for any number of jobs, and no job waits for another at a chunk's end. `read` gives the next
// chunk, or null at the end of the input. At most `chunksPerJob` chunks per job are held at a
// time, so memory stays bounded by the chunks' size. An exception from read, compute or write is
// thrown again here once the jobs have stopped; the chunks after it are dropped unwritten. One
// job computes on the calling thread and starts none.
void RunInOrder(unsigned jobs, const std::function<std::unique_ptr<Chunk>()>& read,
                const std::function<void(Chunk&)>& write, std::size_t chunksPerJob = 4);

}  // namespace calculator
