/*
 * Resolves glyph names to Unicode text and font names to the metrics of the standard fonts. A
 * character code first becomes a glyph name through an encoding table; that name then gives text
 * through the glyph list or a width through a font's width table. The data is constant and
 * searched in place, so the code keeps no state, and returned table and font pointers are not for
 * the caller to free. Names are accepted with or without the leading slash of a PDF name.
 */
#include "lumenta/extract/pdf_encodings.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "lumenta/text/unicode.h"

namespace lumenta::extract::detail {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// One bad digit voids the whole value. Length is not checked here: an empty string would give 0
// and more than eight digits would wrap, so the callers pass four to six.
std::optional<char32_t> parse_hex(std::string_view digits) {
    char32_t v = 0;
    for (const char c : digits) {
        const int h = hex_value(c);
        if (h < 0)
            return std::nullopt;
        v = v * 16 + static_cast<char32_t>(h);
    }
    return v;
}

// Surrogates (D800 to DFFF) are not characters and have no valid UTF-8 form.
bool is_scalar(char32_t c) {
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// The binary search needs GLYPH_LIST sorted by name in byte order; an entry out of place would not
// be found.
const char* glyph_list_lookup(std::string_view name) {
    const auto* begin = tables::GLYPH_LIST;
    const auto* end = tables::GLYPH_LIST + tables::GLYPH_LIST_SIZE;
    const auto* it =
        std::lower_bound(begin, end, name, [](const tables::GlyphUnicode& g, std::string_view n) {
            return std::string_view(g.name) < n;
        });
    // lower_bound gives the first name not less than the wanted one, which may be a different name
    // or the end.
    if (it != end && std::string_view(it->name) == name)
        return it->utf8;
    return nullptr;
}

// The glyph list is asked first, so a listed name wins over a reading as hex digits.
std::string component_to_unicode(std::string_view comp) {
    if (comp.empty())
        return {};
    if (const char* u = glyph_list_lookup(comp))
        return u;
    std::string out;
    // "uni00410042" holds two groups and gives "AB". A bad group drops the whole component,
    // including the groups already decoded.
    if (comp.size() >= 7 && comp.substr(0, 3) == "uni" && (comp.size() - 3) % 4 == 0) {
        for (std::size_t i = 3; i < comp.size(); i += 4) {
            const auto v = parse_hex(comp.substr(i, 4));
            if (!v || !is_scalar(*v))
                return {};
            text::append_utf8(out, *v);
        }
        return out;
    }
    // Five to seven characters leave four to six digits after the "u", as in "u1F600".
    if (comp.size() >= 5 && comp.size() <= 7 && comp[0] == 'u') {
        const auto v = parse_hex(comp.substr(1));
        if (v && is_scalar(*v)) {
            text::append_utf8(out, *v);
            return out;
        }
    }
    return {};
}

// Family keywords of common names for the standard fonts' metric twins.
struct Family {
    std::string_view keyword;
    std::string_view base;  // "Helvetica", "Times", "Courier", "Symbol", "ZapfDingbats"
};
// Keywords are matched anywhere in the normalized name and the first hit wins, so they must be
// lower case without spaces or underscores.
constexpr Family FAMILIES[] = {
    {"helvetica", "Helvetica"},   {"arial", "Helvetica"}, {"liberationsans", "Helvetica"},
    {"nimbussans", "Helvetica"},  {"times", "Times"},     {"liberationserif", "Times"},
    {"nimbusroman", "Times"},     {"courier", "Courier"}, {"liberationmono", "Courier"},
    {"nimbusmono", "Courier"},    {"symbol", "Symbol"},   {"zapfdingbats", "ZapfDingbats"},
    {"dingbats", "ZapfDingbats"},
};

}  // namespace

const char* const* encoding_table(BaseEncoding encoding) {
    switch (encoding) {
        case BaseEncoding::standard:
            return tables::STANDARD_ENCODING;
        case BaseEncoding::win_ansi:
            return tables::WIN_ANSI_ENCODING;
        case BaseEncoding::mac_roman:
            return tables::MAC_ROMAN_ENCODING;
        case BaseEncoding::symbol:
            return tables::SYMBOL_ENCODING;
        case BaseEncoding::zapf_dingbats:
            return tables::ZAPF_DINGBATS_ENCODING;
    }
    return tables::STANDARD_ENCODING;
}

std::optional<BaseEncoding> encoding_by_name(std::string_view name) {
    if (!name.empty() && name.front() == '/')
        name.remove_prefix(1);
    if (name == "WinAnsiEncoding")
        return BaseEncoding::win_ansi;
    if (name == "MacRomanEncoding")
        return BaseEncoding::mac_roman;
    if (name == "StandardEncoding")
        return BaseEncoding::standard;
    return std::nullopt;
}

std::string glyph_name_to_unicode(std::string_view name) {
    if (!name.empty() && name.front() == '/')
        name.remove_prefix(1);
    // The suffix goes before the split: "f_i.alt" becomes "f_i" and then "fi", while ".notdef"
    // becomes empty and gives no text.
    const auto dot = name.find('.');
    if (dot != std::string_view::npos)
        name = name.substr(0, dot);
    std::string out;
    while (!name.empty()) {
        const auto us = name.find('_');
        // Without an underscore, substr takes the whole rest. An unknown component adds nothing,
        // but its neighbours keep their text.
        out += component_to_unicode(name.substr(0, us));
        if (us == std::string_view::npos)
            break;
        name.remove_prefix(us + 1);
    }
    return out;
}

const tables::StandardFont* find_standard_font(std::string_view base_font) {
    if (!base_font.empty() && base_font.front() == '/')
        base_font.remove_prefix(1);
    // Drops a subset tag of six characters and a plus sign, if a name remains after it.
    if (base_font.size() > 7 && base_font[6] == '+')
        base_font.remove_prefix(7);
    std::string key;
    for (const char c : base_font) {
        // The cast matters: tolower is undefined for negative char values.
        if (c != ' ' && c != '_')
            key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    std::string_view base;
    for (const auto& f : FAMILIES) {
        if (key.find(f.keyword) != std::string::npos) {
            base = f.base;
            break;
        }
    }
    if (base.empty())
        return nullptr;
    std::string wanted(base);
    // Builds the exact table name: "ArialMT" gives "Helvetica", and "TimesNewRomanPS-BoldMT" gives
    // "Times-Bold". Upright Times needs the suffix "-Roman". The two symbol fonts have no styles.
    if (base != "Symbol" && base != "ZapfDingbats") {
        const bool bold = key.find("bold") != std::string::npos ||
                          key.find("black") != std::string::npos ||
                          key.find("heavy") != std::string::npos;
        const bool italic =
            key.find("italic") != std::string::npos || key.find("oblique") != std::string::npos;
        const bool times = base == "Times";
        if (bold && italic) {
            wanted += times ? "-BoldItalic" : "-BoldOblique";
        } else if (bold) {
            wanted += "-Bold";
        } else if (italic) {
            wanted += times ? "-Italic" : "-Oblique";
        } else if (times) {
            wanted += "-Roman";
        }
    }
    for (std::size_t i = 0; i < tables::STANDARD_FONTS_SIZE; ++i) {
        if (wanted == tables::STANDARD_FONTS[i].name)
            return &tables::STANDARD_FONTS[i];
    }
    return nullptr;
}

// Needs each font's widths sorted by glyph name. An unlisted glyph gives nullopt rather than 0, so
// the caller can choose its own fallback.
std::optional<int> standard_glyph_width(const tables::StandardFont& font, std::string_view glyph) {
    if (!glyph.empty() && glyph.front() == '/')
        glyph.remove_prefix(1);
    const auto* begin = font.widths;
    const auto* end = font.widths + font.width_count;
    const auto* it =
        std::lower_bound(begin, end, glyph, [](const tables::GlyphWidth& g, std::string_view n) {
            return std::string_view(g.name) < n;
        });
    if (it != end && std::string_view(it->name) == glyph)
        return it->width;
    return std::nullopt;
}

BaseEncoding standard_font_encoding(const tables::StandardFont& font) {
    if (std::strcmp(font.name, "Symbol") == 0)
        return BaseEncoding::symbol;
    if (std::strcmp(font.name, "ZapfDingbats") == 0)
        return BaseEncoding::zapf_dingbats;
    return BaseEncoding::standard;
}

}  // namespace lumenta::extract::detail
