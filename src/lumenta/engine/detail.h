#pragma once

// The steps of compare(), exposed for tests. Texts are UTF-8.
//
// Inside the engine an operation is an Op and a paragraph a Paragraph of Runs; the model's
// texts ("equal", "insert", ...) appear only where to_model() hands the result over.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lumenta/engine/model.h"
#include "lumenta/engine/work_budget.h"

namespace lumenta::engine::detail {

// ---- tuning constants ----

// Least similarity (0.0 to 1.0) at which an old and a new paragraph of a replace block may
// be paired; below it they count as deleted and inserted.
inline constexpr double PARA_MATCH_THRESHOLD = 0.5;
// Most words of context (a count, 0 or more) that a schedule row carries.
inline constexpr std::size_t CONTEXT_WORDS = 6;
// Most characters (code points) of a paragraph's end that a paragraph-mark row carries.
inline constexpr std::size_t MARK_CONTEXT_CHARS = 60;
// Least characters (code points, 1 or more) of a common beginning or ending that the
// refinement splits off a replacement as unchanged text.
inline constexpr std::size_t MIN_COMMON = 4;
// A run whose move key has fewer characters (code points) is never a move candidate.
inline constexpr std::size_t MIN_MOVE_CHARS = 15;
// A run whose move key has fewer words is never a move candidate; also the least number of
// moved words for a similar pair to count as a move.
inline constexpr std::size_t MIN_MOVE_WORDS = 3;
// Least word similarity (the matcher's ratio, 0.0 to 1.0) of a similar move.
inline constexpr double MOVE_SIMILARITY = 0.75;
// Replace blocks with fewer old paragraphs than this pair on the calling thread; larger
// ones spread over the cores (a count, 1 or more; only speed depends on it).
inline constexpr std::size_t PARALLEL_PAIRING_MIN = 64;

// ---- operations and inner paragraphs ----

enum class Op : std::uint8_t { equal, insert, del, move_from, move_to };

// The model's text of an operation: "equal", "insert", "delete", "move_from", "move_to".
const char* op_text(Op op);
// The operation of a model text; "equal" for an unknown one.
Op op_from_text(std::string_view text);

// A run of text with one operation: the engine's form of a Segment.
struct Run {
    Op op = Op::equal;
    int move_id = 0;  // > 0 only on move_from/move_to, shared by both ends of a move
    std::string text;
    friend bool operator==(const Run&, const Run&) = default;
};

// The engine's form of a DiffParagraph. `fmt` points into the format list handed to
// compare() and is valid as long as that list.
struct Paragraph {
    std::vector<Run> runs;
    Op break_op = Op::equal;
    const ParaFormat* fmt = nullptr;

    std::string plain_old() const;  // equal + delete + move_from texts
    std::string plain_new() const;  // equal + insert + move_to texts
};

// The model's paragraphs; moves the texts out of `paragraphs`.
std::vector<DiffParagraph> to_model(std::vector<Paragraph>&& paragraphs);

// A list of texts held as views. A text equal to the one it was derived from is a view of
// that one; only the others are stored here. Views stay valid while the list and the
// texts it was derived from live (moving the list keeps them).
class TextList {
  public:
    void push_view(std::string_view text) { views_.push_back(text); }
    void push_owned(std::string text) { views_.push_back(owned_.emplace_back(std::move(text))); }
    std::string_view operator[](std::size_t k) const { return views_[k]; }
    std::size_t size() const { return views_.size(); }
    std::span<const std::string_view> views() const { return views_; }

  private:
    std::deque<std::string> owned_;  // a deque keeps its strings in place as it grows
    std::vector<std::string_view> views_;
};

// ---- tokens and normalisation ----

// Maximal runs of white space and of non-white space; joined they give the text back.
std::vector<std::string_view> tokenize(std::string_view text);
bool is_space_token(std::string_view token);
std::string norm_token(std::string_view token, const CompareOptions& options);
std::string norm_para(std::string_view text, const CompareOptions& options);
// norm_para of a text whose words are already joined with single spaces.
std::string norm_collapsed(std::string collapsed, const CompareOptions& options);
// Each text split into words and joined with single spaces (views where that changes nothing).
TextList collapse_all(std::span<const std::string_view> texts);
// norm_collapsed of each collapsed text (views where that changes nothing).
TextList normalise_all(std::span<const std::string_view> collapsed, const CompareOptions& options);
// max(ratio, containment) of the word sequences of two normalised texts.
double para_similarity(std::string_view a, std::string_view b);

// Number of elements two sorted id sequences have in common, counted with multiplicity.
std::size_t multiset_intersection(std::span<const int> x, std::span<const int> y);

// Maps texts to dense ids from 0 for the sequence matcher; keeps a copy of each text.
class Interner {
  public:
    int id(std::string_view text);
    std::vector<int> ids(std::span<const std::string_view> texts);
    std::size_t size() const { return ids_.size(); }

  private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };
    std::unordered_map<std::string, int, Hash, std::equal_to<>> ids_;
};

// Dense ids from 0 for two lists of texts, equal texts getting equal ids. Copies no text.
std::pair<std::vector<int>, std::vector<int>> intern_both(std::span<const std::string_view> a,
                                                          std::span<const std::string_view> b);

// ---- token stream ----

class Workers;  // parallel.h

struct StreamItem {
    Op op = Op::equal;       // equal, insert or delete
    bool mark = false;       // true: the paragraph mark (PARA_BREAK) that closes a paragraph
    std::string_view token;  // a token (empty for a mark); a view into compare()'s texts
};
using TokenStream = std::vector<StreamItem>;

void emit_equal_paragraph(TokenStream& stream, std::string_view text);
void emit_side_paragraph(TokenStream& stream, std::string_view text, Op op);
void emit_word_diff(TokenStream& stream, std::string_view old_text, std::string_view new_text,
                    const CompareOptions& options, WorkBudget* budget = nullptr);
// `old_norm`/`new_norm` are norm_para() of the block's paragraphs.
void emit_replace_block(TokenStream& stream, std::span<const std::string_view> old_block,
                        std::span<const std::string_view> new_block,
                        std::span<const std::string_view> old_norm,
                        std::span<const std::string_view> new_norm, const CompareOptions& options,
                        WorkBudget* budget = nullptr, Workers* workers = nullptr);
// `old_norm`/`new_norm` are norm_para() of the paragraphs. The stream holds views of the
// paragraph texts. Large replace blocks, and many small ones at once, are compared on
// `workers` (threads of its own when none are given).
TokenStream two_stage_stream(std::span<const std::string_view> old_paragraphs,
                             std::span<const std::string_view> new_paragraphs,
                             std::span<const std::string_view> old_norm,
                             std::span<const std::string_view> new_norm,
                             const CompareOptions& options, WorkBudget* budget = nullptr,
                             Workers* workers = nullptr);

// A possible partner of a paragraph in a replace block: the paragraph's index on the other
// side and the bound of their similarity (common words over the smaller word count).
struct PairCandidate {
    std::size_t other = 0;
    double bound = 0.0;
    friend bool operator==(const PairCandidate&, const PairCandidate&) = default;
};
struct PairingCandidates {
    std::vector<std::vector<PairCandidate>> of_old;  // per old paragraph, new ones in order
    std::vector<std::vector<PairCandidate>> of_new;  // per new paragraph, old ones in order
};
// The candidates whose bound reaches `threshold` (PARA_MATCH_THRESHOLD or above), as the
// pairing's index finds them.
PairingCandidates pairing_candidates(std::span<const std::string_view> old_norm,
                                     std::span<const std::string_view> new_norm, double threshold);

// Calls f(id, count) for every run of equal ids in a sorted id list, in order.
template <typename F>
void for_each_count(const std::vector<int>& sorted, F&& f) {
    for (std::size_t k = 0; k < sorted.size();) {
        std::size_t e = k;
        while (e < sorted.size() && sorted[e] == sorted[k]) {
            ++e;
        }
        f(static_cast<std::size_t>(sorted[k]), e - k);
        k = e;
    }
}

// The rank of each token when tokens are ordered from the rarest (fewest holders) to the
// commonest, ties by token number: the order in which the candidate indexes of the pairing
// and the similar-move search are probed.
std::vector<std::uint32_t> rarity_ranks(const std::vector<std::uint32_t>& holders);

// The pairs (old index, new index) of a replace block, in the order of the new paragraphs.
// Large blocks are paired on `workers` (threads of its own when none are given).
std::vector<std::pair<std::size_t, std::size_t>> pair_replace_block(
    std::span<const std::string_view> old_norm, std::span<const std::string_view> new_norm,
    WorkBudget* budget = nullptr, Workers* workers = nullptr);

std::vector<Paragraph> stream_to_paragraphs(const TokenStream& stream);
void coalesce(std::vector<Paragraph>& paragraphs);

// ---- replacement refinement ----

void refine_replacements(std::vector<Paragraph>& paragraphs);
std::vector<Run> split_common(std::string_view old_text, std::string_view new_text);
bool is_boundary(std::u32string_view text, std::size_t pos);
std::string common_prefix_at_boundary(std::string_view a, std::string_view b);
std::string common_suffix_at_boundary(std::string_view a, std::string_view b);
// Puts `pieces` in the place of the run at `index`.
void replace_segment(Paragraph& paragraph, std::size_t index, std::vector<Run> pieces);

// ---- moves ----

std::string move_key(std::string_view text);
// Large searches run on `workers` (threads of its own when none are given).
void detect_moves(std::vector<Paragraph>& paragraphs, WorkBudget* budget = nullptr,
                  Workers* workers = nullptr);

// ---- formats, schedule, statistics ----

// The paragraph texts come normalised for the search: collapse_all() of each side.
int assign_formats(std::vector<Paragraph>& paragraphs, const TextList& old_collapsed,
                   const std::vector<ParaFormat>* old_formats, const TextList& new_collapsed,
                   const std::vector<ParaFormat>* new_formats);
std::vector<ChangeRecord> build_change_list(const std::vector<Paragraph>& paragraphs);
std::string context(const std::vector<Run>& runs, std::size_t idx);

}  // namespace lumenta::engine::detail
