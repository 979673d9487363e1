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

// The text split into lines at CR LF, lone CR and LF, each line as UTF-8 made by `line_of`
// from the piece between the breaks.
template <typename Text, typename LineOf>
std::vector<std::string> split_lines(const Text& text, LineOf&& line_of) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line_of(start, i));
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            start = i + 1;
        }
    }
    lines.push_back(line_of(start, text.size()));
    return lines;
}

// The lines of a text file: UTF-16 or UTF-32 after their byte-order marks, else UTF-8
// (without its byte-order mark), else Windows-1252, else ISO-8859-1, which accepts every byte.
// UTF-8 and the single-byte encodings are split as bytes (CR and LF are never part of another
// character), so only one line at a time is decoded.
std::vector<std::string> decode_lines(std::string_view bytes) {
    if (auto wide = decode_by_wide_bom(bytes)) {
        const std::u32string& text = *wide;
        return split_lines(text, [&](std::size_t from, std::size_t to) {
            return text::to_utf8(std::u32string_view(text).substr(from, to - from));
        });
    }
    if (text::is_valid_utf8(bytes)) {
        if (bytes.starts_with(UTF8_BOM)) {
            bytes.remove_prefix(UTF8_BOM.size());
        }
        return split_lines(bytes, [&](std::size_t from, std::size_t to) {
            return std::string(bytes.substr(from, to - from));
        });
    }
    const bool windows_1252 = fits_windows_1252(bytes);
    return split_lines(bytes, [&](std::size_t from, std::size_t to) {
        std::string line;
        line.reserve(to - from);
        for (const char b : bytes.substr(from, to - from)) {
            const auto byte = static_cast<unsigned char>(b);
            text::append_utf8(line,
                              windows_1252 ? decode_code_page_byte(1252, byte) : char32_t{byte});
        }
        return line;
    });
}

}  // namespace

ExtractedDocument extract_txt(const std::filesystem::path& path) {
    std::vector<std::string> lines = decode_lines(read_file_bytes(path));
    return plain_document(std::move(lines), path, "TXT");
}

}  // namespace lumenta::extract::detail
