#pragma once

// Independent pieces of work on several threads, each index once, the first failure rethrown.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace lumenta::util {

// Calls work(state, i) for every i in [0, count) on up to `threads` threads, the calling
// thread among them; each thread makes its own `state` with make_state() before its first
// index. Returns when every index is done. The first exception stops the loop (indices not
// yet begun are left) and is rethrown once all threads have stopped. When no further thread
// can be started, the ones running share the indices. Results are the same for any thread
// count when each index writes only its own outputs.
template <typename MakeState, typename Work>
void parallel_for(std::size_t count, unsigned threads, MakeState&& make_state, Work&& work) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    const auto run = [&] {
        try {
            if (next >= count) {
                return;  // nothing left: no state is made
            }
            auto state = make_state();
            for (std::size_t i = next++; i < count && !failed; i = next++) {
                work(state, i);
            }
        } catch (...) {
            if (!failed.exchange(true)) {
                failure = std::current_exception();
            }
        }
    };
    {
        std::vector<std::jthread> helpers;
        const auto wanted = static_cast<unsigned>(std::min<std::size_t>(threads, count));
        try {
            for (unsigned t = 1; t < wanted; ++t) {
                helpers.emplace_back(run);
            }
        } catch (const std::system_error&) {
            // no more threads to be had
        }
        run();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// parallel_for without a state of each thread: work(i).
template <typename Work>
void parallel_for(std::size_t count, unsigned threads, Work&& work) {
    parallel_for(
        count, threads, [] { return 0; }, [&](int /*state*/, std::size_t i) { work(i); });
}

}  // namespace lumenta::util
