// The appendix, section by section in reading order.

#include "lumenta/output_docx/appendix.h"

#include "lumenta/output_docx/appendix_detail.h"
#include "lumenta/output_docx/xml_writer.h"

namespace lumenta::output_docx {

namespace detail {

namespace {

// Assembles the appendix as one string of WordprocessingML, block after block. The overload that
// takes a compare result first builds the content record and hands it to the overload that takes
// the record, so the order of the blocks is fixed in one place. The proof and coverage regions
// come from proof_regions_xml in one call and are inserted at two separate points, which gives
// them the same XML here as when that function is called alone. Optional blocks are left out when
// absent, but both regions are written even when empty, because their bookmarks must exist.
std::string page_break_paragraph() {
    XmlWriter xml;
    xml.open("w:p").open("w:pPr").empty("w:pageBreakBefore").close("w:pPr");
    // Start and end stand side by side, so the bookmark covers no text and only marks a position.
    // The shared id is what pairs them.
    xml.fragment(bookmark_start(APPENDIX_BOOKMARK, APPENDIX_BOOKMARK_ID));
    xml.fragment(bookmark_end(APPENDIX_BOOKMARK_ID));
    return xml.close("w:p").take();
}

std::string label_values(const std::vector<appendix::LabelValue>& lines) {
    std::string xml;
    for (const auto& line : lines) {
        xml += label_value_paragraph(line.label, line.value);
    }
    return xml;
}

}  // namespace

}  // namespace detail

std::string appendix_xml(const appendix::AppendixContent& c, std::string_view logo_rid) {
    using namespace detail;
    const ProofRegions regions = proof_regions_xml(c);
    // Has to come first: its bookmark marks where the appendix begins.
    std::string xml = page_break_paragraph();
    xml += brand_paragraph(logo_rid);
    xml += heading(c.heading);
    xml += legend_block(c.legend);
    xml += label_values(c.particulars);
    xml += regions.proof;
    xml += info_paragraph(c.maker_line);
    xml += info_paragraph(c.author_line);
    if (c.options) {
        xml += block_heading(c.options->title);
        xml += label_values(c.options->lines);
    }
    if (c.identical_note) {
        xml += info_paragraph(*c.identical_note, true);
    }
    if (c.summary) {
        xml += summary_block(*c.summary);
    }
    // Added without a test, since a record without coverage still yields a spacer paragraph with
    // the bookmark.
    xml += regions.coverage;
    if (c.schedule) {
        xml += heading(c.schedule->heading);
        xml += changes_table(*c.schedule);
    }
    xml += heading(c.disclaimer_title);
    xml += info_paragraph(c.disclaimer);
    return xml;
}

std::string appendix_xml(const engine::CompareResult& result, const std::filesystem::path& file_old,
                         const std::filesystem::path& file_new, std::string_view author,
                         std::string_view lang, std::string_view logo_rid, bool detail,
                         const std::optional<engine::CompareOptions>& options,
                         std::chrono::system_clock::time_point time) {
    // The record is a temporary that lives until the inner call has returned its string, so
    // passing it by reference is fine.
    return appendix_xml(
        appendix::build_appendix(result, file_old, file_new, author, lang, detail, options, time),
        logo_rid);
}

ProofRegions proof_regions_xml(const appendix::AppendixContent& c) {
    using namespace detail;
    std::vector<std::string> proof;
    for (const auto& line : c.proof) {
        proof.push_back(label_value_runs(line.label, line.value));
    }
    std::vector<std::string> coverage;
    // The title goes in as the first entry, so this list is empty only when the record has no
    // coverage. A coverage block without lines still has its heading to carry both bookmark ends.
    if (c.coverage) {
        coverage.push_back(block_heading_runs(c.coverage->title));
        for (const auto& line : c.coverage->lines) {
            coverage.push_back(info_runs(line));
        }
    }
    // Wraps each entry in its own paragraph, with the bookmark start before the first entry and
    // its end after the last. With three entries the start lands in paragraph 0 and the end in
    // paragraph 2; with one entry both land in the same paragraph.
    const auto region = [](const std::vector<std::string>& runs, std::string_view name,
                           long long id, bool first_is_block_heading) {
        if (runs.empty()) {
            return marked_paragraph(spacer_properties(),
                                    bookmark_start(name, id) + bookmark_end(id));
        }
        std::string xml;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            std::string content = runs[i];
            if (i == 0) {
                content = bookmark_start(name, id) + content;
            }
            if (i + 1 == runs.size()) {
                content += bookmark_end(id);
            }
            // Only the coverage region opens with a title; the proof region passes false, so its
            // first line keeps the normal line spacing.
            const bool heading_row = first_is_block_heading && i == 0;
            xml += marked_paragraph(
                heading_row ? block_heading_properties() : label_value_properties(), content);
        }
        return xml;
    };
    return {region(proof, PROOF_BOOKMARK, PROOF_BOOKMARK_ID, false),
            region(coverage, COVERAGE_BOOKMARK, COVERAGE_BOOKMARK_ID, true)};
}

}  // namespace lumenta::output_docx
