#pragma once

// Fonts of a PDF content stream as the character extractor needs them: how the bytes of a
// shown string split into codes, the text of each code and its advance width.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include <qpdf/QPDFObjectHandle.hh>

#include "lumenta/extract/pdf_cmap.h"

namespace lumenta::extract::detail {

struct PdfFont {
    std::string name;  // /BaseFont as given (subset prefix included), else the resource name
    std::shared_ptr<const std::string> shared_name;  // the same, for the characters
    bool composite = false;
    // Extent of a glyph above and below the baseline, in text-space units per unit of font
    // size (0.9 means 0.9 × the font size).
    double ascent = 0.8;
    double descent = -0.2;

    // Simple fonts (Type1, MMType1, TrueType, Type3): indexed by the one-byte code.
    std::array<std::string, 256> simple_text;
    std::array<double, 256> simple_width{};  // text-space units per unit of font size

    // Composite fonts (Type0 with a CIDFont).
    CMap encoding;               // code -> CID and the codespace ranges
    bool unicode_codes = false;  // predefined UCS-2 / UTF-16 CMaps: code is the text
    std::unordered_map<std::uint32_t, double> cid_width;  // text-space units
    double default_width = 1.0;
    CMap to_unicode;  // used before any other source of text when not empty

    // Horizontal gap between two glyphs above which they belong to different words, in
    // text-space units per unit of font size: half the width of the font's space glyph, or
    // 0.3 × its average glyph width when it has none; within 0.08 to 0.3.
    double word_gap = 0.15;
};

// One code of a shown string.
struct PdfGlyph {
    std::uint32_t code = 0;
    int bytes = 1;
    double width = 0;                // advance in text-space units per unit of font size
    std::string_view text;           // points into the font or the scratch buffer; may be empty
    bool single_byte_space = false;  // the one-byte code 32, which word spacing applies to
};

// Reads a font dictionary. Never throws: what cannot be read stays empty, so that its
// characters come out without text.
PdfFont load_font(QPDFObjectHandle font, const std::string& resource_name);

// Splits `bytes` into codes and calls f(const PdfGlyph&) for each.
template <typename F>
void for_each_glyph(const PdfFont& font, std::string_view bytes, F&& f);

// Implementation details of for_each_glyph.
std::string composite_text(const PdfFont& font, std::uint32_t code);
double composite_width(const PdfFont& font, std::uint32_t code);

template <typename F>
void for_each_glyph(const PdfFont& font, std::string_view bytes, F&& f) {
    PdfGlyph g;
    if (!font.composite) {
        for (const char ch : bytes) {
            const auto code = static_cast<unsigned char>(ch);
            g.code = code;
            g.bytes = 1;
            g.width = font.simple_width[code];
            g.text = font.simple_text[code];
            g.single_byte_space = code == 32;
            f(g);
        }
        return;
    }
    std::string scratch;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const int n = code_length(font.encoding, bytes.substr(pos), 2);
        std::uint32_t code = 0;
        for (int i = 0; i < n; ++i) {
            code =
                (code << 8) | static_cast<unsigned char>(bytes[pos + static_cast<std::size_t>(i)]);
        }
        pos += static_cast<std::size_t>(n);
        scratch = composite_text(font, code);
        g.code = code;
        g.bytes = n;
        g.width = composite_width(font, code);
        g.text = scratch;
        g.single_byte_space = n == 1 && code == 32;
        f(g);
    }
}

}  // namespace lumenta::extract::detail
