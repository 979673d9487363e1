// word/document.xml: the result paragraphs as tracked changes, the appendix, the section.

#include <algorithm>

#include "lumenta/output_docx/detail.h"
#include "lumenta/output_docx/xml_writer.h"

namespace lumenta::output_docx::detail {

namespace {

constexpr std::string_view NS_W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
// The elements written by the functions below use only the w prefix. This one and the wp prefix
// are bound on the root so that a fragment placed in the body can use them without binding them
// again.
constexpr std::string_view NS_R =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view NS_WP =
    "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";

// Twips are twentieths of a point, so the widest left indent is 150 points, about 5.3 cm.
constexpr int MAX_INDENT_TWIPS = 3000;

// A revision run: the base set plus the revision's colour and marking, with the base set as
// its formatting-change record.
RunProps revision_props(const BaseSet& base, std::string_view color, bool strike,
                        const RevisionContext& ctx) {
    RunProps props = props_of(base);
    props.rpr_change_date = ctx.date;
    props.color = color;
    if (strike) {
        props.strike = true;
    } else {
        props.underline = true;
    }
    // The record takes the untouched base, not props, so the revision's colour and marking stay
    // out of the "before" state. An insertion in a bold paragraph becomes a bold, coloured,
    // underlined run whose record holds bold alone.
    props.rpr_change = base;
    return props;
}

// Two id sources meet here: the element draws from the document's own counter, while the
// formatting-change record inside the run draws from the process-wide one. The first insertion of
// the first document therefore gets 101 on w:ins and 7001 on its w:rPrChange.
void write_tracked(XmlWriter& xml, std::string_view element, const std::string& text,
                   const RunProps& props, bool del_mode, RevisionContext& ctx) {
    xml.open(element, {{"w:id", ctx.ids.next()}, {"w:author", ctx.author}, {"w:date", ctx.date}});
    xml.fragment(run(text, props, del_mode));
    xml.close(element);
}

// A move end inside its named range; the range id is drawn before the move's own id.
void write_move(XmlWriter& xml, bool source, const engine::Segment& segment, const BaseSet& base,
                RevisionContext& ctx) {
    const std::string_view range_start = source ? "w:moveFromRangeStart" : "w:moveToRangeStart";
    const std::string_view range_end = source ? "w:moveFromRangeEnd" : "w:moveToRangeEnd";
    // Kept in a variable because the start and end elements must carry the same id to form one
    // range. If a move is the first revision of a document, the range start gets 101, the move
    // element 102, and the range end 101 again.
    const long long range_id = ctx.ids.next();
    xml.empty(range_start, {{"w:id", range_id},
                            {"w:name", "move" + std::to_string(segment.move_id)},
                            {"w:author", ctx.author},
                            {"w:date", ctx.date}});
    write_tracked(xml, source ? "w:moveFrom" : "w:moveTo", segment.text,
                  revision_props(base, COL_MOVE, source, ctx), source, ctx);
    xml.empty(range_end, {{"w:id", range_id}});
}

void write_segment(XmlWriter& xml, const engine::Segment& segment, const BaseSet& base,
                   RevisionContext& ctx) {
    // An empty segment leaves before any id is drawn, so it neither writes an empty revision nor
    // causes a gap in the numbering.
    if (segment.text.empty()) {
        return;
    }
    // Unchanged text gets the paragraph's formatting without a revision element, id or change
    // record. An op that matches none of the branches writes nothing.
    if (segment.op == engine::OP_EQUAL) {
        xml.fragment(run(segment.text, props_of(base)));
    } else if (segment.op == engine::OP_INSERT) {
        write_tracked(xml, "w:ins", segment.text, revision_props(base, COL_INS, false, ctx), false,
                      ctx);
    } else if (segment.op == engine::OP_DELETE) {
        write_tracked(xml, "w:del", segment.text, revision_props(base, COL_DEL, true, ctx), true,
                      ctx);
    } else if (segment.op == engine::OP_MOVE_FROM) {
        write_move(xml, true, segment, base, ctx);
    } else if (segment.op == engine::OP_MOVE_TO) {
        write_move(xml, false, segment, base, ctx);
    }
}

void write_heading_spacing(XmlWriter& xml, const formats::ParaFormat& fmt) {
    if (fmt.heading != 0) {
        // Spacing is in twips: 12 points before a heading and 6 after it. Heading level 0 means
        // body text, which gets neither element here.
        xml.empty("w:keepNext").empty("w:spacing", {{"w:before", 240}, {"w:after", 120}});
    }
}

void write_indent(XmlWriter& xml, const formats::ParaFormat& fmt) {
    // Negative indents become 0 and then write no element, while 5000 is cut to 3000.
    const int left = std::clamp(fmt.indent_twips, 0, MAX_INDENT_TWIPS);
    if (left != 0) {
        xml.empty("w:ind", {{"w:left", left}});
    }
}

void write_justification(XmlWriter& xml, const formats::ParaFormat& fmt) {
    // Other values, "left" and the empty string included, write no w:jc, so the paragraph keeps
    // the inherited alignment.
    if (fmt.align == "center" || fmt.align == "right" || fmt.align == "both") {
        xml.empty("w:jc", {{"w:val", fmt.align}});
    }
}

void write_outline_level(XmlWriter& xml, const formats::ParaFormat& fmt) {
    if (fmt.heading != 0) {
        // Outline levels count from 0 while headings count from 1, so heading 1 is written as
        // level 0.
        xml.empty("w:outlineLvl", {{"w:val", fmt.heading - 1}});
    }
}

// The paragraph mark's own revision; drawn after the ids of the paragraph's segments.
void write_mark_revision(XmlWriter& xml, const std::string& break_op, RevisionContext& ctx) {
    // A break_op other than "insert" or "delete" yields an empty element name, which ends the
    // function below without drawing an id.
    const std::string_view element = break_op == "insert"   ? "w:ins"
                                     : break_op == "delete" ? "w:del"
                                                            : "";
    if (element.empty()) {
        return;
    }
    // WordprocessingML tracks a paragraph mark through the run properties inside w:pPr. The w:ins
    // or w:del there is an empty element that concerns the mark alone, not the paragraph's text.
    xml.open("w:rPr");
    xml.empty(element, {{"w:id", ctx.ids.next()}, {"w:author", ctx.author}, {"w:date", ctx.date}});
    xml.close("w:rPr");
}

std::string paragraph_properties(const engine::DiffParagraph& paragraph, RevisionContext& ctx) {
    XmlWriter inner;
    if (paragraph.fmt) {
        // The schema fixes the order of children in w:pPr: keepNext, spacing, ind, jc, outlineLvl
        // and then rPr. These calls and the mark revision after them follow it, so a new property
        // has to go in at its schema position.
        write_heading_spacing(inner, *paragraph.fmt);
        write_indent(inner, *paragraph.fmt);
        write_justification(inner, *paragraph.fmt);
        write_outline_level(inner, *paragraph.fmt);
    }
    // Outside the format check, because a paragraph without a format can still have an inserted or
    // deleted mark.
    write_mark_revision(inner, paragraph.break_op, ctx);
    // With neither formatting nor a mark revision the result is empty, so the paragraph carries no
    // empty w:pPr.
    if (inner.str().empty()) {
        return {};
    }
    XmlWriter xml;
    return xml.open("w:pPr").fragment(inner.str()).close("w:pPr").take();
}

}  // namespace

std::string paragraph_xml(const engine::DiffParagraph& paragraph, RevisionContext& ctx) {
    const BaseSet base = base_set(paragraph.fmt);
    XmlWriter segments;
    // The segments are built first, although w:pPr must come first inside w:p, because both draw
    // ids from ctx. With one inserted segment and an inserted mark in a new document, the segment
    // gets 101 and the mark 102, even though the mark stands earlier in the XML.
    for (const auto& segment : paragraph.segments) {
        write_segment(segments, segment, base, ctx);
    }
    const std::string properties = paragraph_properties(paragraph, ctx);
    XmlWriter xml;
    xml.open("w:p").fragment(properties).fragment(segments.str());
    return xml.close("w:p").take();
}

std::string section_xml() {
    XmlWriter xml;
    xml.open("w:sectPr");
    // All measures are twips, 567 to the centimetre: the page is 21.0 by 29.7 cm, the margins are
    // 2.5 cm with 2.0 cm at the bottom, and header and footer sit 1.25 cm from the edge.
    xml.empty("w:pgSz", {{"w:w", 11906}, {"w:h", 16838}});
    xml.empty("w:pgMar", {{"w:top", 1417},
                          {"w:right", 1417},
                          {"w:bottom", 1134},
                          {"w:left", 1417},
                          {"w:header", 708},
                          {"w:footer", 708},
                          {"w:gutter", 0}});
    return xml.close("w:sectPr").take();
}

std::string document_head() {
    XmlWriter xml;
    xml.declaration();
    xml.open("w:document", {{"xmlns:w", NS_W}, {"xmlns:r", NS_R}, {"xmlns:wp", NS_WP}});
    // The text is taken with w:document and w:body still open. It is well-formed only once
    // document_tail has been appended, which closes both.
    return xml.open("w:body").take();
}

std::string document_tail(std::string_view appendix) {
    XmlWriter xml;
    // The section properties follow the appendix because w:sectPr has to be the last child of
    // w:body. Body content added after it would break the schema order.
    xml.fragment(appendix).fragment(section_xml());
    xml.close("w:body");
    return xml.close("w:document").take();
}

std::string document_xml(std::string_view body_paragraphs, std::string_view appendix) {
    std::string xml = document_head();
    xml += body_paragraphs;
    xml += document_tail(appendix);
    return xml;
}

}  // namespace lumenta::output_docx::detail
