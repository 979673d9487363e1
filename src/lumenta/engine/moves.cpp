// Move detection: deleted runs that reappear as inserted runs elsewhere.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "lumenta/engine/detail.h"
#include "lumenta/engine/parallel.h"
#include "lumenta/engine/sequence_matcher.h"
#include "lumenta/text/unicode.h"

namespace lumenta::engine::detail {

std::string move_key(std::string_view text) {
    return text::collapse_spaces(text);
}

namespace {

// Deletions one parallel chunk of the similar-move search takes, and the least number of
// deletion/insertion pairs for which the search runs on all cores (only speed depends on
// them).
constexpr std::size_t SEARCH_CHUNK = 32;
constexpr std::size_t PARALLEL_SEARCH_MIN = 250'000;

// A deletion or insertion run that may be one end of a move. `index` follows the run when
// pieces are put in place of earlier runs of its paragraph.
struct MoveCandidate {
    std::size_t paragraph = 0;
    std::size_t index = 0;
    std::string key;
    std::vector<int> words;             // word ids of the key, in order
    std::vector<int> sorted;            // the same, sorted
    bool done = false;                  // deletion: turned into a move; insertion: used
    std::vector<std::uint32_t> tokens;  // (word, k-th occurrence) ranks, rarest first
};

// Least common words a deletion of `words` words needs with any insertion for the bound
// 2 * common / total of the similar-move search, computed as there, to reach
// MOVE_SIMILARITY. Common words are at most the insertion's count, and the bound falls as the
// insertion grows, so the least number is that of an insertion made of the common words alone:
// about MOVE_SIMILARITY * words / (2 - MOVE_SIMILARITY). `words` when no number does.
std::size_t needed_common(std::size_t words) {
    const auto reaches = [&](std::size_t c) {
        return 2.0 * static_cast<double>(c) / static_cast<double>(words + c) >= MOVE_SIMILARITY;
    };
    const double least = MOVE_SIMILARITY * static_cast<double>(words) / (2.0 - MOVE_SIMILARITY);
    auto c =
        static_cast<std::size_t>(std::clamp(std::ceil(least), 1.0, static_cast<double>(words)));
    while (c > 1 && reaches(c - 1)) {
        --c;
    }
    while (c < words && !reaches(c)) {
        ++c;
    }
    return c;
}

class MoveDetector {
  public:
    MoveDetector(std::vector<Paragraph>& paragraphs, WorkBudget* budget, Workers& workers)
        : paragraphs_(paragraphs), budget_(budget), workers_(workers) {}

    void run() {
        collect_candidates();
        verbatim_moves();
        index_tokens();
        similar_moves();
    }

  private:
    void collect_candidates() {
        for (std::size_t p = 0; p < paragraphs_.size(); ++p) {
            const auto& runs = paragraphs_[p].runs;
            for (std::size_t k = 0; k < runs.size(); ++k) {
                const Run& r = runs[k];
                if (r.op != Op::del && r.op != Op::insert) {
                    continue;
                }
                std::string key = move_key(r.text);
                if (text::length(key) < MIN_MOVE_CHARS) {
                    continue;
                }
                const auto words = text::word_views(key);
                if (words.size() < MIN_MOVE_WORDS) {
                    continue;
                }
                MoveCandidate c{p, k, {}, interner_.ids(words), {}, false, {}};
                c.key = std::move(key);
                c.sorted = c.words;
                std::sort(c.sorted.begin(), c.sorted.end());
                (r.op == Op::del ? deletions_ : insertions_).push_back(std::move(c));
            }
        }
    }

    // Ranks every (word, k-th occurrence) token by the number of insertions that hold it and
    // indexes the insertions by token. A deletion and an insertion whose similarity bound
    // reaches MOVE_SIMILARITY share at least needed_common() tokens, so the insertion holds
    // one of the deletion's first |d| - needed + 1 tokens (its prefix).
    void index_tokens() {
        std::vector<std::size_t> most(interner_.size(), 0);
        for (const auto* list : {&deletions_, &insertions_}) {
            for (const MoveCandidate& c : *list) {
                for_each_count(c.sorted, [&](std::size_t w, std::size_t n) {
                    most[w] = std::max(most[w], n);
                });
            }
        }
        std::vector<std::size_t> base(most.size() + 1, 0);
        for (std::size_t w = 0; w < most.size(); ++w) {
            base[w + 1] = base[w] + most[w];
        }
        std::vector<std::uint32_t> holders(base.back(), 0);
        for (const MoveCandidate& c : insertions_) {
            for_each_count(c.sorted, [&](std::size_t w, std::size_t n) {
                for (std::size_t k = 0; k < n; ++k) {
                    ++holders[base[w] + k];
                }
            });
        }
        const std::vector<std::uint32_t> rank = rarity_ranks(holders);
        for (auto* list : {&deletions_, &insertions_}) {
            for (MoveCandidate& c : *list) {
                for_each_count(c.sorted, [&](std::size_t w, std::size_t n) {
                    for (std::size_t k = 0; k < n; ++k) {
                        c.tokens.push_back(rank[base[w] + k]);
                    }
                });
                std::sort(c.tokens.begin(), c.tokens.end());
            }
        }
        holds_size_ = rank.size();
        postings_.assign(rank.size(), {});
        for (std::size_t i = 0; i < insertions_.size(); ++i) {
            for (const std::uint32_t t : insertions_[i].tokens) {
                postings_[t].push_back(static_cast<std::uint32_t>(i));
            }
        }
    }

    // Per-thread buffers of the candidate search.
    struct Scratch {
        std::vector<std::uint32_t> stamp;  // per insertion: last query that saw it
        std::uint32_t query = 0;
        std::vector<std::uint32_t> found;
        std::vector<std::uint8_t> holds;  // per token: 1 while the deletion searched holds it
    };

    // The insertions, in order, that share a prefix token with `del`: all those whose bound
    // can reach MOVE_SIMILARITY.
    const std::vector<std::uint32_t>& candidates_of(const MoveCandidate& del, Scratch& s,
                                                    std::uint64_t& work) const {
        if (++s.query == 0) {  // the stamps wrapped round: start afresh
            std::fill(s.stamp.begin(), s.stamp.end(), 0);
            s.query = 1;
        }
        s.found.clear();
        const std::size_t words = del.tokens.size();
        const std::size_t prefix = words - std::min(words, needed_common(words)) + 1;
        for (std::size_t pos = 0; pos < prefix && pos < words; ++pos) {
            const auto& list = postings_[del.tokens[pos]];
            work += list.size();
            for (const std::uint32_t i : list) {
                if (s.stamp[i] != s.query) {
                    s.stamp[i] = s.query;
                    s.found.push_back(i);
                }
            }
        }
        std::sort(s.found.begin(), s.found.end());
        return s.found;
    }

    // The insertions not yet used whose ratio with `del` may reach MOVE_SIMILARITY, in order,
    // with that ratio. Only the insertions of verbatim moves count as used here; the similar
    // moves take theirs afterwards. Charges the work spent.
    std::vector<std::pair<std::uint32_t, double>> partners_of(const MoveCandidate& del,
                                                              Scratch& s) const {
        std::vector<std::pair<std::uint32_t, double>> out;
        std::uint64_t work = 1;
        for (const std::uint32_t t : del.tokens) {
            s.holds[t] = 1;
        }
        // Speedup: only insertions found through the index can reach the threshold; the
        // others would be passed over by the bound test below.
        for (const std::uint32_t at : candidates_of(del, s, work)) {
            const MoveCandidate& ins = insertions_[at];
            if (ins.done) {
                continue;
            }
            ++work;
            const double total = static_cast<double>(del.words.size() + ins.words.size());
            // Speedup: the ratio cannot exceed 2 * common words / total (nor 2 * the smaller
            // word count / total), so a candidate whose bound is below the threshold can never
            // become the chosen partner.
            const auto shorter = static_cast<double>(std::min(del.words.size(), ins.words.size()));
            if (2.0 * shorter / total < MOVE_SIMILARITY) {
                continue;
            }
            // The common tokens are the common words counted with multiplicity (speedup over
            // intersecting the sorted word lists).
            work += ins.tokens.size();
            std::size_t common = 0;
            for (const std::uint32_t t : ins.tokens) {
                common += s.holds[t];
            }
            const double bound = 2.0 * static_cast<double>(common) / total;
            if (bound < MOVE_SIMILARITY) {
                continue;
            }
            SequenceMatcher matcher(del.words, ins.words);
            out.emplace_back(at, 2.0 * static_cast<double>(matcher.matched()) / total);
        }
        for (const std::uint32_t t : del.tokens) {
            s.holds[t] = 0;
        }
        if (budget_ != nullptr) {
            budget_->charge(work, WorkKind::moves);
        }
        return out;
    }

    Run& run_of(const MoveCandidate& c) { return paragraphs_[c.paragraph].runs[c.index]; }

    // Each deletion takes the first unused insertion with the same key (speedup: the
    // insertions of one key are found through a map instead of a scan of all insertions).
    void verbatim_moves() {
        std::unordered_map<std::string_view, std::vector<std::size_t>> by_key;
        for (std::size_t k = 0; k < insertions_.size(); ++k) {
            by_key[insertions_[k].key].push_back(k);
        }
        std::unordered_map<std::string_view, std::size_t> next_of_key;  // first maybe unused
        for (MoveCandidate& del : deletions_) {
            const auto it = by_key.find(del.key);
            if (it == by_key.end()) {
                continue;
            }
            std::size_t& next = next_of_key[del.key];
            const auto& list = it->second;
            while (next < list.size() && insertions_[list[next]].done) {
                ++next;
            }
            if (next == list.size()) {
                continue;
            }
            MoveCandidate& ins = insertions_[list[next]];
            const int id = ++next_id_;
            Run& from = run_of(del);
            Run& to = run_of(ins);
            from.op = Op::move_from;
            from.move_id = id;
            to.op = Op::move_to;
            to.move_id = id;
            ins.done = true;
            del.done = true;
        }
    }

    // Each deletion in turn takes the first insertion not yet used with the highest ratio,
    // if that reaches MOVE_SIMILARITY. The ratios do not depend on the moves made, so the
    // partners of all deletions are found first, on all cores (speedup), and the moves are
    // then made in order.
    void similar_moves() {
        std::vector<std::vector<std::pair<std::uint32_t, double>>> partners(deletions_.size());
        auto make = [&] {
            Scratch s;
            s.stamp.assign(insertions_.size(), 0);
            s.holds.assign(holds_size_, 0);
            return s;
        };
        auto work = [&](Scratch& s, std::size_t from, std::size_t to) {
            for (std::size_t d = from; d < to; ++d) {
                if (!deletions_[d].done) {
                    partners[d] = partners_of(deletions_[d], s);
                }
            }
        };
        if (deletions_.size() * insertions_.size() < PARALLEL_SEARCH_MIN) {
            auto s = make();
            work(s, 0, deletions_.size());
        } else {
            workers_.run(deletions_.size(), SEARCH_CHUNK, make, work);
        }
        for (std::size_t d = 0; d < deletions_.size(); ++d) {
            MoveCandidate& del = deletions_[d];
            if (del.done) {
                continue;
            }
            MoveCandidate* best = nullptr;
            double best_ratio = 0.0;
            for (const auto& [at, ratio] : partners[d]) {
                if (!insertions_[at].done && ratio > best_ratio) {
                    best = &insertions_[at];
                    best_ratio = ratio;
                }
            }
            partners[d] = {};
            if (best == nullptr || best_ratio < MOVE_SIMILARITY) {
                continue;
            }
            if (split_fuzzy_move(del, *best)) {
                best->done = true;
            }
        }
    }

    // Turns a similar deletion/insertion pair into one move per matching stretch, leaving
    // the real differences as deletions and insertions. False (nothing changed) when fewer
    // than MIN_MOVE_WORDS words would move; the numbers taken are not given again.
    bool split_fuzzy_move(const MoveCandidate& del, const MoveCandidate& ins) {
        const std::string del_text = run_of(del).text;
        const std::string ins_text = run_of(ins).text;
        const auto a_tokens = tokenize(del_text);
        const auto b_tokens = tokenize(ins_text);
        Interner interner;
        auto ids = [&](const std::vector<std::string_view>& tokens) {
            std::vector<int> out;
            out.reserve(tokens.size());
            for (const auto t : tokens) {
                out.push_back(interner.id(is_space_token(t) ? std::string_view(" ") : t));
            }
            return out;
        };
        const auto a = ids(a_tokens);
        const auto b = ids(b_tokens);
        auto join = [](const std::vector<std::string_view>& tokens, std::size_t from,
                       std::size_t to) {
            std::string out;
            for (std::size_t k = from; k < to; ++k) {
                out.append(tokens[k]);
            }
            return out;
        };

        std::vector<Run> source;
        std::vector<Run> destination;
        std::size_t moved_words = 0;
        SequenceMatcher matcher(a, b, budget_, WorkKind::moves);
        for (const Opcode& op : matcher.opcodes()) {
            std::string from_text = join(a_tokens, op.i1, op.i2);
            std::string to_text = join(b_tokens, op.j1, op.j2);
            if (op.tag == OpTag::equal) {
                const std::size_t words = text::count_words(from_text);
                if (words > 0) {
                    const int id = ++next_id_;
                    source.push_back({Op::move_from, id, std::move(from_text)});
                    destination.push_back({Op::move_to, id, std::move(to_text)});
                    moved_words += words;
                } else {
                    source.push_back({Op::del, 0, std::move(from_text)});
                    destination.push_back({Op::insert, 0, std::move(to_text)});
                }
                continue;
            }
            if (!from_text.empty()) {
                source.push_back({Op::del, 0, std::move(from_text)});
            }
            if (!to_text.empty()) {
                destination.push_back({Op::insert, 0, std::move(to_text)});
            }
        }
        if (moved_words < MIN_MOVE_WORDS) {
            return false;
        }
        put_pieces(del, std::move(source));
        put_pieces(ins, std::move(destination));
        return true;
    }

    void put_pieces(const MoveCandidate& at, std::vector<Run> pieces) {
        const std::size_t count = pieces.size();
        replace_segment(paragraphs_[at.paragraph], at.index, std::move(pieces));
        // Later candidates of the same paragraph shift with the inserted pieces. Each list is
        // in paragraph order, so the paragraph's candidates are found by a binary search
        // (speedup over a scan of every candidate).
        for (auto* list : {&deletions_, &insertions_}) {
            auto c = std::lower_bound(list->begin(), list->end(), at.paragraph,
                                      [](const MoveCandidate& x, std::size_t paragraph) {
                                          return x.paragraph < paragraph;
                                      });
            for (; c != list->end() && c->paragraph == at.paragraph; ++c) {
                if (c->index > at.index) {
                    c->index = c->index + count - 1;
                }
            }
        }
    }

    std::vector<Paragraph>& paragraphs_;
    WorkBudget* budget_;
    Workers& workers_;
    Interner interner_;
    // Both in paragraph order, then in run order.
    std::vector<MoveCandidate> deletions_;
    std::vector<MoveCandidate> insertions_;
    std::vector<std::vector<std::uint32_t>> postings_;  // token rank -> insertions holding it
    std::size_t holds_size_ = 0;                        // number of tokens
    int next_id_ = 0;
};

}  // namespace

void detect_moves(std::vector<Paragraph>& paragraphs, WorkBudget* budget, Workers* workers) {
    Workers own;  // started only when used
    MoveDetector(paragraphs, budget, workers != nullptr ? *workers : own).run();
}

}  // namespace lumenta::engine::detail
