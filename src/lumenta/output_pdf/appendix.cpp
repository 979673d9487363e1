#include <system_error>

#include "lumenta/branding/branding.h"
#include "lumenta/i18n/i18n.h"
#include "lumenta/output_pdf/redline_parts.h"
#include "lumenta/output_pdf/styles.h"

namespace lumenta::output_pdf::detail {

namespace {

constexpr double LOGO_WIDTH = 3.4 * CM;
constexpr double LOGO_HEIGHT = 3.4 * 773.0 / 1615.0 * CM;
constexpr double WORDMARK_SIZE = 15.0;
constexpr double WORDMARK_SIGN_SIZE = 9.0;
constexpr const char* EN_DASH = " \u2013 ";
constexpr const char* ARROW = " \u2192 ";

RunStyle bold() {
    RunStyle s;
    s.bold = true;
    return s;
}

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

Paragraph label_value(const std::string& label, const std::string& value) {
    return meta({{label + ":", bold()}, {" " + value, {}}});
}

std::string t(std::string_view key, const AppendixInput& in, const i18n::TrArgs& args = {}) {
    return i18n::tr(key, in.lang, args);
}

std::string local_time_text(const std::tm& now) {
    char buf[32];
    const std::size_t n = std::strftime(buf, sizeof buf, "%d.%m.%Y, %H:%M", &now);
    return std::string(buf, n);
}

void append_head_row(Story& story, const AppendixInput& in) {
    std::error_code ec;
    if (in.logo.empty() || !std::filesystem::is_regular_file(in.logo, ec)) {
        return;
    }
    ParagraphStyle mark = style_meta();
    mark.size = WORDMARK_SIZE;
    mark.leading = WORDMARK_SIZE * 1.2;
    mark.space_after = 0.0;
    mark.align = Align::right;
    RunStyle sign = marked(COL_WORD_SIGN, false, false, true);
    sign.superscript = true;
    sign.size = WORDMARK_SIGN_SIZE;
    Paragraph wordmark{
        mark,
        {{std::string(branding::PRODUCT_WORD_1), marked(COL_WORD_1, false, false, true)},
         {std::string(branding::PRODUCT_WORD_2), marked(COL_WORD_2, false, false, true)},
         {"\u00AE", sign}}};
    Table head;
    head.col_widths = {8.0 * CM, 8.6 * CM};
    head.valign = VAlign::middle;
    head.rows.push_back(
        {TableCell{{Image{in.logo, LOGO_WIDTH, LOGO_HEIGHT}}}, TableCell{{std::move(wordmark)}}});
    story.push_back(std::move(head));
    story.push_back(Gap{12.0});
}

void append_legend(Story& story, const AppendixInput& in) {
    story.push_back(meta({{t("legend_title", in), bold()}}));
    story.push_back(meta({{t("legend_word_deleted", in), marked(COL_DEL, true, false)},
                          {EN_DASH + t("legend_deleted", in), {}}}));
    story.push_back(meta({{t("legend_word_inserted", in), marked(COL_INS, false, true)},
                          {EN_DASH + t("legend_inserted", in), {}}}));
    const std::string moved = t("legend_word_moved", in);
    story.push_back(meta({{moved, marked(COL_MOVE, true, false)},
                          {ARROW, marked(COL_MOVE, false, false)},
                          {moved, marked(COL_MOVE, false, true)},
                          {EN_DASH + t("legend_moved", in), {}}}));
}

void append_particulars(Story& story, const AppendixInput& in) {
    story.push_back(label_value(t("doc_old", in), in.file_old.filename().string()));
    story.push_back(label_value(t("doc_new", in), in.file_new.filename().string()));
    story.push_back(label_value(t("doc_time", in), local_time_text(in.now)));
    story.push_back(label_value(t("doc_version", in), "ParaLoom " + std::string(PROGRAM_VERSION)));
    const i18n::TrArgs maker = {
        {"p", std::string(branding::PRODUCT)},         {"c", std::string(branding::COMPANY)},
        {"a", std::string(branding::COMPANY_ADDRESS)}, {"f", std::string(branding::COMPANY_FN)},
        {"g", std::string(branding::COMPANY_COURT)},   {"w", std::string(branding::COMPANY_WEB)},
    };
    story.push_back(meta({{t("doc_created", in, maker), {}}}));
    const std::string author = in.author.empty() ? std::string(branding::PRODUCT) : in.author;
    story.push_back(meta({{t("doc_author_named", in, {{"a", author}}), {}}}));
}

void append_options(Story& story, const AppendixInput& in) {
    if (!in.options) {
        return;
    }
    const auto on_off = [&](bool on) { return t(on ? "opt_on" : "opt_off", in); };
    story.push_back(Gap{6.0});
    story.push_back(meta({{t("options_title", in), bold()}}));
    story.push_back(label_value(t("opt_case", in), on_off(in.options->ignore_case)));
    story.push_back(label_value(t("opt_punct", in), on_off(in.options->ignore_punctuation)));
    story.push_back(label_value(t("opt_format", in), on_off(in.options->ignore_formatting)));
}

void append_summary(Story& story, const AppendixInput& in) {
    const engine::CompareResult& r = *in.result;
    if (r.identical()) {
        story.push_back(meta({{t("doc_scope_identical", in), bold()}}));
        return;
    }
    const auto line = [&](int count, RunStyle style, std::string_view key) {
        style.bold = true;
        story.push_back(meta({{std::to_string(count), style}, {" " + t(key, in), {}}}));
    };
    story.push_back(meta({{t("summary_title", in), bold()}}));
    line(r.words_inserted, marked(COL_INS, false, true), "summary_inserted");
    line(r.words_deleted, marked(COL_DEL, true, false), "summary_deleted");
    line(r.words_moved, marked(COL_MOVE, false, false), "summary_moved");
    line(r.format_changes, RunStyle{}, "summary_format");
    story.push_back(meta(
        {{t("summary_similarity", in, {{"s", engine::format_similarity(r.similarity())}}), {}}}));
}

}  // namespace

void append_appendix(Story& story, const AppendixInput& in) {
    append_head_row(story, in);
    story.push_back(Paragraph{style_h2(), {{t("doc_appendix", in), {}}}});
    append_legend(story, in);
    story.push_back(Gap{6.0});
    append_particulars(story, in);
    append_options(story, in);
    story.push_back(Gap{6.0});
    append_summary(story, in);
    if (!in.result->identical() && in.detail) {
        story.push_back(Gap{8.0});
        story.push_back(Paragraph{style_h2(), {{t("doc_changes", in), {}}}});
        story.push_back(changes_table(in.result->changes, in.lang));
    }
    story.push_back(Gap{8.0});
    story.push_back(Paragraph{style_h2(), {{t("disclaimer_title", in), {}}}});
    story.push_back(meta({{t("disclaimer", in), {}}}));
}

}  // namespace lumenta::output_pdf::detail
