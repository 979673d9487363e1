#pragma once

// The parts of the read-back that its two roads share: the edits that make a view of a
// written redline, the sentinels that bracket what the reader reads, and the two roads.

#include <libxml/tree.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "lumenta/verify/readback.h"

namespace lumenta::verify::detail {

// A paragraph that no document holds; it brackets what the reader reads so that its dropping
// of empty paragraphs at both ends cannot shift the read-back against the redline.
inline constexpr std::string_view SENTINEL = "ParaLoomReadBackSentinel7F3A";

inline constexpr std::string_view MAIN_PART = "word/document.xml";

enum class View { accepted, rejected };

// The DOCX reader's revision mode that gives the view.
inline std::string_view revision_mode(View view) {
    return view == View::accepted ? "final" : "original";
}

[[noreturn]] void throw_unreadable(const std::filesystem::path& file);

// The paragraph that starts the appendix (it holds output_docx::APPENDIX_BOOKMARK).
bool is_appendix_start(const xmlNode* node);
// The paragraph's mark, or the row, carries the revision that the view undoes.
bool paragraph_mark_goes(const xmlNode* p, View view);
bool row_goes(const xmlNode* node, View view);
bool is_text_box(const xmlNode* node);

// Removes the rows that the view removes, or every text box, below `node`; what lies inside a
// removed element goes with it.
void remove_rows(xmlNode* node, View view);
void remove_text_boxes(xmlNode* node);

// Moves the content of `p` (all but its properties) to the front of `next`'s content and
// removes `p`: a paragraph whose mark goes joins the one after it.
void join_into(xmlNode* p, xmlNode* next);
// join_into for every paragraph whose mark goes and that a paragraph follows, in every
// container below `container` (body, cells).
void join_paragraphs(xmlNode* container, View view);

// A new paragraph holding SENTINEL, not yet in the tree; it uses the main namespace's
// declaration in scope at `body`.
xmlNode* sentinel(xmlNode* body);
// The reader's paragraphs without the two sentinels; throws when they are not at both ends.
std::vector<std::string> unbracket(std::vector<std::string> paragraphs,
                                   const std::filesystem::path& file);
// Empty paragraphs at both ends go, as they go when the reader reads a document.
void strip_empty_ends(std::vector<std::string>& paragraphs);

// The whole main part parsed into one tree and edited once per view.
ReadBack read_back_tree(const std::filesystem::path& redline);

// Thrown where the stream meets input it does not take; the tree road reads the part then.
struct StreamRefused {};

// The main part streamed, at most `batch_blocks` body blocks per batch; both views in one
// pass, or one pass each on two threads (the rejected view's sink is then called from the
// second). Returns whether the appendix was found. The sinks may have taken paragraphs when
// it throws.
bool read_back_stream(const std::filesystem::path& redline, std::size_t batch_blocks,
                      const ParagraphSink& accepted, const ParagraphSink& rejected,
                      bool two_threads);

}  // namespace lumenta::verify::detail
