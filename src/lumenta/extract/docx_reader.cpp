#include "lumenta/extract/docx_reader.h"

#include "lumenta/extract/docx_detail.h"
#include "lumenta/extract/readers.h"
#include "lumenta/package/xml_walk.h"
#include "lumenta/package/zip_reader.h"
#include "lumenta/platform/doc_conversion.h"

namespace lumenta::extract {

namespace {

std::string without_trailing_blanks(std::string s) {
    // Cells are cleaned already, so only the tabs between them can trail.
    while (!s.empty() && (s.back() == '\t' || s.back() == ' ')) {
        s.pop_back();
    }
    return s;
}

std::string row_text(const xmlNode* tr, bool with_revisions, std::string_view revision_mode) {
    std::string row;
    bool first = true;
    for (const xmlNode* tc : docx::row_cells(tr)) {
        std::string cell;
        if (with_revisions) {
            bool first_paragraph = true;
            for (const xmlNode* p : docx::cell_paragraphs(tc)) {
                if (!first_paragraph) {
                    cell += ' ';
                }
                cell += detail::docx_paragraph_text_with_revisions(p, revision_mode);
                first_paragraph = false;
            }
        } else {
            cell = docx::cell_text(tc);
        }
        if (!first) {
            row += '\t';
        }
        row += detail::clean_text(cell);
        first = false;
    }
    return without_trailing_blanks(std::move(row));
}

}  // namespace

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
        return part && docx_part_has_tracked_changes(*part);
    } catch (...) {
        return false;
    }
}

ExtractedDocument extract_docx(const std::filesystem::path& path, std::string_view revision_mode) {
    const package::ZipReader zip(path);
    const docx::Document doc = docx::open_document(zip);
    const auto [default_font, default_size] = docx_defaults(doc);

    // Same answer as has_tracked_changes(path), from the package already open.
    bool with_revisions = false;
    try {
        const auto part = zip.read_if_present("word/document.xml");
        with_revisions = part && docx_part_has_tracked_changes(*part);
    } catch (...) {
    }

    std::vector<TextFormatPair> pairs;
    if (doc.body != nullptr) {
        for (const xmlNode* child = doc.body->children; child != nullptr; child = child->next) {
            if (child->type != XML_ELEMENT_NODE) {
                continue;
            }
            const std::string_view kind = package::local_name(child);
            if (kind == "p") {
                const std::string text =
                    with_revisions ? docx_paragraph_text_with_revisions(child, revision_mode)
                                   : docx::paragraph_text(child);
                pairs.emplace_back(clean_text(text),
                                   docx_para_format(doc, child, default_font, default_size));
            } else if (kind == "tbl") {
                for (const xmlNode* tr : docx::table_rows(child)) {
                    pairs.emplace_back(row_text(tr, with_revisions, revision_mode), ParaFormat{});
                }
            }
        }
    }

    ExtractedDocument result;
    auto [texts, formats] = strip_pairs(std::move(pairs));
    result.paragraphs = std::move(texts);
    result.formats = std::move(formats);
    result.source_path = path.string();
    result.source_format = "DOCX";
    result.has_revisions = with_revisions;
    return result;
}

}  // namespace detail

}  // namespace lumenta::extract
