// The engine's parallel loops: every index once, one state per thread, errors rethrown, one
// set of threads reused by many loops.

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "lumenta/engine/parallel.h"

using lumenta::engine::detail::parallel_chunks;
using lumenta::engine::detail::Workers;

namespace {

// Runs one loop of `count` indices in chunks of `chunk` and checks that each index was
// visited once, by a chunk that starts on a chunk boundary.
void check_loop(Workers* workers, std::size_t count, std::size_t chunk) {
    std::vector<int> visits(count, 0);
    std::atomic<int> states{0};
    auto make = [&] {
        ++states;
        return 0;
    };
    auto work = [&](int&, std::size_t from, std::size_t to) {
        EXPECT_EQ(from % chunk, 0u);
        EXPECT_LE(to - from, chunk);
        for (std::size_t k = from; k < to; ++k)
            ++visits[k];
    };
    if (workers != nullptr)
        workers->run(count, chunk, make, work);
    else
        parallel_chunks(count, chunk, make, work);
    EXPECT_EQ(visits, std::vector<int>(count, 1)) << count << " in chunks of " << chunk;
    EXPECT_LE(states.load(), static_cast<int>((count + chunk - 1) / chunk));
}

}  // namespace

TEST(Parallel, EveryIndexOnceOverManyLoopsOfOneSet) {
    Workers workers;
    for (int round = 0; round < 50; ++round)
        for (const std::size_t count : {0u, 1u, 2u, 63u, 64u, 1000u})
            for (const std::size_t chunk : {1u, 7u, 64u})
                check_loop(&workers, count, chunk);
    check_loop(nullptr, 1000, 16);  // threads of its own
}

TEST(Parallel, FirstErrorIsRethrownAndTheSetStaysUsable) {
    Workers workers;
    for (int round = 0; round < 20; ++round) {
        EXPECT_THROW(workers.run(
                         500, 5, [] { return 0; },
                         [](int, std::size_t from, std::size_t) {
                             if (from == 250)
                                 throw std::runtime_error("chunk failed");
                         }),
                     std::runtime_error);
        check_loop(&workers, 500, 5);
    }
    EXPECT_THROW(workers.run(
                     100, 10, [] { return 0; },
                     [](int, std::size_t, std::size_t) { throw std::logic_error("every chunk"); }),
                 std::logic_error);
}
