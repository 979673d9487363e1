#include <algorithm>
#include <cstdint>
#include <optional>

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

std::uint32_t code_unit(std::string_view bytes, std::size_t at, std::size_t size, bool little) {
    std::uint32_t unit = 0;
    for (std::size_t k = 0; k < size; ++k) {
        const auto b = static_cast<unsigned char>(bytes[at + (little ? size - 1 - k : k)]);
        unit = (unit << 8) | b;
    }
    return unit;
}

// UTF-16 or UTF-32 text after its byte-order mark; a broken unit becomes U+FFFD.
std::u32string decode_wide(std::string_view bytes, std::size_t unit_size, bool little) {
    std::u32string out;
    const std::size_t units = bytes.size() / unit_size;
    for (std::size_t i = 0; i < units; ++i) {
        std::uint32_t c = code_unit(bytes, i * unit_size, unit_size, little);
        if (unit_size == 2 && c >= 0xD800 && c <= 0xDBFF && i + 1 < units) {
            const std::uint32_t low = code_unit(bytes, (i + 1) * unit_size, unit_size, little);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        const bool valid = c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
        out.push_back(valid ? static_cast<char32_t>(c) : U'\uFFFD');
    }
    if (bytes.size() % unit_size != 0) {
        out.push_back(U'\uFFFD');
    }
    return out;
}

// A file that begins with a UTF-16 or UTF-32 byte-order mark is read in that encoding.
// Such a file would otherwise pass as Windows-1252 and come out as letters between NUL
// characters.
std::optional<std::u32string> decode_by_wide_bom(std::string_view bytes) {
    constexpr std::string_view UTF32_LE("\xFF\xFE\x00\x00", 4);
    constexpr std::string_view UTF32_BE("\x00\x00\xFE\xFF", 4);
    constexpr std::string_view UTF16_LE = "\xFF\xFE";
    constexpr std::string_view UTF16_BE = "\xFE\xFF";
    if (bytes.starts_with(UTF32_LE)) {
        return decode_wide(bytes.substr(4), 4, true);
    }
    if (bytes.starts_with(UTF32_BE)) {
        return decode_wide(bytes.substr(4), 4, false);
    }
    if (bytes.starts_with(UTF16_LE)) {
        return decode_wide(bytes.substr(2), 2, true);
    }
    if (bytes.starts_with(UTF16_BE)) {
        return decode_wide(bytes.substr(2), 2, false);
    }
    return std::nullopt;
}

// UTF-8 (without its byte-order mark), else Windows-1252, else ISO-8859-1, which accepts
// every byte.
std::u32string decode_text_file(std::string_view bytes) {
    if (auto wide = decode_by_wide_bom(bytes)) {
        return std::move(*wide);
    }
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
    return plain_document(split_lines(decode_text_file(read_file_bytes(path))), path, "TXT");
}

}  // namespace lumenta::extract::detail
