#pragma once

// Parallel loops over indices for the engine's independent per-paragraph searches.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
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
// A loop wakes the threads it needs as a tree (each woken thread wakes two more), so that the
// calling thread wakes one. Used from one thread (which takes part in every loop), one loop
// at a time.
class Workers {
  public:
    Workers() = default;
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;
    ~Workers() {
        stop_ = true;
        for (Signal& w : wake_) {
            w.give();
        }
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
        execute(std::min(threads_.size(), chunks > 0 ? chunks - 1 : 0), job);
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
            wake_.emplace_back();
            try {
                threads_.emplace_back([this, index = threads_.size()] { serve(index); });
            } catch (const std::system_error&) {
                wake_.pop_back();
                break;  // no more threads to be had: the ones running share the chunks
            }
        }
    }

    // Runs `job` on the calling thread and on the first `helpers` threads; returns when all
    // are done with it.
    void execute(std::size_t helpers, const std::function<void()>& job) {
        if (helpers > 0) {
            job_ = &job;
            helpers_ = helpers;
            busy_ = helpers;
            wake_[0].give();
        }
        job();
        if (helpers > 0) {
            done_.take();
            job_ = nullptr;
        }
    }

    void serve(std::size_t index) {
        for (;;) {
            wake_[index].take();
            if (stop_) {
                return;
            }
            for (const std::size_t child : {2 * index + 1, 2 * index + 2}) {
                if (child < helpers_) {
                    wake_[child].give();
                }
            }
            (*job_)();
            if (busy_.fetch_sub(1) == 1) {
                done_.give();
            }
        }
    }

    // A binary signal for one waiting thread (each thread waits on a signal of its own, so that
    // giving it wakes exactly that thread).
    class Signal {
      public:
        void give() {
            {
                const std::lock_guard lock(mutex_);
                given_ = true;
            }
            cv_.notify_one();
        }
        // Waits until the signal is given and takes it back.
        void take() {
            std::unique_lock lock(mutex_);
            cv_.wait(lock, [this] { return given_; });
            given_ = false;
        }

      private:
        std::mutex mutex_;
        std::condition_variable cv_;
        bool given_ = false;
    };

    std::vector<std::thread> threads_;
    std::deque<Signal> wake_;  // per thread: given to run job_ (or stop)
    bool started_ = false;
    // Set before the first thread is woken, read by the woken ones.
    const std::function<void()>* job_ = nullptr;
    std::size_t helpers_ = 0;           // threads that take part in the current job
    std::atomic<std::size_t> busy_{0};  // of those, the ones not done with it
    Signal done_;                       // given when busy_ reaches 0
    std::atomic<bool> stop_{false};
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
