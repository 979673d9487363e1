// Pairing of old and new paragraphs inside a replace block: mutual best pairs by similarity.
//
// The similarity of two paragraphs never exceeds their bound: the words they have in common
// (a multiset intersection) over the smaller word count, because the matcher can match no
// more than that, and ratio never exceeds containment. A paragraph's best partner is searched
// among the candidates whose bound reaches the threshold, in falling bound order, stopping as
// soon as no remaining bound can reach the best value found.
//
// Candidates are found through an inverted index instead of computing the bound of every
// pair (speedup; the candidates are exactly those of every pair whose bound reaches the
// level). Each paragraph's words become tokens (word, k-th occurrence), so that two
// paragraphs have c words in common exactly when they share c tokens; a paragraph's tokens
// are ordered rarest first. A pair whose bound reaches b shares at least a = ceil(b * m)
// tokens, m being the shorter side's count; so the shorter side's first m - a + 1 tokens (its
// prefix) hold one of them. The longer side is found through the full index of the shorter
// side's prefix tokens, the shorter side through an index of every paragraph's prefix. The
// search runs level by level, high bounds first: a paragraph with a close partner is settled
// at a high level, where prefixes are one or two rare tokens long.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string_view>

#include "lumenta/engine/detail.h"
#include "lumenta/engine/parallel.h"
#include "lumenta/engine/sequence_matcher.h"
#include "lumenta/text/unicode.h"

namespace lumenta::engine::detail {

namespace {

constexpr std::size_t NONE = std::numeric_limits<std::size_t>::max();

// The bound levels of the search, falling; the last is the pairing threshold. Any falling
// sequence gives the same pairs; these settle lightly edited paragraphs early.
constexpr std::array<double, 7> LEVELS = {1.0, 0.95, 0.9, 0.8, 0.7, 0.6, PARA_MATCH_THRESHOLD};

// Paragraphs one parallel chunk of the search takes (only speed depends on it).
constexpr std::size_t CHUNK = 16;
// Paragraphs one parallel chunk of the preparation of a block takes (only speed depends on it).
constexpr std::size_t PREPARE_CHUNK = 128;

struct BlockParagraph {
    std::vector<int> words;             // word ids in order
    std::vector<int> sorted;            // the same ids sorted, for counting occurrences
    std::vector<std::uint32_t> tokens;  // token ranks, rarest first
};

// One list of items per token, stored one after another.
template <typename T>
struct TokenLists {
    std::vector<std::size_t> start;  // list t is items[start[t], start[t + 1])
    std::vector<T> items;

    std::span<const T> operator[](std::size_t t) const {
        return std::span<const T>(items).subspan(start[t], start[t + 1] - start[t]);
    }
};

// One side of a replace block with its indexes.
struct Side {
    std::vector<BlockParagraph> paragraphs;
    std::vector<std::size_t> empty;  // paragraphs without words, in order
    // Paragraphs that hold a token, in order.
    TokenLists<std::uint32_t> postings;
    // (position in its tokens, paragraph) of every paragraph whose prefix at the lowest level
    // holds the token, sorted.
    TokenLists<std::pair<std::uint32_t, std::uint32_t>> prefix_postings;
};

// Least number of common tokens a pair whose shorter side has `m` words (1 or more) needs
// for its bound, as bound_of() computes it, to reach `level`; m when no number does.
std::size_t needed_common(std::size_t m, double level) {
    const auto md = static_cast<double>(m);
    const auto reaches = [&](std::size_t c) { return static_cast<double>(c) / md >= level; };
    auto c = static_cast<std::size_t>(std::clamp(std::ceil(level * md), 1.0, md));
    while (c > 1 && reaches(c - 1)) {
        --c;
    }
    while (c < m && !reaches(c)) {
        ++c;
    }
    return c;
}

// The tokens of a paragraph of `words` words of which a partner with a bound of at least
// `level` holds one, if the paragraph is the shorter side. Never falls as `words` grows.
std::size_t prefix_length(std::size_t words, double level) {
    return words == 0 ? 0 : words - needed_common(words, level) + 1;
}

double bound_of(std::size_t common, std::size_t a_words, std::size_t b_words) {
    if (a_words == 0 && b_words == 0) {
        return 1.0;
    }
    if (a_words == 0 || b_words == 0) {
        return 0.0;
    }
    return static_cast<double>(common) / static_cast<double>(std::min(a_words, b_words));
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
    const auto m = static_cast<double>(matcher.matched());
    const double ratio = 2.0 * m / static_cast<double>(a.words.size() + b.words.size());
    const double containment = m / static_cast<double>(std::min(a.words.size(), b.words.size()));
    return std::max(ratio, containment);
}

// Runs work(from, to) on consecutive ranges covering [0, count), on all cores when the
// count is large. work must write only the outputs of its own indices.
template <typename Work>
void for_all(Workers& workers, std::size_t count, Work&& work) {
    if (count < PARALLEL_PAIRING_MIN) {
        work(std::size_t{0}, count);
        return;
    }
    workers.run(
        count, PREPARE_CHUNK, [] { return 0; },
        [&](int /*state*/, std::size_t from, std::size_t to) { work(from, to); });
}

// Dense ids from 0 for words, in order of first request; the hash of a word is computed by
// the caller (so that it can be done on all cores). Views must outlive the table.
class WordIds {
  public:
    int id(std::string_view word, std::size_t hash) {
        if (2 * (words_.size() + 1) > slots_.size()) {
            grow();
        }
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            Slot& slot = slots_[at];
            if (slot.id < 0) {
                slot = {hash, static_cast<int>(words_.size())};
                words_.push_back(word);
                return slot.id;
            }
            if (slot.hash == hash && words_[static_cast<std::size_t>(slot.id)] == word) {
                return slot.id;
            }
        }
    }

    std::size_t size() const { return words_.size(); }

  private:
    struct Slot {
        std::size_t hash = 0;
        int id = -1;  // -1: free
    };

    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(std::max<std::size_t>(64, 2 * old.size()), Slot{});
        const std::size_t mask = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (slot.id >= 0) {
                std::size_t at = slot.hash & mask;
                while (slots_[at].id >= 0) {
                    at = (at + 1) & mask;
                }
                slots_[at] = slot;
            }
        }
    }

    std::vector<Slot> slots_;  // open addressing, a power of two long, at most half full
    std::vector<std::string_view> words_;
};

class Block {
  public:
    Block(std::span<const std::string_view> old_norm, std::span<const std::string_view> new_norm,
          Workers& workers) {
        old_.paragraphs.resize(old_norm.size());
        new_.paragraphs.resize(new_norm.size());
        const std::size_t count = old_norm.size() + new_norm.size();
        const auto text_of = [&](std::size_t k) {
            return k < old_norm.size() ? old_norm[k] : new_norm[k - old_norm.size()];
        };
        // Words split and hashed on all cores, numbered in order of first occurrence (old
        // paragraphs first) on one thread.
        struct HashedWord {
            std::string_view word;
            std::size_t hash = 0;
        };
        std::vector<std::vector<HashedWord>> words(count);
        for_all(workers, count, [&](std::size_t from, std::size_t to) {
            for (std::size_t k = from; k < to; ++k) {
                for (const std::string_view w : text::word_views(text_of(k))) {
                    words[k].push_back({w, std::hash<std::string_view>{}(w)});
                }
            }
        });
        WordIds ids;
        for (std::size_t k = 0; k < count; ++k) {
            BlockParagraph& p = paragraph(k);
            p.words.reserve(words[k].size());
            for (const HashedWord& w : words[k]) {
                p.words.push_back(ids.id(w.word, w.hash));
            }
        }
        words = {};
        for_all(workers, count, [&](std::size_t from, std::size_t to) {
            for (std::size_t k = from; k < to; ++k) {
                BlockParagraph& p = paragraph(k);
                p.sorted = p.words;
                std::sort(p.sorted.begin(), p.sorted.end());
            }
        });
        for (Side* side : {&old_, &new_}) {
            for (std::size_t k = 0; k < side->paragraphs.size(); ++k) {
                if (side->paragraphs[k].words.empty()) {
                    side->empty.push_back(k);
                }
            }
        }
        build_tokens(ids.size(), workers);
        index(old_);
        index(new_);
    }

    const Side& old_side() const { return old_; }
    const Side& new_side() const { return new_; }
    std::size_t token_count() const { return token_count_; }

  private:
    // Paragraph k of the old paragraphs followed by the new ones.
    BlockParagraph& paragraph(std::size_t k) {
        return k < old_.paragraphs.size() ? old_.paragraphs[k]
                                          : new_.paragraphs[k - old_.paragraphs.size()];
    }

    // Token (w, k) has the number base[w] + k - 1, ranked by how many paragraphs hold it.
    void build_tokens(std::size_t word_count, Workers& workers) {
        std::vector<std::size_t> most(word_count, 0);
        for (const Side* side : {&old_, &new_}) {
            for (const auto& p : side->paragraphs) {
                for_each_count(p.sorted, [&](std::size_t w, std::size_t c) {
                    most[w] = std::max(most[w], c);
                });
            }
        }
        std::vector<std::size_t> base(word_count + 1, 0);
        for (std::size_t w = 0; w < word_count; ++w) {
            base[w + 1] = base[w] + most[w];
        }
        std::vector<std::uint32_t> holders(base[word_count], 0);
        for (const Side* side : {&old_, &new_}) {
            for (const auto& p : side->paragraphs) {
                for_each_count(p.sorted, [&](std::size_t w, std::size_t c) {
                    for (std::size_t k = 0; k < c; ++k) {
                        ++holders[base[w] + k];
                    }
                });
            }
        }
        const std::vector<std::uint32_t> rank = rarity_ranks(holders);
        token_count_ = rank.size();
        for_all(workers, old_.paragraphs.size() + new_.paragraphs.size(),
                [&](std::size_t from, std::size_t to) {
                    for (std::size_t i = from; i < to; ++i) {
                        BlockParagraph& p = paragraph(i);
                        p.tokens.reserve(p.words.size());
                        for_each_count(p.sorted, [&](std::size_t w, std::size_t c) {
                            for (std::size_t k = 0; k < c; ++k) {
                                p.tokens.push_back(rank[base[w] + k]);
                            }
                        });
                        std::sort(p.tokens.begin(), p.tokens.end());
                    }
                });
    }

    // Fills the postings and the prefix postings, each list in order without sorting: the
    // prefix postings are visited position by position, over the paragraphs whose prefix is
    // still longer, in paragraph order.
    void index(Side& side) const {
        const auto& paragraphs = side.paragraphs;
        std::vector<std::uint32_t> prefix(paragraphs.size());
        auto& post = side.postings;
        auto& pre = side.prefix_postings;
        post.start.assign(token_count_ + 1, 0);
        pre.start.assign(token_count_ + 1, 0);
        for (std::size_t k = 0; k < paragraphs.size(); ++k) {
            const auto& tokens = paragraphs[k].tokens;
            prefix[k] = static_cast<std::uint32_t>(prefix_length(tokens.size(), LEVELS.back()));
            for (std::size_t pos = 0; pos < tokens.size(); ++pos) {
                ++post.start[tokens[pos] + 1];
                if (pos < prefix[k]) {
                    ++pre.start[tokens[pos] + 1];
                }
            }
        }
        for (std::size_t t = 0; t < token_count_; ++t) {
            post.start[t + 1] += post.start[t];
            pre.start[t + 1] += pre.start[t];
        }
        std::vector<std::size_t> next(post.start.begin(), post.start.end() - 1);
        post.items.resize(post.start.back());
        for (std::size_t k = 0; k < paragraphs.size(); ++k) {
            for (const std::uint32_t t : paragraphs[k].tokens) {
                post.items[next[t]++] = static_cast<std::uint32_t>(k);
            }
        }
        next.assign(pre.start.begin(), pre.start.end() - 1);
        pre.items.resize(pre.start.back());
        std::vector<std::uint32_t> active;  // paragraphs whose prefix is longer than pos
        for (std::size_t k = 0; k < paragraphs.size(); ++k) {
            if (prefix[k] > 0) {
                active.push_back(static_cast<std::uint32_t>(k));
            }
        }
        for (std::uint32_t pos = 0; !active.empty(); ++pos) {
            std::size_t kept = 0;
            for (const std::uint32_t k : active) {
                const std::uint32_t t = paragraphs[k].tokens[pos];
                pre.items[next[t]++] = {pos, k};
                if (prefix[k] > pos + 1) {
                    active[kept++] = k;
                }
            }
            active.resize(kept);
        }
    }

    Side old_;
    Side new_;
    std::size_t token_count_ = 0;
};

// Per-thread buffers of the candidate search.
struct Scratch {
    std::vector<std::uint32_t> stamp;  // per paragraph of the other side: search that saw it
    std::uint32_t search = 0;
    std::vector<PairCandidate> seen;  // paragraphs seen by this search, with their bounds
    std::vector<PairCandidate> found;
    std::vector<std::uint8_t> holds;       // per token: 1 when the searching paragraph holds it
    std::vector<std::uint32_t> prefix_of;  // prefix lengths of the current level by word count
};

Scratch make_scratch(std::size_t other_count, std::size_t token_count) {
    Scratch s;
    s.stamp.assign(other_count, 0);
    s.holds.assign(token_count, 0);
    return s;
}

// The candidates of one paragraph `q` among the paragraphs of `other`, level by level. Each
// paragraph's bound is computed once, when a probe first meets it.
class CandidateSearch {
  public:
    CandidateSearch(const BlockParagraph& q, const Side& other, Scratch& s)
        : q_(q), other_(other), s_(s) {
        if (++s_.search == 0) {  // the stamps wrapped round: start afresh
            std::fill(s_.stamp.begin(), s_.stamp.end(), 0);
            s_.search = 1;
        }
        s_.seen.clear();
        for (const std::uint32_t t : q_.tokens) {
            s_.holds[t] = 1;
        }
    }

    ~CandidateSearch() {
        for (const std::uint32_t t : q_.tokens) {
            s_.holds[t] = 0;
        }
    }

    CandidateSearch(const CandidateSearch&) = delete;
    CandidateSearch& operator=(const CandidateSearch&) = delete;

    // Puts the paragraphs whose bound is at least `level` (PARA_MATCH_THRESHOLD or above)
    // and below `above` into s.found, in index order. Levels must fall from call to call.
    // Returns the work spent.
    std::uint64_t next_level(double level, double above) {
        s_.found.clear();
        const std::size_t words = q_.words.size();
        if (words == 0) {
            if (1.0 >= level && 1.0 < above) {
                for (const std::size_t n : other_.empty) {
                    s_.found.push_back({n, 1.0});
                }
            }
            return other_.empty.size() + 1;
        }
        std::uint64_t work = 1;
        // Paragraphs at least as long: they hold one of q's prefix tokens.
        const std::size_t prefix = prefix_length(words, level);
        for (; probed_ < prefix; ++probed_) {
            const auto list = other_.postings[q_.tokens[probed_]];
            work += list.size();
            for (const std::uint32_t n : list) {
                if (other_.paragraphs[n].words.size() >= words) {
                    work += see(n);
                }
            }
        }
        // Shorter paragraphs: one of their prefix tokens is among q's tokens. Their prefixes
        // are at most as long as that of a paragraph one word shorter than q.
        const std::size_t shorter_prefix = prefix_length(words - 1, level);
        auto& prefix_of = s_.prefix_of;  // prefix_of[m]: prefix_length(m, level), m < words
        prefix_of.resize(words);
        for (std::size_t m = 0; m < words; ++m) {
            prefix_of[m] = static_cast<std::uint32_t>(prefix_length(m, level));
        }
        for (const std::uint32_t t : q_.tokens) {
            for (const auto& [pos, n] : other_.prefix_postings[t]) {
                if (pos >= shorter_prefix) {
                    break;
                }
                ++work;
                const std::size_t n_words = other_.paragraphs[n].words.size();
                if (n_words < words && pos < prefix_of[n_words]) {
                    work += see(n);
                }
            }
        }
        for (const PairCandidate& c : s_.seen) {
            if (c.bound >= level && c.bound < above) {
                s_.found.push_back(c);
            }
        }
        std::sort(s_.found.begin(), s_.found.end(),
                  [](const PairCandidate& x, const PairCandidate& y) { return x.other < y.other; });
        return work;
    }

  private:
    // Notes paragraph n with its bound unless seen before; returns the work spent.
    std::uint64_t see(std::uint32_t n) {
        if (s_.stamp[n] == s_.search) {
            return 0;
        }
        s_.stamp[n] = s_.search;
        const BlockParagraph& p = other_.paragraphs[n];
        // The common words counted with multiplicity are the common tokens: q's tokens are
        // marked in s.holds (speedup over intersecting the sorted word lists).
        std::size_t common = 0;
        for (const std::uint32_t t : p.tokens) {
            common += s_.holds[t];
        }
        s_.seen.push_back({n, bound_of(common, q_.words.size(), p.words.size())});
        return q_.sorted.size() + p.sorted.size();
    }

    const BlockParagraph& q_;
    const Side& other_;
    Scratch& s_;
    std::size_t probed_ = 0;  // q's prefix tokens probed so far
};

// The first paragraph of `other` with the highest similarity to `q` (at least the
// threshold), or NONE: the answer of visiting every candidate of the threshold by falling
// bound, stopping once no bound can reach the best value. The similarity is always taken
// with the old paragraph first, as the matcher's result may depend on the order.
std::size_t best_partner(const BlockParagraph& q, bool q_is_old, const Side& other, Scratch& s,
                         WorkBudget* budget) {
    std::size_t best = NONE;
    double best_value = 0.0;
    double above = std::numeric_limits<double>::infinity();  // bounds seen at earlier levels
    std::uint64_t work = 0;
    CandidateSearch search(q, other, s);
    for (const double level : LEVELS) {
        work += search.next_level(level, above);
        auto& found = s.found;
        std::sort(found.begin(), found.end(), [](const PairCandidate& x, const PairCandidate& y) {
            return x.bound != y.bound ? x.bound > y.bound : x.other < y.other;
        });
        bool done = false;
        for (const PairCandidate& c : found) {
            if (best != NONE && c.bound < best_value) {
                done = true;
                break;
            }
            if (best != NONE && c.bound == best_value && c.other > best) {
                continue;  // could at most tie, and a tie goes to the earlier paragraph
            }
            const BlockParagraph& p = other.paragraphs[c.other];
            work += q.words.size() + p.words.size();
            const double value = q_is_old ? similarity(q, p) : similarity(p, q);
            if (value < PARA_MATCH_THRESHOLD) {
                continue;
            }
            if (best == NONE || value > best_value || (value == best_value && c.other < best)) {
                best = c.other;
                best_value = value;
            }
        }
        // Every bound still to come is below this level, so below a best value that reaches it.
        if (done || (best != NONE && best_value >= level)) {
            break;
        }
        above = level;
    }
    if (budget != nullptr) {
        budget->charge(work, WorkKind::pairing);
    }
    return best;
}

// best_partner of each paragraph of `queries` listed in `which`, into out[which[k]].
void best_partners(const Block& block, bool queries_are_old, const std::vector<std::size_t>& which,
                   std::vector<std::size_t>& out, WorkBudget* budget, Workers& workers) {
    const Side& queries = queries_are_old ? block.old_side() : block.new_side();
    const Side& other = queries_are_old ? block.new_side() : block.old_side();
    auto make = [&] { return make_scratch(other.paragraphs.size(), block.token_count()); };
    auto work = [&](Scratch& s, std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) {
            out[which[k]] =
                best_partner(queries.paragraphs[which[k]], queries_are_old, other, s, budget);
        }
    };
    if (which.size() < PARALLEL_PAIRING_MIN) {
        auto s = make();
        work(s, 0, which.size());
    } else {
        workers.run(which.size(), CHUNK, make, work);
    }
}

}  // namespace

PairingCandidates pairing_candidates(std::span<const std::string_view> old_norm,
                                     std::span<const std::string_view> new_norm, double threshold) {
    Workers workers;
    const Block block(old_norm, new_norm, workers);
    PairingCandidates out;
    const double level = std::max(threshold, PARA_MATCH_THRESHOLD);
    auto collect = [&](const Side& queries, const Side& other, auto& lists) {
        Scratch s = make_scratch(other.paragraphs.size(), block.token_count());
        for (const auto& q : queries.paragraphs) {
            CandidateSearch(q, other, s).next_level(level, std::numeric_limits<double>::infinity());
            lists.push_back(s.found);
        }
    };
    collect(block.old_side(), block.new_side(), out.of_old);
    collect(block.new_side(), block.old_side(), out.of_new);
    return out;
}

std::vector<std::pair<std::size_t, std::size_t>> pair_replace_block(
    std::span<const std::string_view> old_norm, std::span<const std::string_view> new_norm,
    WorkBudget* budget, Workers* workers) {
    Workers own;  // started only when used
    Workers& threads = workers != nullptr ? *workers : own;
    const Block block(old_norm, new_norm, threads);

    std::vector<std::size_t> all_old(old_norm.size());
    for (std::size_t o = 0; o < all_old.size(); ++o) {
        all_old[o] = o;
    }
    std::vector<std::size_t> best_new(old_norm.size(), NONE);
    best_partners(block, true, all_old, best_new, budget, threads);

    // Only the new paragraphs that are some old paragraph's best need their own best.
    std::vector<bool> wanted(new_norm.size(), false);
    for (const std::size_t n : best_new) {
        if (n != NONE) {
            wanted[n] = true;
        }
    }
    std::vector<std::size_t> asked;
    for (std::size_t n = 0; n < wanted.size(); ++n) {
        if (wanted[n]) {
            asked.push_back(n);
        }
    }
    std::vector<std::size_t> best_old(new_norm.size(), NONE);
    best_partners(block, false, asked, best_old, budget, threads);

    std::vector<std::size_t> partner_of_new(new_norm.size(), NONE);
    for (std::size_t o = 0; o < best_new.size(); ++o) {
        const std::size_t n = best_new[o];
        if (n != NONE && best_old[n] == o) {
            partner_of_new[n] = o;
        }
    }
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    for (std::size_t n = 0; n < partner_of_new.size(); ++n) {
        if (partner_of_new[n] != NONE) {
            pairs.emplace_back(partner_of_new[n], n);
        }
    }
    return pairs;
}

std::vector<std::uint32_t> rarity_ranks(const std::vector<std::uint32_t>& holders) {
    std::vector<std::uint32_t> order(holders.size());
    for (std::size_t t = 0; t < order.size(); ++t) {
        order[t] = static_cast<std::uint32_t>(t);
    }
    std::sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
        return holders[x] != holders[y] ? holders[x] < holders[y] : x < y;
    });
    std::vector<std::uint32_t> rank(order.size());
    for (std::size_t r = 0; r < order.size(); ++r) {
        rank[order[r]] = static_cast<std::uint32_t>(r);
    }
    return rank;
}

}  // namespace lumenta::engine::detail
