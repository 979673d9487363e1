// Pairing of old and new paragraphs inside a replace block: mutual best pairs by similarity.

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "lumenta/engine/detail.h"
#include "lumenta/engine/sequence_matcher.h"
#include "lumenta/text/unicode.h"

namespace lumenta::engine::detail {

namespace {

struct BlockParagraph {
    std::vector<int> words;   // word ids in order
    std::vector<int> sorted;  // the same ids sorted, for multiset intersections
};

std::vector<BlockParagraph> prepare(const std::vector<std::string>& texts, Interner& interner) {
    std::vector<BlockParagraph> out;
    out.reserve(texts.size());
    for (const auto& t : texts) {
        BlockParagraph p;
        p.words = interner.ids(text::split_words(t));
        p.sorted = p.words;
        std::sort(p.sorted.begin(), p.sorted.end());
        out.push_back(std::move(p));
    }
    return out;
}

// para_similarity on prepared word ids.
double similarity(const BlockParagraph& a, const BlockParagraph& b) {
    if (a.words.empty() && b.words.empty()) {
        return 1.0;
    }
    if (a.words.empty() || b.words.empty()) {
        return 0.0;
    }
    SequenceMatcher matcher(a.words, b.words);
    const double m = matcher.matched();
    const double ratio = 2.0 * m / static_cast<double>(a.words.size() + b.words.size());
    const double containment = m / static_cast<double>(std::min(a.words.size(), b.words.size()));
    return std::max(ratio, containment);
}

// An upper bound of similarity(): the matched count never exceeds the multiset
// intersection, and ratio never exceeds containment.
double similarity_bound(const BlockParagraph& a, const BlockParagraph& b) {
    if (a.words.empty() && b.words.empty()) {
        return 1.0;
    }
    if (a.words.empty() || b.words.empty()) {
        return 0.0;
    }
    const double common = multiset_intersection(a.sorted, b.sorted);
    return common / static_cast<double>(std::min(a.words.size(), b.words.size()));
}

struct Candidate {
    int other = 0;
    double bound = 0.0;
};

// Index of the first candidate with the highest exact similarity (at least the threshold),
// or -1. Candidates are visited by falling bound; the search stops once no remaining bound
// can reach the best value, so the answer is that of a full scan.
int best_partner(std::vector<Candidate>& candidates, auto&& exact) {
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& x, const Candidate& y) {
        return x.bound != y.bound ? x.bound > y.bound : x.other < y.other;
    });
    int best = -1;
    double best_value = 0.0;
    for (const Candidate& c : candidates) {
        if (best >= 0 && c.bound < best_value) {
            break;
        }
        if (best >= 0 && c.bound == best_value && c.other > best) {
            continue;  // could at most tie, and a tie goes to the earlier paragraph
        }
        const double s = exact(c.other);
        if (s < PARA_MATCH_THRESHOLD) {
            continue;
        }
        if (best < 0 || s > best_value || (s == best_value && c.other < best)) {
            best = c.other;
            best_value = s;
        }
    }
    return best;
}

}  // namespace

std::vector<std::pair<int, int>> pair_replace_block(const std::vector<std::string>& old_norm,
                                                    const std::vector<std::string>& new_norm) {
    Interner interner;
    const auto olds = prepare(old_norm, interner);
    const auto news = prepare(new_norm, interner);
    const int n_old = static_cast<int>(olds.size());
    const int n_new = static_cast<int>(news.size());

    // Only pairs whose bound reaches the threshold can pair (speedup: the exact similarity
    // of every other pair is below the threshold as well).
    std::vector<std::vector<Candidate>> by_old(olds.size());
    std::vector<std::vector<Candidate>> by_new(news.size());
    for (int o = 0; o < n_old; ++o) {
        for (int n = 0; n < n_new; ++n) {
            const double bound = similarity_bound(olds[static_cast<std::size_t>(o)],
                                                  news[static_cast<std::size_t>(n)]);
            if (bound >= PARA_MATCH_THRESHOLD) {
                by_old[static_cast<std::size_t>(o)].push_back({n, bound});
                by_new[static_cast<std::size_t>(n)].push_back({o, bound});
            }
        }
    }

    std::unordered_map<long long, double> cache;
    auto exact = [&](int o, int n) {
        const long long key = static_cast<long long>(o) * (n_new + 1) + n;
        auto it = cache.find(key);
        if (it != cache.end()) {
            return it->second;
        }
        const double s =
            similarity(olds[static_cast<std::size_t>(o)], news[static_cast<std::size_t>(n)]);
        cache.emplace(key, s);
        return s;
    };

    std::vector<int> best_new(olds.size(), -1);
    for (int o = 0; o < n_old; ++o) {
        best_new[static_cast<std::size_t>(o)] =
            best_partner(by_old[static_cast<std::size_t>(o)], [&](int n) { return exact(o, n); });
    }
    std::vector<std::optional<int>> best_old(news.size());
    auto best_old_of = [&](int n) {
        auto& slot = best_old[static_cast<std::size_t>(n)];
        if (!slot) {
            slot = best_partner(by_new[static_cast<std::size_t>(n)],
                                [&](int o) { return exact(o, n); });
        }
        return *slot;
    };

    std::vector<std::pair<int, int>> pairs;
    std::vector<int> partner_of_new(news.size(), -1);
    for (int o = 0; o < n_old; ++o) {
        const int n = best_new[static_cast<std::size_t>(o)];
        if (n >= 0 && best_old_of(n) == o) {
            partner_of_new[static_cast<std::size_t>(n)] = o;
        }
    }
    for (int n = 0; n < n_new; ++n) {
        if (partner_of_new[static_cast<std::size_t>(n)] >= 0) {
            pairs.emplace_back(partner_of_new[static_cast<std::size_t>(n)], n);
        }
    }
    return pairs;
}

}  // namespace lumenta::engine::detail
