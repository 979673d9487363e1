// Paragraph alignment, word comparison and assembly into result paragraphs.

#include <algorithm>
#include <deque>
#include <memory>
#include <unordered_map>

#include "lumenta/engine/detail.h"
#include "lumenta/engine/parallel.h"
#include "lumenta/engine/sequence_matcher.h"
#include "lumenta/text/unicode.h"

namespace lumenta::engine::detail {

namespace {

// A whole paragraph goes into the stream as one item (speedup): its tokens would all carry
// the same operation, so the first coalesce would join them into exactly this text, and the
// white-space rule never applies inside a run of one operation.
void append_whole(TokenStream& stream, std::string_view text, Op op) {
    if (!text.empty()) {
        stream.push_back({op, false, text});
    }
}

void append_mark(TokenStream& stream, Op op) {
    stream.push_back({op, true, {}});
}

}  // namespace

void emit_equal_paragraph(TokenStream& stream, std::string_view text) {
    append_whole(stream, text, Op::equal);
    append_mark(stream, Op::equal);
}

void emit_side_paragraph(TokenStream& stream, std::string_view text, Op op) {
    append_whole(stream, text, op);
    append_mark(stream, op);
}

void emit_word_diff(TokenStream& stream, std::string_view old_text, std::string_view new_text,
                    const CompareOptions& options, WorkBudget* budget) {
    const auto old_tokens = tokenize(old_text);
    const auto new_tokens = tokenize(new_text);
    // Ids of the normalised tokens (norm_token), keyed by views: a token that normalisation
    // leaves as it is is not copied.
    std::unordered_map<std::string_view, int> ids;
    std::deque<std::string> normalised;
    auto id_of = [&](std::string_view t) {
        std::string_view key = t;
        if (t != PARA_BREAK && is_space_token(t)) {
            key = options.ignore_multiple_spaces ? std::string_view(" ") : t;
        } else if (t != PARA_BREAK && (options.ignore_case || options.ignore_punctuation)) {
            std::string n = norm_token(t, options);
            if (n != t) {
                key = normalised.emplace_back(std::move(n));
            }
        }
        return ids.emplace(key, static_cast<int>(ids.size())).first->second;
    };
    std::vector<int> a;
    std::vector<int> b;
    a.reserve(old_tokens.size());
    b.reserve(new_tokens.size());
    for (const auto t : old_tokens) {
        a.push_back(id_of(t));
    }
    for (const auto t : new_tokens) {
        b.push_back(id_of(t));
    }
    auto put = [&](const std::vector<std::string_view>& tokens, std::size_t from, std::size_t to,
                   Op op) {
        for (std::size_t k = from; k < to; ++k) {
            stream.push_back({op, false, tokens[k]});
        }
    };
    SequenceMatcher matcher(a, b, budget, WorkKind::words);
    for (const Opcode& op : matcher.opcodes()) {
        switch (op.tag) {
            case OpTag::equal:
                put(new_tokens, op.j1, op.j2, Op::equal);
                break;
            case OpTag::del:
                put(old_tokens, op.i1, op.i2, Op::del);
                break;
            case OpTag::ins:
                put(new_tokens, op.j1, op.j2, Op::insert);
                break;
            case OpTag::replace:
                put(old_tokens, op.i1, op.i2, Op::del);
                put(new_tokens, op.j1, op.j2, Op::insert);
                break;
        }
    }
    append_mark(stream, Op::equal);
}

namespace {

// Pairs one parallel chunk of the word comparisons takes (only speed depends on it).
constexpr std::size_t WORD_DIFF_CHUNK = 32;

// The word comparisons of a block's pairs. With many pairs they are computed ahead of the
// block's emission on all cores (the items of pair k are range_[k] of chunk k /
// WORD_DIFF_CHUNK); with few, each is computed when its pair is emitted.
class PairDiffs {
  public:
    PairDiffs(const std::vector<std::pair<std::size_t, std::size_t>>& pairs,
              std::span<const std::string_view> old_block,
              std::span<const std::string_view> new_block, const CompareOptions& options,
              WorkBudget* budget, Workers& workers)
        : pairs_(pairs),
          old_block_(old_block),
          new_block_(new_block),
          options_(options),
          budget_(budget) {
        if (pairs.size() < PARALLEL_PAIRING_MIN) {
            return;
        }
        chunks_.resize((pairs.size() + WORD_DIFF_CHUNK - 1) / WORD_DIFF_CHUNK);
        range_.resize(pairs.size());
        workers.run(
            pairs.size(), WORD_DIFF_CHUNK, [] { return 0; },
            [&](int /*state*/, std::size_t from, std::size_t to) {
                TokenStream& items = chunks_[from / WORD_DIFF_CHUNK];
                for (std::size_t k = from; k < to; ++k) {
                    range_[k].first = items.size();
                    emit(items, k);
                    range_[k].second = items.size();
                }
            });
    }

    // Appends the items of pair k to `stream`.
    void append(TokenStream& stream, std::size_t k) const {
        if (chunks_.empty()) {
            emit(stream, k);
            return;
        }
        const TokenStream& items = chunks_[k / WORD_DIFF_CHUNK];
        stream.insert(stream.end(), items.begin() + static_cast<std::ptrdiff_t>(range_[k].first),
                      items.begin() + static_cast<std::ptrdiff_t>(range_[k].second));
    }

  private:
    void emit(TokenStream& stream, std::size_t k) const {
        emit_word_diff(stream, old_block_[pairs_[k].first], new_block_[pairs_[k].second], options_,
                       budget_);
    }

    const std::vector<std::pair<std::size_t, std::size_t>>& pairs_;
    std::span<const std::string_view> old_block_;
    std::span<const std::string_view> new_block_;
    const CompareOptions& options_;
    WorkBudget* budget_;
    std::vector<TokenStream> chunks_;
    std::vector<std::pair<std::size_t, std::size_t>> range_;
};

}  // namespace

void emit_replace_block(TokenStream& stream, std::span<const std::string_view> old_block,
                        std::span<const std::string_view> new_block,
                        std::span<const std::string_view> old_norm,
                        std::span<const std::string_view> new_norm, const CompareOptions& options,
                        WorkBudget* budget, Workers* workers) {
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    Workers own;  // started only when used
    Workers& threads = workers != nullptr ? *workers : own;
    const auto pairs = pair_replace_block(old_norm, new_norm, budget, &threads);
    std::vector<std::size_t> pair_of_new(new_block.size(), none);
    std::vector<bool> paired_old(old_block.size(), false);
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        pair_of_new[pairs[k].second] = k;
        paired_old[pairs[k].first] = true;
    }
    const PairDiffs diffs(pairs, old_block, new_block, options, budget, threads);
    std::vector<bool> emitted(old_block.size(), false);
    std::size_t next_unpaired = 0;  // old paragraphs before it are paired or emitted
    for (std::size_t n = 0; n < new_block.size(); ++n) {
        const std::size_t k = pair_of_new[n];
        if (k == none) {
            emit_side_paragraph(stream, new_block[n], Op::insert);
            continue;
        }
        const std::size_t o = pairs[k].first;
        for (; next_unpaired < o; ++next_unpaired) {
            if (!paired_old[next_unpaired] && !emitted[next_unpaired]) {
                emit_side_paragraph(stream, old_block[next_unpaired], Op::del);
                emitted[next_unpaired] = true;
            }
        }
        diffs.append(stream, k);
        emitted[o] = true;
    }
    for (std::size_t k = 0; k < old_block.size(); ++k) {
        if (!emitted[k]) {
            emit_side_paragraph(stream, old_block[k], Op::del);
        }
    }
}

namespace {

// Replace blocks with fewer paragraphs than this (both sides together) never use threads of
// their own, so many of them can be compared at once, each on one thread.
constexpr std::size_t SMALL_BLOCK = PARALLEL_PAIRING_MIN;
// Small blocks one parallel chunk takes (only speed depends on it).
constexpr std::size_t SMALL_BLOCK_CHUNK = 4;

bool is_small_block(const Opcode& op) {
    return (op.i2 - op.i1) + (op.j2 - op.j1) < SMALL_BLOCK;
}

}  // namespace

TokenStream two_stage_stream(std::span<const std::string_view> old_paragraphs,
                             std::span<const std::string_view> new_paragraphs,
                             std::span<const std::string_view> old_norm,
                             std::span<const std::string_view> new_norm,
                             const CompareOptions& options, WorkBudget* budget, Workers* workers) {
    const auto [a, b] = intern_both(old_norm, new_norm);
    TokenStream stream;
    stream.reserve(2 * std::max(old_paragraphs.size(), new_paragraphs.size()));
    const std::vector<Opcode> ops = SequenceMatcher(a, b, budget, WorkKind::alignment).opcodes();
    Workers own;  // started only when used
    Workers& threads = workers != nullptr ? *workers : own;
    const auto replace_block = [&](TokenStream& out, const Opcode& op, Workers* block_workers) {
        emit_replace_block(out, old_paragraphs.subspan(op.i1, op.i2 - op.i1),
                           new_paragraphs.subspan(op.j1, op.j2 - op.j1),
                           old_norm.subspan(op.i1, op.i2 - op.i1),
                           new_norm.subspan(op.j1, op.j2 - op.j1), options, budget, block_workers);
    };
    // A document edited all through aligns into many small replace blocks between equal
    // paragraphs; they are independent, so with enough of them they are compared ahead on all
    // cores, and their streams are put in place below. A block's stream is the same on any
    // thread.
    std::vector<const Opcode*> small;
    std::size_t small_paragraphs = 0;
    for (const Opcode& op : ops) {
        if (op.tag == OpTag::replace && is_small_block(op)) {
            small.push_back(&op);
            small_paragraphs += (op.i2 - op.i1) + (op.j2 - op.j1);
        }
    }
    std::vector<TokenStream> small_streams;
    if (small.size() > 1 && small_paragraphs >= PARALLEL_PAIRING_MIN) {
        small_streams.resize(small.size());
        threads.run(
            // A small block starts no threads: each thread gives its blocks a set it never
            // starts.
            small.size(), SMALL_BLOCK_CHUNK, [] { return std::make_unique<Workers>(); },
            [&](const std::unique_ptr<Workers>& unused, std::size_t from, std::size_t to) {
                for (std::size_t k = from; k < to; ++k) {
                    replace_block(small_streams[k], *small[k], unused.get());
                }
            });
    }
    std::size_t next_small = 0;
    for (const Opcode& op : ops) {
        switch (op.tag) {
            case OpTag::equal:
                for (std::size_t j = op.j1; j < op.j2; ++j) {
                    emit_equal_paragraph(stream, new_paragraphs[j]);
                }
                break;
            case OpTag::del:
                for (std::size_t i = op.i1; i < op.i2; ++i) {
                    emit_side_paragraph(stream, old_paragraphs[i], Op::del);
                }
                break;
            case OpTag::ins:
                for (std::size_t j = op.j1; j < op.j2; ++j) {
                    emit_side_paragraph(stream, new_paragraphs[j], Op::insert);
                }
                break;
            case OpTag::replace:
                if (!small_streams.empty() && is_small_block(op)) {
                    const TokenStream& ahead = small_streams[next_small++];
                    stream.insert(stream.end(), ahead.begin(), ahead.end());
                } else {
                    replace_block(stream, op, &threads);
                }
                break;
        }
    }
    return stream;
}

std::vector<Paragraph> stream_to_paragraphs(const TokenStream& stream) {
    std::vector<Paragraph> paragraphs;
    paragraphs.reserve(static_cast<std::size_t>(
        std::count_if(stream.begin(), stream.end(), [](const StreamItem& s) { return s.mark; })));
    // Each paragraph's runs are allocated once, at their number (speedup over growing them).
    for (std::size_t from = 0; from < stream.size();) {
        std::size_t mark = from;
        while (mark < stream.size() && !stream[mark].mark) {
            ++mark;
        }
        if (mark == stream.size()) {
            break;  // items after the last mark close no paragraph
        }
        Paragraph& p = paragraphs.emplace_back();
        p.break_op = stream[mark].op;
        p.runs.reserve(mark - from);
        for (std::size_t k = from; k < mark; ++k) {
            p.runs.push_back({stream[k].op, 0, std::string(stream[k].token)});
        }
        from = mark + 1;
    }
    return paragraphs;
}

namespace {

bool is_blank(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    std::size_t i = 0;
    while (i < text.size()) {
        if (!text::is_space(text::next_code_point(text, i))) {
            return false;
        }
    }
    return true;
}

}  // namespace

namespace {

bool on_new_side(Op op) {
    return op == Op::equal || op == Op::insert || op == Op::move_to;
}
bool on_old_side(Op op) {
    return op == Op::equal || op == Op::del || op == Op::move_from;
}

// True when the blank run k may join its neighbours' change: the side that then no longer
// reads it (the new side for deletions, the old side for insertions) still has white space,
// or a paragraph end, where it stood. Otherwise the two words around it would run together.
bool blank_may_join(const std::vector<Run>& runs, std::size_t k) {
    const bool new_side_loses = !on_new_side(runs[k - 1].op);
    const auto reads = [new_side_loses](Op op) {
        return new_side_loses ? on_new_side(op) : on_old_side(op);
    };
    const auto is_space_at = [](std::string_view text, bool last) {
        const auto cps = text::to_u32(last ? text.substr(text.size() > 4 ? text.size() - 4 : 0)
                                           : text.substr(0, 4));
        return !cps.empty() && text::is_space(last ? cps.back() : cps.front());
    };
    for (std::size_t j = k - 1; j-- > 0;) {
        if (reads(runs[j].op) && !runs[j].text.empty()) {
            if (is_space_at(runs[j].text, true)) {
                return true;
            }
            for (std::size_t i = k + 2; i < runs.size(); ++i) {
                if (reads(runs[i].op) && !runs[i].text.empty()) {
                    return is_space_at(runs[i].text, false);
                }
            }
            return true;  // the paragraph ends on this side
        }
    }
    return true;  // the paragraph starts on this side
}

}  // namespace

void coalesce(std::vector<Paragraph>& paragraphs) {
    for (Paragraph& p : paragraphs) {
        auto& runs = p.runs;
        // An unchanged blank between two like changes joins them, unless a side would then
        // lose the only space between two words.
        for (std::size_t k = 1; k + 1 < runs.size(); ++k) {
            Run& r = runs[k];
            if (r.op == Op::equal && runs[k - 1].op == runs[k + 1].op &&
                runs[k - 1].op != Op::equal && is_blank(r.text) && blank_may_join(runs, k)) {
                r.op = runs[k - 1].op;
            }
        }
        // Joins in place: `kept` runs are final, the rest is still to be visited.
        std::size_t kept = 0;
        for (std::size_t k = 0; k < runs.size(); ++k) {
            if (kept > 0 && runs[kept - 1].op == runs[k].op &&
                runs[kept - 1].move_id == runs[k].move_id) {
                runs[kept - 1].text += runs[k].text;
            } else {
                if (kept != k) {
                    runs[kept] = std::move(runs[k]);
                }
                ++kept;
            }
        }
        runs.resize(kept);
    }
}

}  // namespace lumenta::engine::detail
