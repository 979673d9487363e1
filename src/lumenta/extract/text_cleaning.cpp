#include <tuple>

#include "lumenta/extract/file_bytes.h"
#include "lumenta/extract/readers.h"
#include "lumenta/text/unicode.h"

namespace lumenta::extract::detail {

std::string clean_text(const std::optional<std::string_view>& text) {
    if (!text) {
        return {};
    }
    const std::u32string in = text::to_u32(*text);
    std::u32string out;
    out.reserve(in.size());
    bool in_blank_run = false;
    for (char32_t c : in) {
        if (c == U'\u00A0' || c == U'\u2028' || c == U'\u2029') {
            c = U' ';
        } else if (c == U'\uFEFF') {
            continue;
        }
        if (c == U' ' || c == U'\t') {
            if (!in_blank_run) {
                out.push_back(U' ');
            }
            in_blank_run = true;
            continue;
        }
        in_blank_run = false;
        out.push_back(c);
    }
    std::size_t begin = 0;
    std::size_t end = out.size();
    while (begin < end && text::is_space(out[begin])) {
        ++begin;
    }
    while (end > begin && text::is_space(out[end - 1])) {
        --end;
    }
    return text::to_utf8(std::u32string_view(out).substr(begin, end - begin));
}

std::pair<std::vector<std::string>, std::vector<ParaFormat>> strip_pairs(
    std::vector<TextFormatPair> pairs) {
    std::size_t end = pairs.size();
    while (end > 0 && pairs[end - 1].first.empty()) {
        --end;
    }
    std::size_t begin = 0;
    while (begin < end && pairs[begin].first.empty()) {
        ++begin;
    }
    std::pair<std::vector<std::string>, std::vector<ParaFormat>> lists;
    lists.first.reserve(end - begin);
    lists.second.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i) {
        lists.first.push_back(std::move(pairs[i].first));
        lists.second.push_back(std::move(pairs[i].second));
    }
    return lists;
}

ExtractedDocument plain_document(const std::vector<std::string>& lines,
                                 const std::filesystem::path& path,
                                 std::string_view source_format) {
    std::vector<TextFormatPair> pairs;
    pairs.reserve(lines.size());
    for (const std::string& line : lines) {
        pairs.emplace_back(clean_text(line), ParaFormat{});
    }
    ExtractedDocument doc;
    std::tie(doc.paragraphs, doc.formats) = strip_pairs(std::move(pairs));
    doc.source_path = path_text(path);
    doc.source_format = std::string(source_format);
    return doc;
}

}  // namespace lumenta::extract::detail
