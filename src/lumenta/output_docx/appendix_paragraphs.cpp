// The paragraph kinds every appendix section is made of.

#include "lumenta/output_docx/appendix_detail.h"
#include "lumenta/output_docx/detail.h"
#include "lumenta/output_docx/xml_writer.h"

namespace lumenta::output_docx::detail {

namespace {

constexpr int TEXT_SIZE = 20;

std::string paragraph(std::string_view properties, std::string_view runs) {
    XmlWriter xml;
    xml.open("w:p");
    if (!properties.empty()) {
        xml.open("w:pPr").fragment(properties).close("w:pPr");
    }
    return xml.fragment(runs).close("w:p").take();
}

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

std::string heading(std::string_view text, int size) {
    RunProps props;
    props.font = FONT_HEADING;
    props.bold = true;
    props.color = COL_HEADING;
    props.size = size;
    return paragraph(spacing({{"w:before", 240}, {"w:after", 120}}), run(text, props));
}

std::string label_value_paragraph(std::string_view label, std::string_view value) {
    const std::string runs =
        run(std::string(label) + ": ", text_props(true)) + run(value, text_props(false));
    return paragraph(spacing({{"w:after", 60}}), runs);
}

std::string info_paragraph(std::string_view text, bool bold) {
    return paragraph(spacing({{"w:after", 60}}), run(text, text_props(bold)));
}

std::string block_heading(std::string_view text) {
    return paragraph(spacing({{"w:before", 120}, {"w:after", 60}}), run(text, text_props(true)));
}

std::string indented_row(std::string_view runs) {
    XmlWriter properties;
    properties.empty("w:spacing", {{"w:after", 40}}).empty("w:ind", {{"w:left", 200}});
    return paragraph(properties.str(), runs);
}

}  // namespace lumenta::output_docx::detail
