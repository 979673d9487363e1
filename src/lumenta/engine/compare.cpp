#include "lumenta/engine/compare.h"

#include <algorithm>

#include "lumenta/engine/detail.h"
#include "lumenta/text/unicode.h"

namespace lumenta::engine {

namespace {

// A paragraph separator inside a text would end the paragraph early; it reads as a space.
std::vector<std::string> without_para_breaks(const std::vector<std::string>& paragraphs) {
    const std::string_view mark = PARA_BREAK;
    std::vector<std::string> out;
    out.reserve(paragraphs.size());
    for (const std::string& p : paragraphs) {
        std::string clean;
        clean.reserve(p.size());
        std::size_t from = 0;
        for (auto at = p.find(mark); at != std::string::npos; at = p.find(mark, from)) {
            clean.append(p, from, at - from).push_back(' ');
            from = at + mark.size();
        }
        clean.append(p, from, std::string::npos);
        out.push_back(std::move(clean));
    }
    return out;
}

int count_words(const std::vector<DiffParagraph>& paragraphs, const char* op) {
    std::size_t n = 0;
    for (const auto& p : paragraphs) {
        for (const auto& s : p.segments) {
            if (s.op == op) {
                n += text::count_words(s.text);
            }
        }
    }
    return static_cast<int>(n);
}

int count_words(const std::vector<std::string>& paragraphs) {
    std::size_t n = 0;
    for (const auto& p : paragraphs) {
        n += text::count_words(p);
    }
    return static_cast<int>(n);
}

}  // namespace

CompareResult compare(const std::vector<std::string>& old_paragraphs,
                      const std::vector<std::string>& new_paragraphs,
                      const std::optional<CompareOptions>& options,
                      const std::vector<ParaFormat>* old_formats,
                      const std::vector<ParaFormat>* new_formats) {
    using namespace detail;
    const CompareOptions opts = options.value_or(CompareOptions{});
    const std::vector<std::string> old_texts = without_para_breaks(old_paragraphs);
    const std::vector<std::string> new_texts = without_para_breaks(new_paragraphs);

    const std::vector<std::string> old_collapsed = collapse_all(old_texts);
    const std::vector<std::string> new_collapsed = collapse_all(new_texts);

    CompareResult result;
    result.paragraphs = stream_to_paragraphs(
        two_stage_stream(old_texts, new_texts, opts, old_collapsed, new_collapsed));
    coalesce(result.paragraphs);
    refine_replacements(result.paragraphs);
    coalesce(result.paragraphs);
    detect_moves(result.paragraphs);
    coalesce(result.paragraphs);
    result.format_changes =
        assign_formats(result.paragraphs, old_collapsed, old_formats, new_collapsed, new_formats);
    if (opts.ignore_formatting) {
        result.format_changes = 0;
    }
    result.changes = build_change_list(result.paragraphs);

    result.words_inserted = count_words(result.paragraphs, OP_INSERT);
    result.words_deleted = count_words(result.paragraphs, OP_DELETE);
    result.words_moved = count_words(result.paragraphs, OP_MOVE_TO);
    result.words_total_old = count_words(old_texts);
    result.words_total_new = count_words(new_texts);
    return result;
}

}  // namespace lumenta::engine
