// The paragraph kinds every appendix section is made of.

#include "lumenta/output_docx/appendix_detail.h"
#include "lumenta/output_docx/detail.h"
#include "lumenta/output_docx/xml_writer.h"

namespace lumenta::output_docx::detail {

namespace {

// Supplies the paragraph kinds of the appendix, each made of two parts: the properties, which set
// the spacing, and the runs, which hold the text. marked_paragraph joins the two into one w:p. The
// parts are also available singly, so that proof_regions_xml can put bookmarks around the runs and
// still get paragraphs that look like the ordinary ones. A change to a *_properties or *_runs
// builder therefore shows in both uses.
constexpr int TEXT_SIZE = 20;
constexpr int SPACER_SIZE = 2;

std::string spacing(Attrs attrs) {
    XmlWriter xml;
    return xml.empty("w:spacing", attrs).take();
}

RunProps text_props(bool bold = false) {
    RunProps props;
    props.bold = bold;
    props.size = TEXT_SIZE;
    props.color = COL_TEXT;
    return props;
}

}  // namespace

// Both arguments are inserted as finished XML, so any text in them must already be escaped. Empty
// properties leave out w:pPr altogether.
std::string marked_paragraph(std::string_view properties, std::string_view content) {
    XmlWriter xml;
    xml.open("w:p");
    if (!properties.empty()) {
        xml.open("w:pPr").fragment(properties).close("w:pPr");
    }
    return xml.fragment(content).close("w:p").take();
}

std::string bookmark_start(std::string_view name, long long id) {
    XmlWriter xml;
    return xml.empty("w:bookmarkStart", {{"w:id", id}, {"w:name", name}}).take();
}

// Carries no name: the id alone ties it to its start, so both calls need the same one.
std::string bookmark_end(long long id) {
    XmlWriter xml;
    return xml.empty("w:bookmarkEnd", {{"w:id", id}}).take();
}

std::string label_value_properties() {
    return spacing({{"w:after", 60}});
}

std::string block_heading_properties() {
    return spacing({{"w:before", 120}, {"w:after", 60}});
}

// The exact line rule fixes the height at 20 twentieths of a point, or 1 pt; otherwise the line
// would grow with the font. The w:rPr sizes the paragraph mark, the only thing in an empty
// paragraph that has a font size.
std::string spacer_properties() {
    XmlWriter xml;
    xml.empty("w:spacing",
              {{"w:before", 0}, {"w:after", 0}, {"w:line", 20}, {"w:lineRule", "exact"}});
    xml.open("w:rPr").empty("w:sz", {{"w:val", SPACER_SIZE}}).close("w:rPr");
    return xml.take();
}

// Spacing is in twentieths of a point, so 240 and 120 give 12 pt before and 6 pt after.
std::string heading(std::string_view text, int size) {
    RunProps props;
    props.font = FONT_HEADING;
    props.bold = true;
    props.color = COL_HEADING;
    props.size = size;
    return marked_paragraph(spacing({{"w:before", 240}, {"w:after", 120}}), run(text, props));
}

// The colon and space belong to the bold run: label "Date" and value "today" give a bold "Date: "
// and a plain "today".
std::string label_value_runs(std::string_view label, std::string_view value) {
    return run(std::string(label) + ": ", text_props(true)) + run(value, text_props(false));
}

std::string info_runs(std::string_view text, bool bold) {
    return run(text, text_props(bold));
}

std::string block_heading_runs(std::string_view text) {
    return run(text, text_props(true));
}

std::string label_value_paragraph(std::string_view label, std::string_view value) {
    return marked_paragraph(label_value_properties(), label_value_runs(label, value));
}

// Shares its spacing with label_value_paragraph, so both kinds of line sit evenly below each
// other.
std::string info_paragraph(std::string_view text, bool bold) {
    return marked_paragraph(label_value_properties(), info_runs(text, bold));
}

std::string block_heading(std::string_view text) {
    return marked_paragraph(block_heading_properties(), block_heading_runs(text));
}

std::string indented_row(std::string_view runs) {
    XmlWriter properties;
    // The schema fixes the order of paragraph properties, with w:spacing ahead of w:ind.
    properties.empty("w:spacing", {{"w:after", 40}}).empty("w:ind", {{"w:left", 200}});
    return marked_paragraph(properties.str(), runs);
}

}  // namespace lumenta::output_docx::detail
