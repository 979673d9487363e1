// The brand header of the appendix: logo picture and product wordmark side by side.

#include "lumenta/branding/branding.h"
#include "lumenta/output_docx/appendix_detail.h"
#include "lumenta/output_docx/detail.h"
#include "lumenta/output_docx/xml_writer.h"

namespace lumenta::output_docx::detail {

namespace {

// Builds the brand header as a borderless table of one row and two cells, with the logo in the
// left cell and the wordmark in the right. brand_paragraph drives the work: the write_* helpers
// append to the XmlWriter it passes them, while the logo and wordmark are built as separate
// strings and inserted as finished runs. The elements are nested by hand, so each open needs its
// close in reverse order.
constexpr std::string_view NS_A = "http://schemas.openxmlformats.org/drawingml/2006/main";
constexpr std::string_view NS_PIC = "http://schemas.openxmlformats.org/drawingml/2006/picture";
constexpr int LOGO_DRAWING_ID = 7;
// Widths in twentieths of a point: 5000 + 4600 = 9600, or 480 pt for the whole table. The table,
// the grid and the cells all take their widths from these two constants, so they agree.
constexpr int BRAND_LEFT_WIDTH = 5000;
constexpr int BRAND_RIGHT_WIDTH = 4600;

void write_table_properties(XmlWriter& xml) {
    xml.open("w:tblPr");
    xml.empty("w:tblW", {{"w:w", BRAND_LEFT_WIDTH + BRAND_RIGHT_WIDTH}, {"w:type", "dxa"}});
    xml.open("w:tblBorders");
    // Each side is set to "none" explicitly, which also overrides borders that a table style would
    // bring in.
    for (const std::string_view side :
         {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"}) {
        xml.empty(side, {{"w:val", "none"}, {"w:sz", 0}, {"w:color", "auto"}});
    }
    xml.close("w:tblBorders").close("w:tblPr");
}

void write_grid(XmlWriter& xml) {
    xml.open("w:tblGrid");
    xml.empty("w:gridCol", {{"w:w", BRAND_LEFT_WIDTH}});
    xml.empty("w:gridCol", {{"w:w", BRAND_RIGHT_WIDTH}});
    xml.close("w:tblGrid");
}

// `runs` is inserted as finished XML. The paragraph is written even when `runs` is empty, because
// a table cell must contain at least one.
void write_cell(XmlWriter& xml, int width, bool right_aligned, std::string_view runs) {
    xml.open("w:tc").open("w:tcPr");
    xml.empty("w:tcW", {{"w:w", width}, {"w:type", "dxa"}});
    xml.empty("w:vAlign", {{"w:val", "center"}});
    xml.close("w:tcPr");
    xml.open("w:p").open("w:pPr").empty("w:spacing", {{"w:after", 0}});
    if (right_aligned) {
        xml.empty("w:jc", {{"w:val", "right"}});
    }
    xml.close("w:pPr").fragment(runs).close("w:p");
    xml.close("w:tc");
}

// Declares the pic prefix itself but relies on the enclosing a:graphic for the a prefix, so it
// can't be used outside that element.
void write_picture(XmlWriter& xml, std::string_view logo_rid) {
    xml.open("pic:pic", {{"xmlns:pic", NS_PIC}});
    xml.open("pic:nvPicPr");
    xml.empty("pic:cNvPr", {{"id", LOGO_DRAWING_ID}, {"name", LOGO_MEDIA_NAME}});
    xml.empty("pic:cNvPicPr");
    xml.close("pic:nvPicPr");
    xml.open("pic:blipFill");
    // Refers to the image by relationship id only; the receiving package has to define that
    // relationship.
    xml.empty("a:blip", {{"r:embed", logo_rid}});
    xml.open("a:stretch").empty("a:fillRect").close("a:stretch");
    xml.close("pic:blipFill");
    xml.open("pic:spPr");
    xml.open("a:xfrm");
    xml.empty("a:off", {{"x", 0}, {"y", 0}});
    // The same size as wp:extent in logo_drawing_run; change both together, or the picture no
    // longer fits the space reserved for it.
    xml.empty("a:ext", {{"cx", LOGO_CX}, {"cy", LOGO_CY}});
    xml.close("a:xfrm");
    xml.open("a:prstGeom", {{"prst", "rect"}}).empty("a:avLst").close("a:prstGeom");
    xml.close("pic:spPr");
    xml.close("pic:pic");
}

}  // namespace

std::string logo_drawing_run(std::string_view logo_rid) {
    XmlWriter xml;
    xml.open("w:r").open("w:drawing");
    xml.open("wp:inline", {{"distT", 0}, {"distB", 0}, {"distL", 0}, {"distR", 0}});
    xml.empty("wp:extent", {{"cx", LOGO_CX}, {"cy", LOGO_CY}});
    xml.empty("wp:docPr",
              {{"id", LOGO_DRAWING_ID}, {"name", "orvel Logo"}, {"descr", branding::COMPANY}});
    xml.open("a:graphic", {{"xmlns:a", NS_A}});
    // The uri tells the reader what kind of graphic follows, so it must be the namespace of the
    // pic:pic element inside.
    xml.open("a:graphicData", {{"uri", NS_PIC}});
    write_picture(xml, logo_rid);
    xml.close("a:graphicData").close("a:graphic");
    xml.close("wp:inline");
    return xml.close("w:drawing").close("w:r").take();
}

// One RunProps is reused and changed between the runs, so order matters: superscript is set last
// and affects only the ® sign, while font, bold and size carry through all three.
std::string wordmark_runs() {
    RunProps props;
    props.font = FONT_WORDMARK;
    props.bold = true;
    props.size = HEADING_SIZE;
    props.color = COL_BLUE;
    std::string runs = run(branding::PRODUCT_WORD_1, props);
    props.color = COL_ORANGE;
    runs += run(branding::PRODUCT_WORD_2, props);
    props.color = COL_INK;
    props.superscript = true;
    runs += run("\u00AE", props);
    return runs;
}

std::string brand_paragraph(std::string_view logo_rid) {
    XmlWriter xml;
    xml.open("w:tbl");
    write_table_properties(xml);
    write_grid(xml);
    xml.open("w:tr");
    // Without a relationship id the left cell stays empty but keeps its width, so the wordmark
    // does not shift.
    write_cell(xml, BRAND_LEFT_WIDTH, false, logo_rid.empty() ? "" : logo_drawing_run(logo_rid));
    write_cell(xml, BRAND_RIGHT_WIDTH, true, wordmark_runs());
    xml.close("w:tr").close("w:tbl");
    // A paragraph after the table separates it from what follows and adds 120 twentieths of a
    // point, or 6 pt, of space.
    xml.open("w:p").open("w:pPr").empty("w:spacing", {{"w:after", 120}}).close("w:pPr");
    return xml.close("w:p").take();
}

}  // namespace lumenta::output_docx::detail
