#include <algorithm>

#include "lumenta/extract/code_pages.h"
#include "lumenta/extract/file_bytes.h"
#include "lumenta/extract/readers.h"
#include "lumenta/text/unicode.h"

namespace lumenta::extract::detail {

namespace {

constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

bool fits_windows_1252(std::string_view bytes) {
    return std::none_of(bytes.begin(), bytes.end(), [](char b) {
        return decode_code_page_byte(1252, static_cast<unsigned char>(b)) == 0 && b != '\0';
    });
}

// UTF-8 (without its byte-order mark), else Windows-1252, else ISO-8859-1, which accepts
// every byte.
std::u32string decode_text_file(std::string_view bytes) {
    if (text::is_valid_utf8(bytes)) {
        if (bytes.starts_with(UTF8_BOM)) {
            bytes.remove_prefix(UTF8_BOM.size());
        }
        return text::to_u32(bytes);
    }
    const bool windows_1252 = fits_windows_1252(bytes);
    std::u32string out;
    out.reserve(bytes.size());
    for (char b : bytes) {
        const auto byte = static_cast<unsigned char>(b);
        out.push_back(windows_1252 ? decode_code_page_byte(1252, byte) : char32_t{byte});
    }
    return out;
}

// The text split into lines at CR LF, lone CR and LF.
std::vector<std::string> split_lines(std::u32string_view text) {
    std::vector<std::string> lines;
    std::u32string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (c == U'\r' || c == U'\n') {
            lines.push_back(text::to_utf8(line));
            line.clear();
            if (c == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') {
                ++i;
            }
        } else {
            line.push_back(c);
        }
    }
    lines.push_back(text::to_utf8(line));
    return lines;
}

}  // namespace

ExtractedDocument extract_txt(const std::filesystem::path& path) {
    const std::string bytes = read_file_bytes(path);
    std::vector<TextFormatPair> pairs;
    for (const std::string& line : split_lines(decode_text_file(bytes))) {
        pairs.emplace_back(clean_text(line), ParaFormat{});
    }
    ExtractedDocument doc;
    std::tie(doc.paragraphs, doc.formats) = strip_pairs(std::move(pairs));
    doc.source_path = path_text(path);
    doc.source_format = "TXT";
    return doc;
}

}  // namespace lumenta::extract::detail
