// The legend, options and summary blocks of the appendix.

#include "lumenta/i18n/i18n.h"
#include "lumenta/output_docx/appendix_detail.h"
#include "lumenta/output_docx/detail.h"

namespace lumenta::output_docx::detail {

namespace {

constexpr int TEXT_SIZE = 20;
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

std::string on_off(bool on, std::string_view lang) {
    return i18n::tr(on ? "opt_on" : "opt_off", lang);
}

// A summary line: the count, marked like the revisions it counts, then its label.
std::string count_row(int count, std::string_view label, std::string_view color, bool strike,
                      bool underline) {
    RunProps number = sample_props(color, strike, underline);
    number.bold = true;
    number.size = COUNT_SIZE;
    return indented_row(run(std::to_string(count), number) +
                        run("  " + std::string(label), sample_props(COL_TEXT, false, false)));
}

}  // namespace

std::string legend_block(std::string_view lang) {
    const std::string moved = i18n::tr("legend_word_moved", lang);
    std::string xml = block_heading(i18n::tr("legend_title", lang));
    xml += indented_row(
        run(i18n::tr("legend_word_deleted", lang), sample_props(COL_DEL, true, false)) +
        explanation_run(i18n::tr("legend_deleted", lang)));
    xml += indented_row(
        run(i18n::tr("legend_word_inserted", lang), sample_props(COL_INS, false, true)) +
        explanation_run(i18n::tr("legend_inserted", lang)));
    xml += indented_row(run(moved, sample_props(COL_MOVE, true, false)) +
                        run("  \u2192  ", sample_props(COL_MOVE, false, false)) +
                        run(moved, sample_props(COL_MOVE, false, true)) +
                        explanation_run(i18n::tr("legend_moved", lang)));
    return xml;
}

std::string options_block(const engine::CompareOptions& options, std::string_view lang) {
    std::string xml = block_heading(i18n::tr("options_title", lang));
    xml += label_value_paragraph(i18n::tr("opt_case", lang), on_off(options.ignore_case, lang));
    xml += label_value_paragraph(i18n::tr("opt_punct", lang),
                                 on_off(options.ignore_punctuation, lang));
    xml += label_value_paragraph(i18n::tr("opt_format", lang),
                                 on_off(options.ignore_formatting, lang));
    return xml;
}

std::string summary_block(const engine::CompareResult& result, std::string_view lang) {
    std::string xml = block_heading(i18n::tr("summary_title", lang));
    xml +=
        count_row(result.words_inserted, i18n::tr("summary_inserted", lang), COL_INS, false, true);
    xml += count_row(result.words_deleted, i18n::tr("summary_deleted", lang), COL_DEL, true, false);
    xml += count_row(result.words_moved, i18n::tr("summary_moved", lang), COL_MOVE, false, false);
    xml +=
        count_row(result.format_changes, i18n::tr("summary_format", lang), COL_TEXT, false, false);
    xml += info_paragraph(
        i18n::tr("summary_similarity", lang, {{"s", format_similarity(result.similarity())}}));
    return xml;
}

}  // namespace lumenta::output_docx::detail
