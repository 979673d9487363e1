// The pruned pairing of a replace block against the plain every-pair computation.

#include <gtest/gtest.h>

#include <random>

#include "lumenta/engine/detail.h"

using namespace lumenta::engine::detail;

namespace {

std::vector<std::pair<int, int>> every_pair(const std::vector<std::string>& olds,
                                            const std::vector<std::string>& news) {
    const auto n_old = static_cast<int>(olds.size());
    const auto n_new = static_cast<int>(news.size());
    std::vector<std::vector<double>> sim(olds.size(), std::vector<double>(news.size()));
    for (int o = 0; o < n_old; ++o)
        for (int n = 0; n < n_new; ++n)
            sim[o][n] = para_similarity(olds[o], news[n]);
    auto best_new = [&](int o) {
        int best = -1;
        for (int n = 0; n < n_new; ++n)
            if (best < 0 || sim[o][n] > sim[o][best])
                best = n;
        return best;
    };
    auto best_old = [&](int n) {
        int best = -1;
        for (int o = 0; o < n_old; ++o)
            if (best < 0 || sim[o][n] > sim[best][n])
                best = o;
        return best;
    };
    std::vector<std::pair<int, int>> pairs;
    for (int n = 0; n < n_new; ++n) {
        const int o = best_old(n);
        if (o >= 0 && sim[o][n] >= PARA_MATCH_THRESHOLD && best_new(o) == n)
            pairs.emplace_back(o, n);
    }
    return pairs;
}

}  // namespace

TEST(Pairing, PrunedSearchEqualsEveryPairSearch) {
    std::mt19937 rng(99);
    const std::vector<std::string> vocabulary{"a", "b", "c", "d", "e", "f"};
    for (int run = 0; run < 400; ++run) {
        auto paragraph = [&] {
            std::string p;
            const int words = static_cast<int>(rng() % 7);
            for (int k = 0; k < words; ++k)
                p += (k ? " " : "") + vocabulary[rng() % vocabulary.size()];
            return p;
        };
        std::vector<std::string> olds, news;
        const int n_old = 1 + static_cast<int>(rng() % 8);
        const int n_new = 1 + static_cast<int>(rng() % 8);
        for (int k = 0; k < n_old; ++k)
            olds.push_back(paragraph());
        for (int k = 0; k < n_new; ++k) {
            std::string p = paragraph();
            // A replace block never holds the same text on both sides.
            while (std::find(olds.begin(), olds.end(), p) != olds.end())
                p += " g";
            news.push_back(p);
        }
        ASSERT_EQ(pair_replace_block(olds, news), every_pair(olds, news)) << "run " << run;
    }
}
