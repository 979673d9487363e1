// The legend and summary blocks of the appendix.

#include "lumenta/output_docx/appendix_detail.h"
#include "lumenta/output_docx/detail.h"

namespace lumenta::output_docx::detail {

namespace {

// Renders the legend and the summary, using the same colours for inserted, deleted and moved text
// in both so that the legend also explains the counts. Both blocks start with a block heading and
// add indented rows whose runs get their formatting from sample_props. The summary picks that
// formatting by each line's mark and closes with the similarity as a plain paragraph.
constexpr int TEXT_SIZE = 20;
// In half-points, so a count is set at 11 pt beside its 10 pt label.
constexpr int COUNT_SIZE = 22;

RunProps sample_props(std::string_view color, bool strike, bool underline) {
    RunProps props;
    props.size = TEXT_SIZE;
    props.color = color;
    props.strike = strike;
    props.underline = underline;
    return props;
}

// "  –  " and the explanation, after a legend row's samples.
std::string explanation_run(std::string_view explanation) {
    return run("  \u2013  " + std::string(explanation), sample_props(COL_TEXT, false, false));
}

// Deleted counts are struck and inserted ones underlined, as in the legend. A moved count has the
// colour alone, without strike or underline.
RunProps count_props(appendix::CountMark mark) {
    switch (mark) {
        case appendix::CountMark::inserted:
            return sample_props(COL_INS, false, true);
        case appendix::CountMark::deleted:
            return sample_props(COL_DEL, true, false);
        case appendix::CountMark::moved:
            return sample_props(COL_MOVE, false, false);
        case appendix::CountMark::plain:
            // Leaves the switch for the neutral formatting below. With no default label, a
            // compiler can warn when a new mark is not handled here.
            break;
    }
    return sample_props(COL_TEXT, false, false);
}

// A summary line: the count, marked like the revisions it counts, then its label.
std::string count_row(const appendix::CountLine& line) {
    RunProps number = count_props(line.mark);
    // Set after count_props, because it fills in the normal text size, which the count replaces.
    number.bold = true;
    number.size = COUNT_SIZE;
    // A count of 3 labelled "insertions" becomes a marked "3" followed by a neutral "
    // insertions"; the two spaces belong to the label's run and so are neither struck nor
    // underlined.
    return indented_row(run(std::to_string(line.count), number) +
                        run("  " + line.label, sample_props(COL_TEXT, false, false)));
}

}  // namespace

std::string legend_block(const appendix::Legend& legend) {
    std::string xml = block_heading(legend.title);
    xml += indented_row(run(legend.word_deleted, sample_props(COL_DEL, true, false)) +
                        explanation_run(legend.deleted));
    xml += indented_row(run(legend.word_inserted, sample_props(COL_INS, false, true)) +
                        explanation_run(legend.inserted));
    // A move shows its word twice, struck at the old place and underlined at the new one, with an
    // arrow in the same colour between them.
    xml += indented_row(run(legend.word_moved, sample_props(COL_MOVE, true, false)) +
                        run("  \u2192  ", sample_props(COL_MOVE, false, false)) +
                        run(legend.word_moved, sample_props(COL_MOVE, false, true)) +
                        explanation_run(legend.moved));
    return xml;
}

// With no count lines, the title and the similarity paragraph are still written.
std::string summary_block(const appendix::Summary& summary) {
    std::string xml = block_heading(summary.title);
    for (const auto& line : summary.counts) {
        xml += count_row(line);
    }
    return xml + info_paragraph(summary.similarity);
}

}  // namespace lumenta::output_docx::detail
