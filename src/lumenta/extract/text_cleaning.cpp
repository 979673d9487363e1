#include <tuple>

#include "lumenta/extract/file_bytes.h"
#include "lumenta/extract/readers.h"
#include "lumenta/text/unicode.h"

namespace lumenta::extract::detail {

// One pass over the UTF-8 bytes: characters are decoded only to be classified, and copied
// as they stand (an invalid byte becomes U+FFFD, as a decoded round trip gives it).
std::string clean_text(const std::optional<std::string_view>& text) {
    if (!text) {
        return {};
    }
    const std::string_view in = *text;
    std::string out;
    out.reserve(in.size());
    bool in_blank_run = false;
    std::size_t kept = 0;  // out's length up to its last character that is not white space
    std::size_t i = 0;
    const auto plain_ascii = [&](std::size_t k) {
        const auto b = static_cast<unsigned char>(in[k]);
        return b < 0x80 && !text::is_space(b);
    };
    while (i < in.size()) {
        // A run of ASCII characters that are not white space stays as it stands (speed: most
        // text is such runs, and they need no decoding).
        if (plain_ascii(i)) {
            const std::size_t from = i;
            while (i < in.size() && plain_ascii(i)) {
                ++i;
            }
            out.append(in.substr(from, i - from));
            kept = out.size();
            in_blank_run = false;
            continue;
        }
        const std::size_t at = i;
        char32_t c = text::next_code_point(in, i);
        if (c == U'\u00A0' || c == U'\u2028' || c == U'\u2029') {
            c = U' ';
        } else if (c == U'\uFEFF') {
            continue;
        }
        if (c == U' ' || c == U'\t') {
            if (!in_blank_run && !out.empty()) {
                out.push_back(' ');
            }
            in_blank_run = true;
            continue;
        }
        in_blank_run = false;
        if (out.empty() && text::is_space(c)) {
            continue;  // white space at the start goes
        }
        if (c == U'\uFFFD' && !text::is_valid_utf8(in.substr(at, i - at))) {
            text::append_utf8(out, c);
        } else {
            out.append(in.substr(at, i - at));
        }
        if (!text::is_space(c)) {
            kept = out.size();
        }
    }
    out.resize(kept);
    return out;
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

ExtractedDocument plain_document(std::vector<std::string> lines, const std::filesystem::path& path,
                                 std::string_view source_format) {
    for (std::string& line : lines) {
        line = clean_text(line);  // one line at a time: no second copy of the whole text
    }
    std::size_t end = lines.size();
    while (end > 0 && lines[end - 1].empty()) {
        --end;
    }
    std::size_t begin = 0;
    while (begin < end && lines[begin].empty()) {
        ++begin;
    }
    lines.resize(end);
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(begin));
    lines.shrink_to_fit();
    ExtractedDocument doc;
    doc.formats.assign(lines.size(), ParaFormat{});
    doc.paragraphs = std::move(lines);
    doc.source_path = path_text(path);
    doc.source_format = std::string(source_format);
    return doc;
}

}  // namespace lumenta::extract::detail
