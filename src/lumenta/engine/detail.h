#pragma once

// The steps of compare(), exposed for tests. Texts are UTF-8.

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lumenta/engine/model.h"

namespace lumenta::engine::detail {

inline constexpr double PARA_MATCH_THRESHOLD = 0.5;
inline constexpr int CONTEXT_WORDS = 6;
inline constexpr int MIN_COMMON = 4;
inline constexpr int MIN_MOVE_CHARS = 15;
inline constexpr int MIN_MOVE_WORDS = 3;
inline constexpr double MOVE_SIMILARITY = 0.75;

// ---- tokens and normalisation ----

// Maximal runs of white space and of non-white space; joined they give the text back.
std::vector<std::string_view> tokenize(std::string_view text);
bool is_space_token(std::string_view token);
std::string norm_token(std::string_view token, const CompareOptions& options);
std::string norm_para(std::string_view text, const CompareOptions& options);
// norm_para of a text whose words are already joined with single spaces.
std::string norm_collapsed(std::string collapsed, const CompareOptions& options);
// Each text split into words and joined with single spaces.
std::vector<std::string> collapse_all(const std::vector<std::string>& texts);
// max(ratio, containment) of the word sequences of two normalised texts.
double para_similarity(std::string_view a, std::string_view b);

// Number of elements two sorted id sequences have in common, counted with multiplicity.
int multiset_intersection(const std::vector<int>& x, const std::vector<int>& y);

// Maps texts to dense ids for the sequence matcher.
class Interner {
  public:
    int id(std::string_view text);
    std::vector<int> ids(const std::vector<std::string>& texts);

  private:
    std::unordered_map<std::string, int> ids_;
};

// ---- token stream ----

struct StreamItem {
    std::string op;     // "equal", "insert" or "delete"
    std::string token;  // a token, or PARA_BREAK closing a paragraph
};
using TokenStream = std::vector<StreamItem>;

void emit_equal_paragraph(TokenStream& stream, std::string_view text);
void emit_side_paragraph(TokenStream& stream, std::string_view text, const std::string& op);
void emit_word_diff(TokenStream& stream, std::string_view old_text, std::string_view new_text,
                    const CompareOptions& options);
void emit_replace_block(TokenStream& stream, const std::vector<std::string>& old_block,
                        const std::vector<std::string>& new_block, const CompareOptions& options);
// `old_collapsed`/`new_collapsed` are collapse_all() of the paragraphs.
TokenStream two_stage_stream(const std::vector<std::string>& old_paragraphs,
                             const std::vector<std::string>& new_paragraphs,
                             const CompareOptions& options,
                             const std::vector<std::string>& old_collapsed,
                             const std::vector<std::string>& new_collapsed);

// The pairs (old index, new index) of a replace block, in the order of the new paragraphs.
std::vector<std::pair<int, int>> pair_replace_block(const std::vector<std::string>& old_norm,
                                                    const std::vector<std::string>& new_norm);

std::vector<DiffParagraph> stream_to_paragraphs(const TokenStream& stream);
void coalesce(std::vector<DiffParagraph>& paragraphs);

// ---- replacement refinement ----

void refine_replacements(std::vector<DiffParagraph>& paragraphs);
std::vector<Segment> split_common(std::string_view old_text, std::string_view new_text);
bool is_boundary(std::u32string_view text, std::size_t pos);
std::string common_prefix_at_boundary(std::string_view a, std::string_view b);
std::string common_suffix_at_boundary(std::string_view a, std::string_view b);
// Puts `pieces` in the place of the segment at `index`.
void replace_segment(DiffParagraph& paragraph, std::size_t index, std::vector<Segment> pieces);

// ---- moves ----

std::string move_key(std::string_view text);
void detect_moves(std::vector<DiffParagraph>& paragraphs);

// ---- formats, schedule, statistics ----

// The paragraph texts come normalised for the search: collapse_all() of each side.
int assign_formats(std::vector<DiffParagraph>& paragraphs,
                   const std::vector<std::string>& old_collapsed,
                   const std::vector<ParaFormat>* old_formats,
                   const std::vector<std::string>& new_collapsed,
                   const std::vector<ParaFormat>* new_formats);
std::vector<ChangeRecord> build_change_list(const std::vector<DiffParagraph>& paragraphs);
std::string context(const std::vector<Segment>& segments, std::size_t idx);

}  // namespace lumenta::engine::detail
