/*
 * Checks a job count and runs chunks of work on several threads while keeping their output in
 * input order. The calling thread reads a chunk into a slot, queues the slot for the workers and
 * also keeps it in its own in-order list. A worker computes the chunk and marks the slot done; the
 * calling thread waits for the oldest slot and writes it. One mutex guards the queue, the closing
 * flag and the done flags.
 */
#include "calculator/ordered_chunks.h"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "calculator/input_error.h"

namespace calculator {

// hardware_concurrency may return 0 when the count is unknown, hence the floor of one.
unsigned DefaultJobs() { return std::max(1u, std::thread::hardware_concurrency()); }

unsigned JobCount(std::string_view text, std::string_view name)
{
    unsigned jobs = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), jobs);
    // from_chars stops at the first character it cannot use, so the end is compared too: "8x"
    // parses as 8 but is refused.
    if (ec != std::errc() || end != text.data() + text.size() || jobs < 1 || jobs > kMaxJobs)
        throw InputError(std::string(name) + " takes a number of threads from 1 to " +
                         std::to_string(kMaxJobs) + ", not '" + std::string(text) + "'");
    return jobs;
}

namespace {

// A worker stores failure before it sets done under the mutex, so the calling thread may read
// failure without the lock once it has seen done.
struct Slot {
    std::unique_ptr<Chunk> chunk;
    bool done = false;
    std::exception_ptr failure;
};

}  // namespace

void RunInOrder(unsigned jobs, const std::function<std::unique_ptr<Chunk>()>& read,
                const std::function<void(Chunk&)>& write, std::size_t chunksPerJob)
{
    // The jobs take chunks from a queue; this thread reads ahead and writes the oldest chunk
    // once it is done.
    jobs = std::max(1u, jobs);
    if (jobs == 1) {
        // One job computes on this thread, each chunk in turn: no thread started.
        while (const std::unique_ptr<Chunk> chunk = read()) {
            chunk->compute();
            write(*chunk);
        }
        return;
    }
    // With 4 chunks per job and 8 jobs, at most 32 slots are held, counting finished ones that
    // wait behind a slower chunk.
    const std::size_t maxInFlight = std::max<std::size_t>(1, chunksPerJob) * jobs;
    std::mutex mutex;
    std::condition_variable workReady, chunkDone;
    std::deque<Slot*> todo;
    bool closing = false;
    auto work = [&] {
        for (;;) {
            Slot* slot;
            {
                std::unique_lock lock(mutex);
                workReady.wait(lock, [&] { return closing || !todo.empty(); });
                // The wait ends on work or on closing, so an empty queue here means closing.
                if (todo.empty()) return;
                slot = todo.front();
                todo.pop_front();
            }
            // An exception that left the thread function would end the program; it is kept in the
            // slot for the calling thread.
            try {
                slot->chunk->compute();
            } catch (...) {
                slot->failure = std::current_exception();
            }
            {
                const std::lock_guard lock(mutex);
                slot->done = true;
            }
            chunkDone.notify_all();
        }
    };
    std::vector<std::jthread> team;
    for (unsigned t = 0; t < jobs; ++t) team.emplace_back(work);
    const auto stop = [&] {
        {
            const std::lock_guard lock(mutex);
            closing = true;
        }
        workReady.notify_all();
    };

    std::deque<std::unique_ptr<Slot>> inFlight;
    bool more = true;
    try {
        for (;;) {
            while (more && inFlight.size() < maxInFlight) {
                auto slot = std::make_unique<Slot>();
                slot->chunk = read();
                if (!slot->chunk) {
                    more = false;
                    break;
                }
                {
                    const std::lock_guard lock(mutex);
                    todo.push_back(slot.get());
                }
                workReady.notify_one();
                // Moving the unique_ptr leaves the Slot where it is, so the raw pointer already
                // queued stays valid.
                inFlight.push_back(std::move(slot));
            }
            if (inFlight.empty()) break;
            Slot& oldest = *inFlight.front();
            {
                std::unique_lock lock(mutex);
                chunkDone.wait(lock, [&] { return oldest.done; });
            }
            // Failures surface in input order: if chunks 3 and 5 fail, chunks 1 and 2 are written
            // and the exception of chunk 3 is thrown.
            if (oldest.failure) std::rethrow_exception(oldest.failure);
            write(*oldest.chunk);
            inFlight.pop_front();
        }
    } catch (...) {
        // Chunks still queued are dropped; the jobs finish the ones they hold, then stop.
        {
            const std::lock_guard lock(mutex);
            todo.clear();
        }
        stop();
        // Destroying the jthreads joins them. This must come before inFlight goes out of scope,
        // because a worker may still be using one of its slots.
        team.clear();
        throw;
    }
    stop();
    team.clear();
}

}  // namespace calculator
