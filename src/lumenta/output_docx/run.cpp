/*
 * Builds single text runs and their formatting-change records as XML text. A paragraph's format is
 * reduced to a base set, which becomes run properties to which the caller adds colour, marking and
 * the record. Writing a run then writes those properties and, if a record is present, nests it as
 * their last element. Each record takes the next process-wide id and the author held at that
 * moment, so the author has to be set before a document's first run is built.
 */
#include <ctime>

#include "lumenta/branding/branding.h"
#include "lumenta/output_docx/detail.h"
#include "lumenta/output_docx/xml_writer.h"

namespace lumenta::output_docx::detail {

namespace {

void write_fonts(XmlWriter& xml, const std::string& font) {
    if (!font.empty()) {
        // Two attributes are needed because Word chooses the font by character range: ascii covers
        // basic Latin, and hAnsi covers characters such as umlauts.
        xml.empty("w:rFonts", {{"w:ascii", font}, {"w:hAnsi", font}});
    }
}

void write_flag(XmlWriter& xml, bool on, std::string_view name) {
    if (on) {
        xml.empty(name);
    }
}

void write_color(XmlWriter& xml, const std::string& color) {
    if (!color.empty()) {
        xml.empty("w:color", {{"w:val", color}});
    }
}

void write_size(XmlWriter& xml, int size) {
    if (size != 0) {
        // Word uses szCs instead of sz for complex-script text, so both get the same value. Sizes
        // are half-points: 22 means 11 points.
        xml.empty("w:sz", {{"w:val", size}}).empty("w:szCs", {{"w:val", size}});
    }
}

void write_underline(XmlWriter& xml, bool on) {
    if (on) {
        xml.empty("w:u", {{"w:val", "single"}});
    }
}

void write_superscript(XmlWriter& xml, bool on) {
    if (on) {
        xml.empty("w:vertAlign", {{"w:val", "superscript"}});
    }
}

// The calls follow the order that the schema sets for w:rPr, in which the change record comes
// last. A new property belongs at its schema position, not at the end.
std::string run_properties(const RunProps& props) {
    XmlWriter xml;
    write_fonts(xml, props.font);
    write_flag(xml, props.bold, "w:b");
    write_flag(xml, props.italic, "w:i");
    write_flag(xml, props.strike, "w:strike");
    write_color(xml, props.color);
    write_size(xml, props.size);
    write_underline(xml, props.underline);
    write_superscript(xml, props.superscript);
    if (props.rpr_change) {
        xml.fragment(rpr_change_xml(*props.rpr_change, props.rpr_change_date));
    }
    return xml.take();
}

}  // namespace

void AuthorHolder::set(std::string_view author) {
    const std::lock_guard lock(mutex_);
    name_ = author;
}

std::string AuthorHolder::get() const {
    const std::lock_guard lock(mutex_);
    // The copy is made while the lock is held, so the caller's string is unaffected by a later
    // set.
    return name_;
}

RunProps props_of(const BaseSet& base) {
    // Strike, colour, superscript and the change record keep their defaults, so the result
    // describes plain, unrevised text.
    RunProps props;
    props.font = base.font;
    props.bold = base.bold;
    props.italic = base.italic;
    props.underline = base.underline;
    props.size = base.size;
    return props;
}

BaseSet base_set(const engine::OptionalFormat& fmt) {
    BaseSet base;
    if (!fmt) {
        return base;
    }
    base.font = fmt->font;
    base.bold = fmt->effective_bold();
    base.italic = fmt->italic;
    base.underline = fmt->underline;
    base.size = fmt->effective_size_halfpt(0);
    return base;
}

std::string revision_date_now() {
    return revision_date(std::chrono::system_clock::now());
}

std::string revision_date(std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    // localtime_r fills the caller's own structure, whereas localtime may use a shared one that
    // threads could overwrite for each other.
    localtime_r(&t, &local);
    char buffer[32];
    const std::size_t n = std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &local);
    return std::string(buffer, n);
}

std::string run(std::string_view text, const RunProps& props, bool del_mode) {
    const std::string_view text_element = del_mode ? "w:delText" : "w:t";
    XmlWriter xml;
    xml.open("w:r");
    const std::string properties = run_properties(props);
    // A run without properties gets no w:rPr at all.
    if (!properties.empty()) {
        xml.open("w:rPr").fragment(properties).close("w:rPr");
    }
    // Without "preserve", Word drops spaces at the edges of the text, and words would run together
    // where one segment ends in a space and the next begins.
    xml.text_element(text_element, text, {{"xml:space", "preserve"}});
    return xml.close("w:r").take();
}

std::string rpr_change_xml(const BaseSet& base, std::string_view date) {
    // The atomic increment returns the new value in one step, so threads building records at the
    // same time get different ids.
    const long long id = ++RPR_CHANGE_COUNTER;
    const std::string when = date.empty() ? revision_date_now() : std::string(date);
    XmlWriter xml;
    xml.open("w:rPrChange", {{"w:id", id}, {"w:author", CHANGE_AUTHOR.get()}, {"w:date", when}});
    // Written even when the base set is empty: an empty w:rPr states that the run had no direct
    // formatting before.
    xml.open("w:rPr");
    write_fonts(xml, base.font);
    write_flag(xml, base.bold, "w:b");
    write_flag(xml, base.italic, "w:i");
    write_underline(xml, base.underline);
    write_size(xml, base.size);
    xml.close("w:rPr");
    return xml.close("w:rPrChange").take();
}

}  // namespace lumenta::output_docx::detail
