// Move detection: deleted runs that reappear as inserted runs elsewhere.

#include <algorithm>

#include "lumenta/engine/detail.h"
#include "lumenta/engine/sequence_matcher.h"
#include "lumenta/text/unicode.h"

namespace lumenta::engine::detail {

std::string move_key(std::string_view text) {
    return text::collapse_spaces(text);
}

namespace {

// A deletion or insertion run that may be one end of a move. `index` follows the segment
// when pieces are put in place of earlier segments of its paragraph.
struct MoveCandidate {
    std::size_t paragraph = 0;
    std::size_t index = 0;
    std::string key;
    std::vector<int> words;   // word ids of the key, in order
    std::vector<int> sorted;  // the same, sorted
    bool done = false;        // deletion: turned into a move; insertion: used
};

class MoveDetector {
  public:
    explicit MoveDetector(std::vector<DiffParagraph>& paragraphs) : paragraphs_(paragraphs) {}

    void run() {
        collect_candidates();
        verbatim_moves();
        similar_moves();
    }

  private:
    void collect_candidates() {
        for (std::size_t p = 0; p < paragraphs_.size(); ++p) {
            const auto& segs = paragraphs_[p].segments;
            for (std::size_t k = 0; k < segs.size(); ++k) {
                const Segment& s = segs[k];
                if (s.op != OP_DELETE && s.op != OP_INSERT) {
                    continue;
                }
                std::string key = move_key(s.text);
                const auto words = text::split_words(key);
                if (text::length(key) < static_cast<std::size_t>(MIN_MOVE_CHARS) ||
                    words.size() < static_cast<std::size_t>(MIN_MOVE_WORDS)) {
                    continue;
                }
                MoveCandidate c{p, k, std::move(key), interner_.ids(words), {}, false};
                c.sorted = c.words;
                std::sort(c.sorted.begin(), c.sorted.end());
                (s.op == OP_DELETE ? deletions_ : insertions_).push_back(std::move(c));
            }
        }
    }

    Segment& segment_of(const MoveCandidate& c) {
        return paragraphs_[c.paragraph].segments[c.index];
    }

    void verbatim_moves() {
        for (MoveCandidate& del : deletions_) {
            for (MoveCandidate& ins : insertions_) {
                if (ins.done || ins.key != del.key) {
                    continue;
                }
                const int id = ++next_id_;
                Segment& from = segment_of(del);
                Segment& to = segment_of(ins);
                from.op = OP_MOVE_FROM;
                from.move_id = id;
                to.op = OP_MOVE_TO;
                to.move_id = id;
                ins.done = true;
                del.done = true;
                break;
            }
        }
    }

    void similar_moves() {
        for (MoveCandidate& del : deletions_) {
            if (del.done) {
                continue;
            }
            MoveCandidate* best = nullptr;
            double best_ratio = 0.0;
            for (MoveCandidate& ins : insertions_) {
                if (ins.done) {
                    continue;
                }
                const double total = static_cast<double>(del.words.size() + ins.words.size());
                // Speedup: the ratio cannot exceed 2 * common words / total, so a candidate
                // whose bound is below the threshold, or cannot beat the best so far, can
                // never become the chosen partner.
                const double bound = 2.0 * multiset_intersection(del.sorted, ins.sorted) / total;
                if (bound < MOVE_SIMILARITY || bound <= best_ratio) {
                    continue;
                }
                SequenceMatcher matcher(del.words, ins.words);
                const double ratio = 2.0 * matcher.matched() / total;
                if (ratio > best_ratio) {
                    best = &ins;
                    best_ratio = ratio;
                }
            }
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
        const std::string del_text = segment_of(del).text;
        const std::string ins_text = segment_of(ins).text;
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
        auto join = [](const std::vector<std::string_view>& tokens, int from, int to) {
            std::string out;
            for (int k = from; k < to; ++k) {
                out.append(tokens[static_cast<std::size_t>(k)]);
            }
            return out;
        };

        std::vector<Segment> source;
        std::vector<Segment> destination;
        std::size_t moved_words = 0;
        SequenceMatcher matcher(a, b);
        for (const Opcode& op : matcher.opcodes()) {
            std::string from_text = join(a_tokens, op.i1, op.i2);
            std::string to_text = join(b_tokens, op.j1, op.j2);
            if (op.tag == OpTag::equal) {
                const std::size_t words = text::count_words(from_text);
                if (words > 0) {
                    const int id = ++next_id_;
                    source.push_back({OP_MOVE_FROM, std::move(from_text), id});
                    destination.push_back({OP_MOVE_TO, std::move(to_text), id});
                    moved_words += words;
                } else {
                    source.push_back({OP_DELETE, std::move(from_text), 0});
                    destination.push_back({OP_INSERT, std::move(to_text), 0});
                }
                continue;
            }
            if (!from_text.empty()) {
                source.push_back({OP_DELETE, std::move(from_text), 0});
            }
            if (!to_text.empty()) {
                destination.push_back({OP_INSERT, std::move(to_text), 0});
            }
        }
        if (moved_words < static_cast<std::size_t>(MIN_MOVE_WORDS)) {
            return false;
        }
        put_pieces(del, std::move(source));
        put_pieces(ins, std::move(destination));
        return true;
    }

    void put_pieces(const MoveCandidate& at, std::vector<Segment> pieces) {
        const std::size_t count = pieces.size();
        replace_segment(paragraphs_[at.paragraph], at.index, std::move(pieces));
        // Later candidates of the same paragraph shift with the inserted pieces.
        for (auto* list : {&deletions_, &insertions_}) {
            for (MoveCandidate& c : *list) {
                if (c.paragraph == at.paragraph && c.index > at.index) {
                    c.index = c.index + count - 1;
                }
            }
        }
    }

    std::vector<DiffParagraph>& paragraphs_;
    Interner interner_;
    std::vector<MoveCandidate> deletions_;
    std::vector<MoveCandidate> insertions_;
    int next_id_ = 0;
};

}  // namespace

void detect_moves(std::vector<DiffParagraph>& paragraphs) {
    MoveDetector(paragraphs).run();
}

}  // namespace lumenta::engine::detail
