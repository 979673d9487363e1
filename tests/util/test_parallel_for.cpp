// Work spread over threads: every index once, one state per thread, the first failure rethrown.

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "lumenta/util/parallel_for.h"

using lumenta::util::parallel_for;

TEST(ParallelFor, EveryIndexOnceWithOneStatePerThread) {
    struct Case {
        std::size_t count;
        unsigned threads;
    };
    for (const Case c : {Case{0, 4}, Case{1, 4}, Case{7, 1}, Case{1000, 3}, Case{5, 16}}) {
        std::vector<std::atomic<int>> visits(c.count);
        std::atomic<unsigned> states{0};
        parallel_for(
            c.count, c.threads, [&] { return ++states; },
            [&](unsigned, std::size_t i) { ++visits[i]; });
        for (std::size_t i = 0; i < c.count; ++i) {
            EXPECT_EQ(visits[i], 1) << i << " of " << c.count << " on " << c.threads;
        }
        EXPECT_LE(states, std::min<std::size_t>(c.threads, c.count));
    }
}

TEST(ParallelFor, TheFirstFailureStopsTheLoopAndIsRethrown) {
    for (const unsigned threads : {1u, 4u}) {
        std::atomic<int> done{0};
        EXPECT_THROW(parallel_for(100000, threads,
                                  [&](std::size_t i) {
                                      if (i == 10) {
                                          throw std::runtime_error("piece 10");
                                      }
                                      ++done;
                                  }),
                     std::runtime_error);
        if (threads == 1) {
            EXPECT_EQ(done, 10);  // no index after the failure was begun
        }
    }
    // a failing state is a failure of its thread
    EXPECT_THROW(
        parallel_for(
            8, 2, []() -> int { throw std::logic_error("no state"); }, [](int, std::size_t) {}),
        std::logic_error);
}
