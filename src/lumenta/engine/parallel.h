#pragma once

// Parallel loops over indices for the engine's independent per-paragraph searches.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace lumenta::engine::detail {

// The threads of the parallel loops of one comparison: up to
// std::thread::hardware_concurrency() - 1 of them, started by the first loop that needs them
// and kept until the set is destroyed, so that a comparison with many loops starts them once.
// Used from one thread (the calling thread takes part in every loop), one loop at a time.
class Workers {
  public:
    Workers() = default;
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;
    ~Workers() {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (auto& t : threads_) {
            t.join();
        }
    }

    // Calls work(state, begin, end) on consecutive chunks of [0, count), each thread with its
    // own `State` made by make_state(). Returns when all chunks are done. Results are
    // deterministic when each index writes only its own output. The first exception thrown
    // by a chunk stops the loop and is rethrown here.
    template <typename MakeState, typename Work>
    void run(std::size_t count, std::size_t chunk, MakeState&& make_state, Work&& work) {
        const std::size_t chunks = (count + chunk - 1) / chunk;
        std::atomic<std::size_t> next{0};
        std::atomic<bool> failed{false};
        std::exception_ptr error;
        std::mutex error_mutex;
        const std::function<void()> job = [&] {
            if (next >= chunks) {
                return;  // nothing left: no state is made
            }
            try {
                auto state = make_state();
                for (std::size_t c = next++; c < chunks && !failed; c = next++) {
                    work(state, c * chunk, std::min(count, (c + 1) * chunk));
                }
            } catch (...) {
                const std::lock_guard lock(error_mutex);
                if (!error) {
                    error = std::current_exception();
                }
                failed = true;
            }
        };
        if (chunks > 1) {
            start();
        }
        execute(chunks > 1 && !threads_.empty(), job);
        if (error) {
            std::rethrow_exception(error);
        }
    }

  private:
    void start() {
        if (started_) {
            return;
        }
        started_ = true;
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned t = 1; t < cores; ++t) {
            try {
                threads_.emplace_back([this] { serve(); });
            } catch (const std::system_error&) {
                break;  // no more threads to be had: the ones running share the chunks
            }
        }
    }

    // Runs `job` on the calling thread, and on every thread when `shared`; returns when all
    // are done with it.
    void execute(bool shared, const std::function<void()>& job) {
        if (shared) {
            {
                const std::lock_guard lock(mutex_);
                job_ = &job;
                busy_ = threads_.size();
                ++generation_;
            }
            wake_.notify_all();
        }
        job();
        if (shared) {
            std::unique_lock lock(mutex_);
            done_.wait(lock, [this] { return busy_ == 0; });
            job_ = nullptr;
        }
    }

    void serve() {
        std::uint64_t seen = 0;
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
            if (stop_) {
                return;
            }
            seen = generation_;
            const std::function<void()>* job = job_;
            lock.unlock();
            (*job)();
            lock.lock();
            if (--busy_ == 0) {
                done_.notify_one();
            }
        }
    }

    std::vector<std::thread> threads_;
    bool started_ = false;
    std::mutex mutex_;
    std::condition_variable wake_;  // a new job, or stop
    std::condition_variable done_;  // busy_ reached 0
    const std::function<void()>* job_ = nullptr;
    std::uint64_t generation_ = 0;  // number of jobs handed to the threads
    std::size_t busy_ = 0;          // threads still running the current job
    bool stop_ = false;
};

// Workers::run on a set of threads of its own, or on `workers` when given.
template <typename MakeState, typename Work>
void parallel_chunks(std::size_t count, std::size_t chunk, MakeState&& make_state, Work&& work,
                     Workers* workers = nullptr) {
    if (workers != nullptr) {
        workers->run(count, chunk, make_state, work);
        return;
    }
    Workers own;
    own.run(count, chunk, make_state, work);
}

}  // namespace lumenta::engine::detail
