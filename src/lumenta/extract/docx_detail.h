#pragma once

// The steps of the DOCX reader.

#include <libxml/tree.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lumenta/extract/docx_model.h"
#include "lumenta/extract/extract.h"

namespace lumenta::extract::detail {

// Raw scan of "word/document.xml" for the revision marks "<w:ins ", "<w:del ",
// "<w:moveFrom ", "<w:moveTo ", "<w:rPrChange ", "<w:pPrChange ". Never throws.
bool docx_has_tracked_changes(const std::filesystem::path& path);
// The same scan over the bytes of a main part.
bool docx_part_has_tracked_changes(std::string_view document_xml);

// The same answer as docx_part_has_tracked_changes over the serialised tree (libxml2 writes
// "<w:ins " for a w:ins element with an attribute or a namespace declaration, and comments,
// processing instructions and CDATA sections as they are), without serialising it.
bool docx_tree_has_tracked_changes(const xmlDoc* doc);

// The paragraphs of a document's body as the DOCX reader reads them: one per paragraph and
// table row, empty ones at both ends dropped. `with_revisions` reads through tracked changes
// in `revision_mode` (see extract); formats are read only `with_formats` (else left empty).
struct DocxBody {
    std::vector<std::string> paragraphs;
    std::vector<ParaFormat> formats;
    std::vector<std::string> not_compared;  // as ExtractedDocument::not_compared
};
DocxBody read_docx_body(const docx::Document& doc, bool with_revisions,
                        std::string_view revision_mode, bool with_formats);

// The paragraph's text with tracked changes accepted (any mode but "original") or rejected
// ("original").
std::string docx_paragraph_text_with_revisions(const xmlNode* p, std::string_view revision_mode);

// The paragraph's format: heading level from its style name, its own indentation and
// alignment, emphasis, font and size of its first visible run, completed from the style
// chain and the given defaults (size in half-points, 0: none).
ParaFormat docx_para_format(const docx::Document& doc, const xmlNode* p,
                            std::string_view default_font = {}, int default_size_halfpt = 0);
// (font, size in half-points) of the style named "Normal"; font empty and size 22 when unset.
std::pair<std::string, int> docx_defaults(const docx::Document& doc);
// First font and first size met on the style and up to seven of its base styles; font
// empty and size 0 when none.
std::pair<std::string, int> style_chain_font(const docx::Styles& styles, const docx::Style* style);
// The part before the first ";", trimmed: "Arial;Arial" gives "Arial".
std::string clean_font_name(std::string_view name);

}  // namespace lumenta::extract::detail
