#pragma once

// A parallel loop over indices for the engine's independent per-paragraph searches.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace lumenta::engine::detail {

// Calls work(begin, end) on consecutive chunks of [0, count), on up to
// std::thread::hardware_concurrency() threads (the calling thread is one of them), each with
// its own `State` made by make_state(). Returns when all chunks are done. Results are
// deterministic when each index writes only its own output. The first exception thrown by
// a chunk stops the loop and is rethrown here.
template <typename MakeState, typename Work>
void parallel_chunks(std::size_t count, std::size_t chunk, MakeState&& make_state, Work&& work) {
    const std::size_t chunks = (count + chunk - 1) / chunk;
    const std::size_t threads =
        std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), chunks);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    std::mutex error_mutex;
    auto run = [&] {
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
    std::vector<std::thread> pool;
    pool.reserve(threads > 0 ? threads - 1 : 0);
    for (std::size_t t = 1; t < threads; ++t) {
        try {
            pool.emplace_back(run);
        } catch (const std::system_error&) {
            break;  // no more threads to be had: the ones running share the chunks
        }
    }
    run();
    for (auto& t : pool) {
        t.join();
    }
    if (error) {
        std::rethrow_exception(error);
    }
}

}  // namespace lumenta::engine::detail
