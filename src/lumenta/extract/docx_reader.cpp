/*
 * Reads a DOCX file into paragraph texts with a format for each. extract_docx opens the package,
 * decides once whether tracked changes are present and hands the tree to read_docx_body, whose
 * BodyReader walks the body and gathers text and format as pairs. The pairs are trimmed at both
 * ends and only then split, which keeps the two lists aligned. Generated blocks met in the body or
 * in table cells share one counter, which becomes the not_compared list. The revision checks
 * answer false on failure, whereas errors in opening the document leave extract_docx as
 * exceptions.
 */
#include "lumenta/extract/docx_reader.h"

#include "lumenta/extract/docx_detail.h"
#include "lumenta/extract/readers.h"
#include "lumenta/package/xml_walk.h"
#include "lumenta/package/zip_reader.h"
#include "lumenta/platform/doc_conversion.h"

namespace lumenta::extract {

namespace {

// Empty cells at the end of a row vanish, those before a filled one stay: "A\t\t" becomes "A",
// while "\tB" is kept. A row of empty cells becomes the empty string.
std::string without_trailing_blanks(std::string s) {
    // Cells are cleaned already, so only the tabs between them can trail.
    while (!s.empty() && (s.back() == '\t' || s.back() == ' ')) {
        s.pop_back();
    }
    return s;
}

// What one reading carries through the body: the revision choice, the document defaults, the
// pairs read so far and the generated blocks left out.
struct BodyReader {
    // A reference and, below, a string view: the reader must not outlive the arguments of
    // read_docx_body.
    const docx::Document& doc;
    bool with_revisions;
    std::string_view revision_mode;
    std::string default_font;
    int default_size;
    bool with_formats;
    std::vector<detail::TextFormatPair> pairs;
    docx::SkippedBlocks skipped;

    // One line per row with tabs between cells: "A", an empty cell and "B" give "A\t\tB", so the
    // column of a text stays visible.
    std::string row_text(const xmlNode* tr) {
        std::string row;
        bool first = true;
        for (const xmlNode* tc : docx::row_cells(tr)) {
            std::string cell;
            // cell_text knows no revision mode, so this branch joins the cell's paragraphs itself,
            // with the same single spaces. Both branches count generated blocks inside the cell.
            if (with_revisions) {
                bool first_paragraph = true;
                for (const xmlNode* p : docx::cell_paragraphs(tc, &skipped)) {
                    if (!first_paragraph) {
                        cell += ' ';
                    }
                    cell += detail::docx_paragraph_text_with_revisions(p, revision_mode);
                    first_paragraph = false;
                }
            } else {
                cell = docx::cell_text(tc, &skipped);
            }
            // A flag rather than row.empty(): after an empty first cell the row is still empty,
            // yet the tab is needed.
            if (!first) {
                row += '\t';
            }
            // Cleaned cell by cell, so the separating tabs never pass through clean_text.
            row += detail::clean_text(cell);
            first = false;
        }
        return without_trailing_blanks(std::move(row));
    }

    // The block-level children of the body, or of a content control or custom XML element
    // in it, in document order: paragraphs, table rows, and the blocks inside wrappers.
    void read_blocks(const xmlNode* parent) {
        for (const xmlNode* child = parent->children; child != nullptr; child = child->next) {
            if (child->type != XML_ELEMENT_NODE) {
                continue;
            }
            const std::string_view kind = package::local_name(child);
            if (kind == "p") {
                const std::string text =
                    with_revisions
                        ? detail::docx_paragraph_text_with_revisions(child, revision_mode)
                        : docx::paragraph_text(child);
                // An empty paragraph gets its pair as well; read_docx_body later drops such pairs
                // only at the two ends. Without formats a default ParaFormat fills the place.
                pairs.emplace_back(
                    detail::clean_text(text),
                    with_formats ? detail::docx_para_format(doc, child, default_font, default_size)
                                 : ParaFormat{});
            } else if (kind == "tbl") {
                // Each row becomes an entry of its own, with a default format because its cells
                // may differ.
                for (const xmlNode* tr : docx::table_rows(child)) {
                    pairs.emplace_back(row_text(tr), ParaFormat{});
                }
            } else if (docx::is_w(child, "sdt")) {
                // The test also counts the block, so it must run just once per control. Its
                // content is skipped entirely.
                if (docx::is_generated_block(child, &skipped)) {
                    continue;
                }
                // The blocks sit one level down, in sdtContent; reading them recursively handles
                // controls nested in controls. A control without content adds nothing.
                if (const xmlNode* content = docx::w_child(child, "sdtContent")) {
                    read_blocks(content);
                }
            } else if (docx::is_w(child, "customXml")) {
                // Here the blocks are direct children, with no content element in between.
                read_blocks(child);
            }
        }
    }
};

// Text shown to the user, with singular and plural: a count of 1 gives "Inhaltsverzeichnis (1
// Block)", 2 gives "Inhaltsverzeichnis (2 Bloecke)".
std::string blocks_item(std::string_view what, int count) {
    return std::string(what) + " (" + std::to_string(count) +
           (count == 1 ? " Block)" : " Bloecke)");
}

// A kind that was not met gets no item, so the list is empty when nothing was left out.
std::vector<std::string> not_compared_items(const docx::SkippedBlocks& skipped) {
    std::vector<std::string> items;
    if (skipped.tables_of_contents > 0) {
        items.push_back(blocks_item("Inhaltsverzeichnis", skipped.tables_of_contents));
    }
    if (skipped.bibliographies > 0) {
        items.push_back(blocks_item("Literaturverzeichnis", skipped.bibliographies));
    }
    return items;
}

}  // namespace

// The extension picks the way: .docx is scanned directly, .doc after conversion. Other extensions
// and failures, a failed conversion included, give false.
bool has_tracked_changes(const std::filesystem::path& path) {
    try {
        const std::string ext = file_extension(path);
        if (ext == ".docx") {
            return detail::docx_has_tracked_changes(path);
        }
        if (ext == ".doc") {
            // The converted copy lives only as long as the working copy.
            const platform::DocxWorkingCopy copy = platform::ensure_docx(path);
            return detail::docx_has_tracked_changes(copy.path);
        }
    } catch (...) {
    }
    return false;
}

namespace detail {

bool docx_has_tracked_changes(const std::filesystem::path& path) {
    try {
        const package::ZipReader zip(path);
        const auto part = zip.read_if_present("word/document.xml");
        // The test of part comes first because a package without this part yields no value to
        // dereference.
        return part && docx_part_has_tracked_changes(*part);
    } catch (...) {
        return false;
    }
}

DocxBody read_docx_body(const docx::Document& doc, bool with_revisions,
                        std::string_view revision_mode, bool with_formats) {
    // Looked up once, as the defaults are the same for all paragraphs of the document.
    auto [default_font, default_size] = docx_defaults(doc);
    BodyReader reader{
        doc, with_revisions, revision_mode, std::move(default_font), default_size, with_formats, {},
        {}};
    if (doc.body != nullptr) {
        reader.read_blocks(doc.body);
    }
    DocxBody body;
    // Texts and formats are stripped together, so the same index still means the same paragraph in
    // both lists.
    auto [texts, formats] = strip_pairs(std::move(reader.pairs));
    body.paragraphs = std::move(texts);
    if (with_formats) {
        body.formats = std::move(formats);
    }
    // Only complete after the walk, since cells and nested controls add to the counts.
    body.not_compared = not_compared_items(reader.skipped);
    return body;
}

ExtractedDocument extract_docx(const std::filesystem::path& path, std::string_view revision_mode) {
    const package::ZipReader zip(path);
    // The name and the bytes are fetched here and passed on, so the main part is inflated only
    // once for both the tree and the scan.
    const std::string main_name = docx::main_part_name(zip);
    const std::string main_bytes = zip.read(main_name);
    const docx::Document doc = docx::open_document(zip, main_name, main_bytes);

    // Same answer as has_tracked_changes(path), from the bytes already inflated for the tree
    // (speedup: the main part is almost always "word/document.xml").
    bool with_revisions = false;
    // A failed scan leaves the flag false, and the text is then read without regard to revisions.
    try {
        // docx_has_tracked_changes looks at this fixed name. When the main part is called
        // something else, the fixed name must be scanned here too, or the two answers could
        // differ.
        if (main_name == "word/document.xml") {
            with_revisions = docx_part_has_tracked_changes(main_bytes);
        } else {
            const auto part = zip.read_if_present("word/document.xml");
            with_revisions = part && docx_part_has_tracked_changes(*part);
        }
    } catch (...) {
    }

    DocxBody body = read_docx_body(doc, with_revisions, revision_mode, true);
    ExtractedDocument result;
    result.paragraphs = std::move(body.paragraphs);
    result.formats = std::move(body.formats);
    result.source_path = path.string();
    result.source_format = "DOCX";
    result.has_revisions = with_revisions;
    result.not_compared = std::move(body.not_compared);
    return result;
}

}  // namespace detail

}  // namespace lumenta::extract
