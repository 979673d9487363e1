#pragma once

// Internals of the native Word mode, visible to tests.

#include <libxml/tree.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "lumenta/engine/model.h"
#include "lumenta/package/xml.h"
#include "lumenta/platform/temp_dir.h"

namespace lumenta::native_docx::detail {

// True for a WordprocessingML element with this local name, or with any of these names.
bool is_w(const xmlNode* node, std::string_view local);
bool is_w_any(const xmlNode* node, std::initializer_list<std::string_view> locals);

// --- paragraph access --------------------------------------------------------------------

// Every w:p below the root's w:body in document order, an element before its children, so a
// text box's paragraphs follow the paragraph that anchors them. The fallback copy of
// alternate content (mc:Fallback) repeats what mc:Choice holds and is left out. Empty when
// the root has no w:body.
std::vector<xmlNode*> paragraph_elements(const xmlNode* root);
// The same walk below any node (a header, footer or note).
std::vector<xmlNode*> paragraphs_below(const xmlNode* node);

// The paragraph's own text: w:t texts and w:tab as spaces, no-break spaces as spaces, runs of
// white space collapsed to one space, trimmed. Deleted text (w:delText), field instructions,
// breaks and the paragraphs of text boxes inside it (they are paragraphs of their own) do not
// count.
std::string paragraph_text(const xmlNode* p);

// White space as the paragraph text and the character format map see it: any Unicode white
// space or the no-break space; runs of it become one space.
bool is_text_space(char32_t c);

// The unpacked package: the folder owns every entry as a file; `document` is the parsed main
// part, `texts` the paragraph_text of each element of paragraph_elements of its root.
struct NativePackage {
    platform::TempDir folder;
    package::XmlDocument document;
    std::vector<std::string> texts;
};

// Unpacks a DOCX into a fresh "paraloom_native_" folder and reads its main part. Throws when
// the file is no ZIP archive, holds an unsafe entry name, lacks word/document.xml, holds XML
// that does not parse or has no WordprocessingML body.
NativePackage extract_docx_native(const std::filesystem::path& path);

// The trimmed, upper-cased texts of the paragraph's non-empty w:instrText, in order.
std::vector<std::string> field_instructions(const xmlNode* p);
// True when the paragraph's fields must not be rebuilt: a table of contents field, or any
// field other than PAGEREF / FILENAME in a paragraph with visible text.
bool has_field(const xmlNode* p);

// A deep copy of an element (of this or another document), not yet in a tree, in the
// document of `context`, whose names and attributes use the namespace declarations in scope
// there, so inserting it near `context` repeats no declaration. Elements and attributes of
// namespaces the target does not declare are left out; so are comments.
xmlNode* copy_in_scope(const xmlNode* node, xmlNode* context);

// --- revision mark-up --------------------------------------------------------------------

inline constexpr std::string_view COLOR_DEL = "C00000";
inline constexpr std::string_view COLOR_INS = "0050B3";
inline constexpr std::string_view COLOR_MOVE = "00873C";

// Source of the revision ids of one build. The first id is one above max(5000, the largest
// w:id already present in the parts being written into), so no id collides with a bookmark,
// comment or earlier revision of the document.
struct Ids {
    long long value = 5000;
    std::string next() { return std::to_string(++value); }
};

// Everything the mark-up of one build shares.
struct Revision {
    Ids* ids = nullptr;
    std::string author;
    std::string move_author;
    std::string date;  // "%Y-%m-%dT%H:%M:%SZ"
    bool flat = false;
};

// The names of run properties in schema order.
extern const std::vector<std::string_view> RPR_ORDER;

// One entry per character of the paragraph text: the w:rPr it takes its format from (or
// null). Entries from one source run share one pointer; each collapsed space has its own.
struct CharFormatMap {
    std::vector<const xmlNode*> rpr;
    // Copies made for collapsed spaces; they belong to the map.
    std::vector<package::XmlNodeList> owned;
};

// Inline objects of the revised paragraph that carry no text of their own (drawings, note
// and comment references, breaks, special hyphens, bookmarks and comment ranges), each with
// the number of text characters before it. The mark-up puts them back at their place.
struct Keeper {
    std::size_t position = 0;
    xmlNode* node = nullptr;       // moved, not copied: text boxes inside stay the same nodes
    const xmlNode* rpr = nullptr;  // properties of the run it stood in, or null
    bool in_run = false;           // a run child (put back inside a new run) or a paragraph mark
};

// The map and, with `keep_inline`, the keepers of a paragraph, read before it is rebuilt.
struct ParagraphSource {
    CharFormatMap map;
    std::vector<Keeper> keepers;
};
ParagraphSource read_paragraph_source(xmlNode* p, bool keep_inline);
CharFormatMap char_format_map(const xmlNode* p);
// The copy of an element's run properties without b, bCs, i, iCs, u, strike, dstrike.
package::XmlNodeList rpr_without_emphasis(const xmlNode* rpr);
bool starts_with_tab(const xmlNode* p);

void sort_rpr(xmlNode* rpr);
void apply_revision_style(xmlNode* rpr, std::string_view op);

// Rewrites p to show `para`. `keep_inline` keeps the paragraph's drawings, references,
// breaks and bookmarks at their places (for elements of the revised document; a paragraph
// rebuilt from the old document has none that would resolve here).
void inject_paragraph(xmlNode* p, const engine::DiffParagraph& para, const Revision& rev,
                      bool keep_inline = true);
void mark_paragraph_mark(xmlNode* p, std::string_view op, const Revision& rev);

// --- assembly ----------------------------------------------------------------------------

// What writing one result into one part did.
struct ApplyReport {
    // Result paragraphs left unmarked: field-protected ones, and deleted ones that had no
    // place (a part whose every paragraph was deleted).
    std::vector<std::size_t> unmarked;
    // Per result paragraph, the element that shows its text (a replaced paragraph's old text
    // may share its replacement's); null for a deleted one that had no place.
    std::vector<const xmlNode*> holder;
};

// Writes `result` into the paragraphs `elements` of a part, whose paragraph texts are
// `texts` (one per element, as the comparison read them). `container` receives deleted
// paragraphs that have no successor.
// `old_elements` (may be empty) are the old part's paragraphs, templates of deleted ones.
// The result paragraphs whose mark survives correspond one to one, in order, to `elements`.
// Throws when the result does not correspond to the elements (a paragraph whose new text is
// not the element's text), before anything is changed.
ApplyReport apply_result(const std::vector<xmlNode*>& elements,
                         const std::vector<std::string>& texts, xmlNode* container,
                         const engine::CompareResult& result, const Revision& rev,
                         const std::vector<xmlNode*>& old_elements);

// The paragraphs of the part below `part_root` once `report` is applied, in document order,
// each as the indices of the result paragraphs whose texts it shows (the old one first when a
// replaced paragraph shares its replacement's); a deleted paragraph stands where it was placed
// (a replaced one before its replacement), which need not be its place in the result, and one
// that had no place stands alone after the paragraph before it.
std::vector<std::vector<std::size_t>> shown_paragraphs(const ApplyReport& report,
                                                       const xmlNode* part_root,
                                                       const engine::CompareResult& result);

// Marks as inserted every table row among the elements' rows whose paragraphs are all
// wholly inserted, so that rejecting every change removes the row and not only its text.
void mark_inserted_rows(const std::vector<xmlNode*>& elements, const Revision& rev);

void clean_deleted_ppr(xmlNode* ppr);
// Builds the element of a deleted paragraph (from `source` of another document, or empty)
// and places it after `after` when given, else before `anchor`, else at the end of
// `container`. Null when none is given.
xmlNode* build_deleted_element(const xmlNode* source, xmlNode* anchor, xmlNode* container,
                               xmlNode* after = nullptr);

// Accepts the tracked changes below `root`: inserted and moved-in content unwrapped, deleted
// and moved-out content removed with its ranges, formatting changes dropped, inserted
// paragraph marks and rows made ordinary. A deleted paragraph mark stays: accepting it would
// join two paragraphs. The paragraph text (which reads accepted text) does not change.
void accept_revisions(xmlNode* root);

// Removes move-range starts and ends whose partner is gone (a rebuilt paragraph drops the
// ranges it held).
void remove_unpaired_move_ranges(xmlNode* root);

// --- other parts -------------------------------------------------------------------------

// (kind "header"/"footer", type "default"/"first"/"even", section index) -> file in word/.
using HfKey = std::tuple<std::string, std::string, int>;
// Built from the parsed main part and word/_rels/document.xml.rels of the package folder.
struct HfReferences {
    std::map<HfKey, std::string> parts;
    std::vector<HfKey> order;  // sections in order, references in their order
};
HfReferences hf_reference_map(const xmlNode* root, const std::filesystem::path& package_dir);

// The targets, below word/, of the main part's relationships whose type ends in `type_tail`
// ("/header", "/footnotes" ...), by relationship id.
std::map<std::string, std::string> relationship_targets(const std::filesystem::path& package_dir,
                                                        std::string_view type_tail);

// What a pass over secondary parts (headers, footers, notes) found: the compared results in
// order, with the paragraphs left unmarked in each.
struct PartResult {
    engine::CompareResult result;
    std::vector<std::size_t> unmarked;
};

// Compares the headers and footers of the revised package folder with those of the old
// package folder (each shared part once) and writes the differences into the revised parts.
std::vector<PartResult> compare_headers_footers(const std::filesystem::path& revised_dir,
                                                const xmlNode* revised_root,
                                                const std::filesystem::path& old_dir,
                                                const xmlNode* old_root,
                                                const engine::CompareOptions& options,
                                                const Revision& rev);
// The same for footnotes and endnotes: all notes of one kind as one sequence of paragraphs,
// in the order the main part refers to them.
std::vector<PartResult> compare_notes(const std::filesystem::path& revised_dir,
                                      const xmlNode* revised_root,
                                      const std::filesystem::path& old_dir, const xmlNode* old_root,
                                      const engine::CompareOptions& options, const Revision& rev);

// The largest numeric w:id in the XML parts below word/ of the folder (0 when none).
long long largest_id(const std::filesystem::path& package_dir);

// Appends `part` to `into`: its paragraphs, its changes renumbered after those of `into`
// (paragraph indices shifted), its word counts. Returns the offset of its paragraphs.
std::size_t append_result(engine::CompareResult& into, const engine::CompareResult& part);

}  // namespace lumenta::native_docx::detail
