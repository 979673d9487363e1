// The appendix of the redline PDF: the appendix record (lumenta/appendix) laid out as flowables.

#include <chrono>
#include <system_error>

#include "lumenta/appendix/content.h"
#include "lumenta/branding/branding.h"
#include "lumenta/output_pdf/redline_parts.h"
#include "lumenta/output_pdf/styles.h"

namespace lumenta::output_pdf::detail {

namespace {

constexpr double LOGO_WIDTH = 3.4 * CM;
constexpr double LOGO_HEIGHT = 3.4 * 773.0 / 1615.0 * CM;
constexpr double WORDMARK_SIZE = 15.0;
constexpr double WORDMARK_SIGN_SIZE = 9.0;
// The spaces around the sign are part of the constant, so the legend joins it to its words without
// adding any.
constexpr const char* EN_DASH = " \u2013 ";
constexpr const char* ARROW = " \u2192 ";

RunStyle bold() {
    RunStyle s;
    s.bold = true;
    return s;
}

// Sets all four properties from the arguments; is_bold comes last with a default because the
// legend leaves it out, while the counts and the wordmark pass true.
RunStyle marked(Rgb color, bool strike, bool underline, bool is_bold = false) {
    RunStyle s;
    s.color = color;
    s.strike = strike;
    s.underline = underline;
    s.bold = is_bold;
    return s;
}

Paragraph meta(std::vector<Run> runs) {
    return Paragraph{style_meta(), std::move(runs)};
}

// Makes two runs in one paragraph, the label with its colon in bold and the value in the default
// style. The space between them belongs to the value.
Paragraph label_value(const appendix::LabelValue& line) {
    return meta({{line.label + ":", bold()}, {" " + line.value, {}}});
}

void append_label_values(Story& story, const std::vector<appendix::LabelValue>& lines) {
    for (const auto& line : lines) {
        story.push_back(label_value(line));
    }
}

// Adds the logo and the wordmark side by side as a table of one row. Without a usable logo file
// the whole row is left out, the wordmark and the gap below it included.
void append_head_row(Story& story, const std::filesystem::path& logo) {
    std::error_code ec;
    // The overload with an error code does not throw: a path that cannot be examined counts as no
    // logo, and the PDF is still made.
    if (logo.empty() || !std::filesystem::is_regular_file(logo, ec)) {
        return;
    }
    ParagraphStyle mark = style_meta();
    mark.size = WORDMARK_SIZE;
    // The line height follows the font size: 15 * 1.2 = 18 points.
    mark.leading = WORDMARK_SIZE * 1.2;
    mark.space_after = 0.0;
    mark.align = Align::right;
    // Starts from a marked style and then gets a size of its own, 9 points beside the 15 of the
    // words, because marked does not set superscript or size.
    RunStyle sign = marked(COL_WORD_SIGN, false, false, true);
    sign.superscript = true;
    sign.size = WORDMARK_SIGN_SIZE;
    Paragraph wordmark{
        mark,
        {{std::string(branding::PRODUCT_WORD_1), marked(COL_WORD_1, false, false, true)},
         {std::string(branding::PRODUCT_WORD_2), marked(COL_WORD_2, false, false, true)},
         {"\u00AE", sign}}};
    Table head;
    // The columns add up to 16.6 cm. The 3.4 cm logo fits well inside the first, and right
    // alignment takes the wordmark to the far edge of the second.
    head.col_widths = {8.0 * CM, 8.6 * CM};
    head.valign = VAlign::middle;
    head.rows.push_back(
        {TableCell{{Image{logo, LOGO_WIDTH, LOGO_HEIGHT}}}, TableCell{{std::move(wordmark)}}});
    story.push_back(std::move(head));
    story.push_back(Gap{12.0});
}

void append_legend(Story& story, const appendix::Legend& l) {
    story.push_back(meta({{l.title, bold()}}));
    story.push_back(
        meta({{l.word_deleted, marked(COL_DEL, true, false)}, {EN_DASH + l.deleted, {}}}));
    story.push_back(
        meta({{l.word_inserted, marked(COL_INS, false, true)}, {EN_DASH + l.inserted, {}}}));
    // A moved text appears at two places, so its word is shown twice: struck out, then after the
    // arrow underlined. The colour is the same for both and for the arrow.
    story.push_back(meta({{l.word_moved, marked(COL_MOVE, true, false)},
                          {ARROW, marked(COL_MOVE, false, false)},
                          {l.word_moved, marked(COL_MOVE, false, true)},
                          {EN_DASH + l.moved, {}}}));
}

// Gives the number in a summary line the look of its kind of change, in bold throughout. A moved
// count has the colour alone, without the line through or under it that the legend shows.
RunStyle count_style(appendix::CountMark mark) {
    switch (mark) {
        case appendix::CountMark::inserted:
            return marked(COL_INS, false, true, true);
        case appendix::CountMark::deleted:
            return marked(COL_DEL, true, false, true);
        case appendix::CountMark::moved:
            return marked(COL_MOVE, false, false, true);
        case appendix::CountMark::plain:
            // Leaves the switch for the final return, which also serves a value outside the
            // enumeration.
            break;
    }
    return bold();
}

// The note and the summary are tested separately, so the record decides whether one, both or
// neither is printed.
void append_summary(Story& story, const appendix::AppendixContent& c) {
    if (c.identical_note) {
        story.push_back(meta({{*c.identical_note, bold()}}));
    }
    if (c.summary) {
        story.push_back(meta({{c.summary->title, bold()}}));
        for (const auto& line : c.summary->counts) {
            // Only the number carries the mark: a count of 3 marked as inserted gives an
            // underlined, bold "3" and then the label in plain style.
            story.push_back(meta(
                {{std::to_string(line.count), count_style(line.mark)}, {" " + line.label, {}}}));
        }
        story.push_back(meta({{c.summary->similarity, {}}}));
    }
}

void append_coverage(Story& story, const appendix::AppendixContent& c) {
    if (!c.coverage) {
        // Returns before the gap is added, so a record without coverage leaves no extra space.
        return;
    }
    story.push_back(Gap{6.0});
    story.push_back(meta({{c.coverage->title, bold()}}));
    for (const auto& line : c.coverage->lines) {
        story.push_back(meta({{line, {}}}));
    }
}

}  // namespace

// Adds the blocks in their printed order. The options, the coverage and the schedule bring their
// own gap with them, so that leaving one out does not leave two gaps in a row.
void append_appendix(Story& story, const appendix::AppendixContent& c,
                     const std::filesystem::path& logo) {
    append_head_row(story, logo);
    story.push_back(Paragraph{style_h2(), {{c.heading, {}}}});
    append_legend(story, c.legend);
    story.push_back(Gap{6.0});
    append_label_values(story, c.particulars);
    append_label_values(story, c.proof);
    story.push_back(meta({{c.maker_line, {}}}));
    story.push_back(meta({{c.author_line, {}}}));
    if (c.options) {
        story.push_back(Gap{6.0});
        story.push_back(meta({{c.options->title, bold()}}));
        append_label_values(story, c.options->lines);
    }
    story.push_back(Gap{6.0});
    append_summary(story, c);
    append_coverage(story, c);
    if (c.schedule) {
        story.push_back(Gap{8.0});
        story.push_back(Paragraph{style_h2(), {{c.schedule->heading, {}}}});
        story.push_back(changes_table(*c.schedule));
    }
    story.push_back(Gap{8.0});
    story.push_back(Paragraph{style_h2(), {{c.disclaimer_title, {}}}});
    story.push_back(meta({{c.disclaimer, {}}}));
}

// Copies the input into the form build_appendix takes and lays out the record it returns. The logo
// is not part of that record and goes directly to the other overload.
void append_appendix(Story& story, const AppendixInput& in) {
    appendix::AppendixInput record;
    record.result = in.result;
    record.file_old = in.file_old;
    record.file_new = in.file_new;
    record.author = in.author;
    record.lang = in.lang;
    record.detail = in.detail;
    record.options = in.options;
    // mktime reads the fields as local time and may normalise them in place, so it works on a copy
    // and the caller's value stays unchanged.
    std::tm local = in.now;
    record.time = std::chrono::system_clock::from_time_t(std::mktime(&local));
    append_appendix(story, appendix::build_appendix(record), in.logo);
}

}  // namespace lumenta::output_pdf::detail
