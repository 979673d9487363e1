#pragma once

// A small object model of a WordprocessingML document, on top of the package module: the
// body and its children, paragraphs with their style, own properties and runs, tables with
// rows and cells, and the style sheet. Elements are recognised by namespace URI and local
// name; both the transitional and the strict main namespace are accepted.
//
// Property readers return nothing when a property is not set and throw ExtractError when it
// is set to a value that cannot be read; callers decide how far such a failure reaches.

#include <libxml/tree.h>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lumenta/package/xml.h"
#include "lumenta/package/zip_reader.h"

namespace lumenta::extract::docx {

// True for an element of the WordprocessingML main namespace with this local name.
bool is_w(const xmlNode* node, std::string_view local);
// The first child element of the main namespace with this local name, or null.
const xmlNode* w_child(const xmlNode* node, std::string_view local);
// An attribute in the element's own namespace (w:val on a w:jc ...), or nothing.
std::optional<std::string> w_attr(const xmlNode* node, std::string_view local);

struct Style {
    std::string id;
    std::string name;      // as written, e.g. "heading 1" or "Normal"; empty when unnamed
    std::string type;      // "paragraph", "character", "table", "numbering"
    std::string based_on;  // id of the base style; empty when none
    bool is_default = false;
    const xmlNode* element = nullptr;  // the w:style element
};

struct Styles {
    std::vector<Style> list;
    std::unordered_map<std::string, std::size_t> by_id_index;

    const Style* by_id(std::string_view id) const;
    // Exact name first, then ignoring ASCII case ("heading 1" is shown as "Heading 1").
    const Style* by_name(std::string_view name) const;
    const Style* default_paragraph_style() const;
    const Style* base_of(const Style& style) const;
};

// Font name (w:rFonts, ASCII slot, else high-ANSI slot) and size in half-points (w:sz) of a
// style's own run properties.
std::optional<std::string> style_font(const Style& style);
std::optional<int> style_size_halfpt(const Style& style);

struct Document {
    package::XmlDocument main;         // the main document part
    package::XmlDocument styles_part;  // null when the package has none
    Styles styles;
    const xmlNode* body = nullptr;  // null when the main part has no body
};

// The name of the main part: the target of the package relationship, else
// "word/document.xml". Never throws for a damaged relationship part.
std::string main_part_name(const package::ZipReader& zip);

// Opens the document of a package: the main part named by the package relationships (else
// "word/document.xml") and its style part. Throws PackageError for a damaged package or main
// part; a damaged style or relationship part reads as absent.
Document open_document(const package::ZipReader& zip);
// The same with the main part `main_name` already read as `main_bytes`.
Document open_document(const package::ZipReader& zip, std::string_view main_name,
                       std::string_view main_bytes);

// The paragraph's style: its w:pStyle, else (or when that id is unknown) the default
// paragraph style; null when there is neither.
const Style* paragraph_style(const Document& doc, const xmlNode* p);
// The paragraph's own properties, in twips (negative values as written).
std::optional<int> left_indent_twips(const xmlNode* p);
// Signed first-line indentation: a hanging indentation is negative.
std::optional<int> first_line_indent_twips(const xmlNode* p);
// The w:jc value, e.g. "center"; empty when unset.
std::string alignment(const xmlNode* p);

// The runs a reader sees, in order: direct runs and those inside hyperlinks, smart tags,
// custom XML, inline content controls, simple fields and insertions; runs of deletions are
// left out.
std::vector<const xmlNode*> paragraph_runs(const xmlNode* p);
// Visible text of a run: text, tabs as "\t", breaks as a space, non-breaking hyphens as "-".
std::string run_text(const xmlNode* r);
// A toggle property set on the run itself (w:b, w:i ...): true/false when set.
std::optional<bool> run_toggle(const xmlNode* r, std::string_view local);
// True when the run itself sets an underline other than "none".
bool run_underline(const xmlNode* r);
std::optional<std::string> run_font(const xmlNode* r);
std::optional<int> run_size_halfpt(const xmlNode* r);
// The paragraph's visible text: the text of paragraph_runs, concatenated.
std::string paragraph_text(const xmlNode* p);

// Counts of the generated blocks a reader left out: block-level content controls of the
// document-part galleries "Table of Contents" and "Bibliography", whose entries Word
// regenerates on every edit.
struct SkippedBlocks {
    int tables_of_contents = 0;
    int bibliographies = 0;
};

// True for a content control (w:sdt) whose w:sdtPr/w:docPartObj/w:docPartGallery is one of
// the generated galleries above; counts it in `skipped` when given.
bool is_generated_block(const xmlNode* sdt, SkippedBlocks* skipped = nullptr);

// The rows of a table (also those wrapped in row-level content controls).
std::vector<const xmlNode*> table_rows(const xmlNode* tbl);
// One entry per w:tc of a row; a merged cell appears once, continuation cells of a vertical
// merge as their own (usually empty) entries.
std::vector<const xmlNode*> row_cells(const xmlNode* tr);
// The paragraphs of a cell in order, those of nested tables and content controls included;
// generated blocks are left out and counted in `skipped` when given.
std::vector<const xmlNode*> cell_paragraphs(const xmlNode* tc, SkippedBlocks* skipped = nullptr);
// The plain texts of the cell's paragraphs joined with single spaces.
std::string cell_text(const xmlNode* tc, SkippedBlocks* skipped = nullptr);

// A measure in twips: a plain number of twips or a universal measure ("12.7mm", "36pt",
// "1in" ...), points x 20 truncated. Throws ExtractError for anything else.
int parse_twips(std::string_view value);
// A size in half-points: a plain number or a universal measure, points x 2 truncated.
int parse_half_points(std::string_view value);

}  // namespace lumenta::extract::docx
