// word/styles.xml: document defaults only, no style definitions.

#include "lumenta/output_docx/detail.h"
#include "lumenta/output_docx/xml_writer.h"

namespace lumenta::output_docx::detail {

namespace {

constexpr std::string_view NS_W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

void write_run_defaults(XmlWriter& xml) {
    xml.open("w:rPrDefault").open("w:rPr");
    xml.empty("w:rFonts", {{"w:ascii", "Calibri"}, {"w:hAnsi", "Calibri"}, {"w:cs", "Calibri"}});
    // 22 half-points are 11 points. A run whose size is 0 writes no w:sz of its own and takes this
    // default, just as a run with an empty font takes the one above.
    xml.empty("w:sz", {{"w:val", 22}}).empty("w:szCs", {{"w:val", 22}});
    xml.empty("w:lang", {{"w:val", "de-AT"}});
    xml.close("w:rPr").close("w:rPrDefault");
}

void write_paragraph_defaults(XmlWriter& xml) {
    xml.open("w:pPrDefault").open("w:pPr");
    // The two numbers have different units: 120 twips are 6 points after the paragraph, while with
    // the "auto" rule the line value counts 240ths of a line, so 276 gives a spacing of 1.15
    // lines.
    xml.empty("w:spacing", {{"w:after", 120}, {"w:line", 276}, {"w:lineRule", "auto"}});
    xml.close("w:pPr").close("w:pPrDefault");
}

}  // namespace

std::string styles_xml() {
    XmlWriter xml;
    xml.declaration().open("w:styles", {{"xmlns:w", NS_W}});
    xml.open("w:docDefaults");
    write_run_defaults(xml);
    write_paragraph_defaults(xml);
    xml.close("w:docDefaults");
    return xml.close("w:styles").take();
}

}  // namespace lumenta::output_docx::detail
