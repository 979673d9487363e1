#pragma once

// The steps of the DOCX reader.

#include <libxml/tree.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "lumenta/extract/docx_model.h"
#include "lumenta/extract/extract.h"

namespace lumenta::extract::detail {

// Raw scan of "word/document.xml" for the revision marks "<w:ins ", "<w:del ",
// "<w:moveFrom ", "<w:moveTo ", "<w:rPrChange ", "<w:pPrChange ". Never throws.
bool docx_has_tracked_changes(const std::filesystem::path& path);
// The same scan over the bytes of a main part.
bool docx_part_has_tracked_changes(std::string_view document_xml);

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
