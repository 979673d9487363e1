// The indexed pairing of a replace block against the plain every-pair computations.

#include <gtest/gtest.h>

#include <random>

#include "lumenta/engine/detail.h"
#include "lumenta/text/unicode.h"

using namespace lumenta::engine::detail;

namespace {

using Texts = std::vector<std::string>;

std::vector<std::string_view> views(const Texts& texts) {
    return {texts.begin(), texts.end()};
}

// The straightforward candidate scan: the bound of every old/new pair, kept when it reaches
// the threshold, each list in index order.
PairingCandidates scan_candidates(const Texts& olds, const Texts& news, double threshold) {
    Interner interner;
    auto sorted_ids = [&](const std::string& t) {
        std::vector<int> ids;
        for (const auto w : lumenta::text::word_views(t))
            ids.push_back(interner.id(w));
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    std::vector<std::vector<int>> o_ids, n_ids;
    for (const auto& t : olds)
        o_ids.push_back(sorted_ids(t));
    for (const auto& t : news)
        n_ids.push_back(sorted_ids(t));
    PairingCandidates out;
    out.of_old.resize(olds.size());
    out.of_new.resize(news.size());
    for (std::size_t o = 0; o < olds.size(); ++o) {
        for (std::size_t n = 0; n < news.size(); ++n) {
            const auto& x = o_ids[o];
            const auto& y = n_ids[n];
            double bound = 0.0;
            if (x.empty() && y.empty())
                bound = 1.0;
            else if (!x.empty() && !y.empty())
                bound = static_cast<double>(multiset_intersection(x, y)) /
                        static_cast<double>(std::min(x.size(), y.size()));
            if (bound >= threshold) {
                out.of_old[o].push_back({n, bound});
                out.of_new[n].push_back({o, bound});
            }
        }
    }
    return out;
}

// The pairs from the similarity of every pair: mutual first-best pairs at the threshold.
std::vector<std::pair<std::size_t, std::size_t>> every_pair(const Texts& olds, const Texts& news) {
    std::vector<std::vector<double>> sim(olds.size(), std::vector<double>(news.size()));
    for (std::size_t o = 0; o < olds.size(); ++o)
        for (std::size_t n = 0; n < news.size(); ++n)
            sim[o][n] = para_similarity(olds[o], news[n]);
    auto best_new = [&](std::size_t o) {
        std::size_t best = 0;
        for (std::size_t n = 1; n < news.size(); ++n)
            if (sim[o][n] > sim[o][best])
                best = n;
        return best;
    };
    auto best_old = [&](std::size_t n) {
        std::size_t best = 0;
        for (std::size_t o = 1; o < olds.size(); ++o)
            if (sim[o][n] > sim[best][n])
                best = o;
        return best;
    };
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    for (std::size_t n = 0; n < news.size(); ++n) {
        const std::size_t o = best_old(n);
        if (sim[o][n] >= PARA_MATCH_THRESHOLD && best_new(o) == n)
            pairs.emplace_back(o, n);
    }
    return pairs;
}

// A random block: paragraphs of 0 to max_words words from a small vocabulary (so that
// bounds tie and repeat), new paragraphs often edited copies of old ones. No new text equals
// an old one, as in every replace block.
std::pair<Texts, Texts> random_block(std::mt19937& rng, std::size_t max_paragraphs,
                                     std::size_t max_words, std::size_t vocabulary) {
    auto word = [&] { return std::string(1, static_cast<char>('a' + rng() % vocabulary)); };
    auto paragraph = [&] {
        std::string p;
        const std::size_t words = rng() % (max_words + 1);
        for (std::size_t k = 0; k < words; ++k)
            p += (k ? " " : "") + word();
        return p;
    };
    Texts olds, news;
    const std::size_t n_old = 1 + rng() % max_paragraphs;
    const std::size_t n_new = 1 + rng() % max_paragraphs;
    for (std::size_t k = 0; k < n_old; ++k)
        olds.push_back(paragraph());
    for (std::size_t k = 0; k < n_new; ++k) {
        std::string p = rng() % 2 ? paragraph() : olds[rng() % n_old] + " " + word();
        while (std::find(olds.begin(), olds.end(), p) != olds.end())
            p += " " + word();
        news.push_back(p);
    }
    return {olds, news};
}

}  // namespace

TEST(Pairing, IndexFindsExactlyTheCandidatesOfTheFullScan) {
    std::mt19937 rng(20261221);
    for (int run = 0; run < 600; ++run) {
        const bool large = run % 10 == 0;
        const auto [olds, news] = random_block(rng, large ? 60 : 10, large ? 30 : 9,
                                               3 + static_cast<std::size_t>(run % 9));
        for (const double threshold : {PARA_MATCH_THRESHOLD, 0.7, 0.95, 1.0}) {
            const auto got = pairing_candidates(views(olds), views(news), threshold);
            const auto want = scan_candidates(olds, news, threshold);
            ASSERT_EQ(got.of_old, want.of_old) << "run " << run << " threshold " << threshold;
            ASSERT_EQ(got.of_new, want.of_new) << "run " << run << " threshold " << threshold;
        }
    }
}

TEST(Pairing, PrunedSearchEqualsEveryPairSearch) {
    std::mt19937 rng(99);
    for (int run = 0; run < 600; ++run) {
        // Large blocks pair on several threads.
        const bool large = run % 20 == 0;
        const auto [olds, news] = random_block(rng, large ? 150 : 8, large ? 20 : 6,
                                               2 + static_cast<std::size_t>(run % 6));
        ASSERT_EQ(pair_replace_block(views(olds), views(news)), every_pair(olds, news))
            << "run " << run;
    }
}

// Pairs whose bound (c common words over m) is exactly a level of the search, or just below
// it, with the shorter side old or new: the prefixes of the index must be just long enough.
TEST(Pairing, BoundsExactlyAtTheLevels) {
    struct Bound {
        int common;
        int words;
    };
    const std::vector<Bound> bounds = {{1, 1},   {1, 2},   {2, 4},   {3, 5},  {4, 5},   {3, 4},
                                       {6, 10},  {7, 10},  {8, 10},  {9, 10}, {16, 20}, {18, 20},
                                       {19, 20}, {20, 20}, {38, 40}, {39, 40}};
    Texts olds, news;
    for (std::size_t b = 0; b < bounds.size(); ++b) {
        auto words = [&](const char* kind, int from, int to) {
            std::string out;
            for (int k = from; k < to; ++k)
                out += (out.empty() ? "" : " ") + std::string(kind) + std::to_string(b) + "_" +
                       std::to_string(k);
            return out;
        };
        const auto [c, m] = bounds[b];
        const std::string common = words("w", 0, c);
        auto with = [&](const char* kind, int extra) {
            return extra == 0 ? common : common + " " + words(kind, 0, extra);
        };
        olds.push_back(words("w", 0, m));      // m words, c of them in the new ones
        olds.push_back(with("o", m - c + 3));  // longer than the new paragraph of m words
        news.push_back(with("n", m - c));      // m words
        news.push_back(with("l", m - c + 3));  // longer than the old paragraph of m words
    }
    for (const double threshold : {PARA_MATCH_THRESHOLD, 0.6, 0.7, 0.75, 0.8, 0.9, 0.95, 1.0}) {
        const auto got = pairing_candidates(views(olds), views(news), threshold);
        const auto want = scan_candidates(olds, news, threshold);
        EXPECT_EQ(got.of_old, want.of_old) << "threshold " << threshold;
        EXPECT_EQ(got.of_new, want.of_new) << "threshold " << threshold;
    }
    EXPECT_EQ(pair_replace_block(views(olds), views(news)), every_pair(olds, news));
}
