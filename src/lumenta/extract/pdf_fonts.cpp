/*
 * Reads a PDF font dictionary into a PdfFont: the text and width of its codes, its vertical extent
 * and the gap that parts two words. load_font hands the dictionary to a loader for simple or
 * composite fonts, then applies /ToUnicode, and computes the word gap last because that needs the
 * final text and widths. Simple fonts get arrays of 256 entries filled in advance; composite fonts
 * keep maps that composite_text and composite_width consult code by code. Missing or malformed
 * values mostly fall back to defaults, and an exception ends the loading but keeps what was
 * already stored.
 */
#include "lumenta/extract/pdf_fonts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <qpdf/Buffer.hh>

#include "lumenta/extract/pdf_encodings.h"
#include "lumenta/text/unicode.h"

namespace lumenta::extract::detail {

namespace {

// Extents are fractions of the font size, used when neither the font nor the standard metrics give
// a plausible value.
constexpr double DEFAULT_ASCENT = 0.8;
constexpr double DEFAULT_DESCENT = -0.2;
constexpr int FLAG_SYMBOLIC = 4;

// Gives null for anything but a dictionary, so lookups can be nested, as in key(key(dict,
// "/FontDescriptor"), "/Flags"), without a check at each level.
QPDFObjectHandle key(QPDFObjectHandle dict, const char* name) {
    if (!dict.isDictionary())
        return QPDFObjectHandle::newNull();
    return dict.getKey(name);
}

// A missing, non-numeric or non-finite value gives nullopt, so callers handle all three with one
// value_or.
std::optional<double> number(QPDFObjectHandle o) {
    if (o.isNumber()) {
        const double v = o.getNumericValue();
        if (std::isfinite(v))
            return v;
    }
    return std::nullopt;
}

// An integral PDF number within [lo, hi]; anything else (fractions included) gives nothing.
std::optional<std::int64_t> integer_in(QPDFObjectHandle o, std::int64_t lo, std::int64_t hi) {
    const auto v = number(o);
    // The range is tested while the value is still a double, because converting one that does not
    // fit the integer type is undefined.
    if (!v || *v != std::floor(*v) || *v < static_cast<double>(lo) ||
        *v > static_cast<double>(hi)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(*v);
}

// Any other object gives an empty string, which callers treat like a missing name.
std::string name_of(QPDFObjectHandle o) {
    if (!o.isName())
        return {};
    std::string n = o.getName();
    if (!n.empty() && n.front() == '/')
        n.erase(0, 1);
    return n;
}

// Decodes the general-purpose filters such as Flate. qpdf throws when the data cannot be decoded,
// which load_font catches.
std::string stream_bytes(QPDFObjectHandle o) {
    if (!o.isStream())
        return {};
    auto buf = o.getStreamData(qpdf_dl_generalized);
    return std::string(reinterpret_cast<const char*>(buf->getBuffer()), buf->getSize());
}

// Ascent and descent (text-space units) from a font descriptor, the standard metrics or the
// defaults; implausible values fall back.
void read_extent(PdfFont& font, QPDFObjectHandle descriptor, const tables::StandardFont* std_font,
                 double scale) {
    // A missing value becomes 0, which lies outside the accepted ranges and so takes the same
    // fallbacks as an implausible one. An /Ascent of 905 gives 0.905 and is kept.
    double ascent = number(key(descriptor, "/Ascent")).value_or(0) * scale;
    double descent = number(key(descriptor, "/Descent")).value_or(0) * scale;
    if ((ascent <= 0.3 || ascent > 1.6) && std_font)
        ascent = std_font->ascent / 1000.0;
    if ((descent >= 0 || descent < -0.9) && std_font)
        descent = std_font->descent / 1000.0;
    // The top of the bounding box is tried only when the ascent is still implausible, and must
    // pass the same range test below.
    if (ascent <= 0.3 || ascent > 1.6) {
        auto bbox = key(descriptor, "/FontBBox");
        if (bbox.isArray() && bbox.getArrayNItems() == 4) {
            ascent = number(bbox.getArrayItem(3)).value_or(0) * scale;
        }
    }
    if (ascent <= 0.3 || ascent > 1.6)
        ascent = DEFAULT_ASCENT;
    // A positive descent is read as a depth with its sign lost: 212 becomes -0.212. The flip comes
    // before the range test, so 1200 becomes -1.2 and then the default.
    if (descent > 0)
        descent = -descent;
    if (descent < -0.9 || descent == 0)
        descent = DEFAULT_DESCENT;
    font.ascent = ascent;
    font.descent = descent;
}

// The built-in encoding of an embedded Type 1 font program ("dup 65 /A put" lines of its
// clear-text part), when it has its own.
std::array<std::string, 256> type1_builtin_encoding(QPDFObjectHandle descriptor) {
    // Empty entries mean that no name was found. If all stay empty, load_simple chooses a
    // predefined table instead.
    std::array<std::string, 256> names;
    auto file = key(descriptor, "/FontFile");
    if (!file.isStream())
        return names;
    std::string data = stream_bytes(file);
    auto len1 = number(key(file.getDict(), "/Length1"));
    // /Length1 is the length of the clear-text part; cutting there keeps the search out of the
    // binary data behind it. A length that does not fit is ignored.
    if (len1 && *len1 > 0 && *len1 < static_cast<double>(data.size())) {
        data.resize(static_cast<std::size_t>(*len1));
    }
    if (data.find("/Encoding StandardEncoding") != std::string::npos)
        return names;
    std::size_t pos = 0;
    while ((pos = data.find("dup ", pos)) != std::string::npos) {
        // Moving past the match first guarantees progress, whichever continue below is taken.
        pos += 4;
        char* end = nullptr;
        const long code = std::strtol(data.c_str() + pos, &end, 10);
        // An unmoved end pointer means that no number follows, as with a "dup" used for something
        // else in the program.
        if (end == data.c_str() + pos || code < 0 || code > 255)
            continue;
        std::size_t p = static_cast<std::size_t>(end - data.c_str());
        while (p < data.size() && data[p] == ' ')
            ++p;
        if (p >= data.size() || data[p] != '/')
            continue;
        // For "dup 65 /A put" the name starts after the slash and ends at the space, so entry 65
        // becomes "A". A later entry for the same code replaces an earlier one.
        const std::size_t start = ++p;
        while (p < data.size() && data[p] != ' ' && data[p] != '\n' && data[p] != '\r' &&
               data[p] != '/')
            ++p;
        names[static_cast<std::size_t>(code)] = data.substr(start, p - start);
    }
    return names;
}

void load_simple(PdfFont& font, QPDFObjectHandle dict, const std::string& subtype) {
    const bool type3 = subtype == "Type3";
    auto descriptor = key(dict, "/FontDescriptor");
    // A Type 3 font draws its glyphs with its own procedures, so a familiar name says nothing
    // about its metrics.
    const tables::StandardFont* std_font = type3 ? nullptr : find_standard_font(font.name);
    double scale = 0.001;  // glyph space -> text space
    double vscale = 0.001;
    // Type 3 fonts define their own glyph space: with a first matrix entry of 0.01, a width of 50
    // becomes 0.5.
    if (type3) {
        auto fm = key(dict, "/FontMatrix");
        if (fm.isArray() && fm.getArrayNItems() == 6) {
            scale = number(fm.getArrayItem(0)).value_or(0.001);
            vscale = number(fm.getArrayItem(3)).value_or(0.001);
        }
    }
    // /Flags is a 32-bit field; other values read as no flags.
    const std::int64_t flags = integer_in(key(descriptor, "/Flags"), 0, 0xFFFFFFFF).value_or(0);

    // Code -> glyph name: base encoding, then the font's own, then /Differences.
    std::array<std::string, 256> glyphs;
    const char* const* base = nullptr;
    auto enc = key(dict, "/Encoding");
    std::optional<BaseEncoding> named;
    if (enc.isName())
        named = encoding_by_name(name_of(enc));
    if (enc.isDictionary())
        named = encoding_by_name(name_of(key(enc, "/BaseEncoding")));
    // An encoding named by the dictionary wins, then the built-in one of Symbol or ZapfDingbats,
    // then that of an embedded Type 1 program, then a default by subtype. A Type 3 font without a
    // named encoding keeps empty names here and relies on /Differences.
    if (named) {
        base = encoding_table(*named);
    } else if (std_font && (standard_font_encoding(*std_font) != BaseEncoding::standard)) {
        base = encoding_table(standard_font_encoding(*std_font));
    } else if (!type3) {
        std::array<std::string, 256> builtin;
        if (subtype == "Type1" || subtype == "MMType1")
            builtin = type1_builtin_encoding(descriptor);
        bool any = false;
        for (const auto& n : builtin)
            any = any || !n.empty();
        if (any) {
            glyphs = builtin;
        } else {
            base = encoding_table((subtype == "TrueType" && !(flags & FLAG_SYMBOLIC))
                                      ? BaseEncoding::win_ansi
                                      : BaseEncoding::standard);
        }
    }
    if (base) {
        for (int c = 0; c < 256; ++c) {
            // Unused codes are null, and assigning null to a std::string is undefined.
            if (base[c])
                glyphs[static_cast<std::size_t>(c)] = base[c];
        }
    }
    auto diffs = key(enc, "/Differences");
    if (diffs.isArray()) {
        // -1: no valid code given yet; names after a bad code are skipped up to the next one.
        std::int64_t code = -1;
        // A number sets the code and each name after it takes the next one: [65 /A /B 200 /C]
        // fills 65, 66 and 200.
        for (int i = 0, n = diffs.getArrayNItems(); i < n; ++i) {
            auto item = diffs.getArrayItem(i);
            if (item.isNumber()) {
                code = integer_in(item, 0, 255).value_or(-1);
            } else if (item.isName()) {
                // The code can run past 255 when a list is too long, so the upper bound guards the
                // array.
                if (code >= 0 && code < 256)
                    glyphs[static_cast<std::size_t>(code)] = name_of(item);
                if (code >= 0)
                    ++code;
            }
        }
    }
    for (std::size_t c = 0; c < 256; ++c) {
        if (!glyphs[c].empty())
            font.simple_text[c] = glyph_name_to_unicode(glyphs[c]);
    }

    // Widths: /Widths, else the standard metrics, else half an em.
    auto widths = key(dict, "/Widths");
    // A /FirstChar outside the codes makes /Widths cover no code.
    const int first = static_cast<int>(integer_in(key(dict, "/FirstChar"), 0, 255).value_or(256));
    const double missing = number(key(descriptor, "/MissingWidth")).value_or(0) * scale;
    for (int c = 0; c < 256; ++c) {
        auto idx = static_cast<std::size_t>(c);
        double w = 0;
        bool known = false;
        // Once /Widths is an array it settles every code, and those it does not cover get the
        // missing width. With /FirstChar 32, code 65 reads item 33.
        if (widths.isArray()) {
            const int i = c - first;
            if (i >= 0 && i < widths.getArrayNItems()) {
                if (auto v = number(widths.getArrayItem(i))) {
                    w = *v * scale;
                    known = true;
                }
            }
            if (!known) {
                w = missing;
                known = true;
            }
        }
        if (!known && std_font && !glyphs[idx].empty()) {
            if (auto v = standard_glyph_width(*std_font, glyphs[idx])) {
                w = *v / 1000.0;
                known = true;
            }
        }
        // With a standard font, a code without a listed glyph takes no room; with an unknown font,
        // half an em is assumed.
        if (!known)
            w = std_font ? 0.0 : 0.5;
        font.simple_width[idx] = w;
    }
    if (type3) {
        font.ascent = DEFAULT_ASCENT * vscale * 1000.0;
        font.descent = DEFAULT_DESCENT * vscale * 1000.0;
    } else {
        read_extent(font, descriptor, std_font, 0.001);
    }
}

// CIDs are at most 32 bits; a range of /W spans at most this many of them (the CIDs of one
// font are 16-bit in practice). Wider or inverted ranges are damage and are skipped.
constexpr std::int64_t MAX_CID = 0xFFFFFFFF;
constexpr std::int64_t MAX_CID_RANGE = 0x10000;

// /W mixes two forms: "10 [500 600]" gives CIDs 10 and 11 their own widths, and "20 22 700" gives
// 20 to 22 the same one. An entry that fits neither ends the reading, since the start of the next
// one is then unknown; widths already stored stay.
void load_cid_widths(PdfFont& font, QPDFObjectHandle cidfont) {
    font.default_width = number(key(cidfont, "/DW")).value_or(1000) / 1000.0;
    auto w = key(cidfont, "/W");
    if (!w.isArray())
        return;
    const int n = w.getArrayNItems();
    for (int i = 0; i < n;) {
        const auto first = integer_in(w.getArrayItem(i), 0, MAX_CID);
        if (!first)
            break;
        if (i + 1 < n && w.getArrayItem(i + 1).isArray()) {
            auto list = w.getArrayItem(i + 1);
            const std::int64_t m = list.getArrayNItems();
            // The bound on the CID keeps the cast to 32 bits from wrapping. An unreadable item is
            // skipped but still uses up its CID.
            for (std::int64_t j = 0; j < m && *first + j <= MAX_CID; ++j) {
                if (auto v = number(list.getArrayItem(static_cast<int>(j))))
                    font.cid_width[static_cast<std::uint32_t>(*first + j)] = *v / 1000.0;
            }
            i += 2;
        } else if (i + 2 < n) {
            const auto last = integer_in(w.getArrayItem(i + 1), 0, MAX_CID);
            const auto v = number(w.getArrayItem(i + 2));
            if (!last || !v)
                break;
            // 64-bit arithmetic holds the count even for the full CID range. A rejected range is
            // still stepped over, so the entries after it are read.
            const std::int64_t count = *last - *first + 1;
            if (count >= 1 && count <= MAX_CID_RANGE) {
                for (std::int64_t k = 0; k < count; ++k)
                    font.cid_width[static_cast<std::uint32_t>(*first + k)] = *v / 1000.0;
            }
            i += 3;
        } else {
            break;
        }
    }
}

void load_composite(PdfFont& font, QPDFObjectHandle dict) {
    font.composite = true;
    auto enc = key(dict, "/Encoding");
    if (enc.isStream()) {
        font.encoding = parse_cmap(stream_bytes(enc));
        // A CMap without code ranges could not split a string into codes, so it gets one from 0 to
        // 0xFFFF.
        if (font.encoding.codespaces.empty())
            font.encoding.codespaces.push_back({2, 0, 0xFFFF});
    } else {
        const std::string n = name_of(enc);
        // A named CMap is not loaded; identity stands in for it. If the name says that the codes
        // are UCS-2 or UTF-16, composite_text can read them as characters.
        font.encoding = identity_cmap();
        font.unicode_codes =
            n.find("UCS2") != std::string::npos || n.find("UTF16") != std::string::npos;
    }
    auto descendants = key(dict, "/DescendantFonts");
    QPDFObjectHandle cidfont;
    if (descendants.isArray() && descendants.getArrayNItems() > 0)
        cidfont = descendants.getArrayItem(0);
    // Without a descendant font, the encoding set above remains while widths and extents keep
    // their initial values.
    if (!cidfont.isDictionary())
        return;
    load_cid_widths(font, cidfont);
    read_extent(font, key(cidfont, "/FontDescriptor"), find_standard_font(font.name), 0.001);
}

// Latin ligature characters (U+FB00 to U+FB06) as their letters, so that a word set with a
// ligature reads like the same word typed letter by letter.
std::string expand_ligatures(std::string t) {
    // These characters share their first two UTF-8 bytes, so most text leaves here unchanged.
    if (t.find("\xEF\xAC") == std::string::npos)
        return t;
    static constexpr const char* LETTERS[] = {"ff", "fi", "fl", "ffi", "ffl", "st", "st"};
    std::string out;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (i + 2 < t.size() && t[i] == '\xEF' && t[i + 1] == '\xAC') {
            const auto low = static_cast<unsigned char>(t[i + 2]);
            // The third byte picks the letters: U+FB01 ends in 0x81 and gives "fi". Other
            // characters with the same two leading bytes are copied as they are.
            if (low >= 0x80 && low <= 0x86) {
                out += LETTERS[low - 0x80];
                i += 2;
                continue;
            }
        }
        out += t[i];
    }
    return out;
}

// Limits in ems that keep an odd space or average width from giving a gap that splits words or
// joins them.
constexpr double MIN_WORD_GAP = 0.08;
constexpr double MAX_WORD_GAP = 0.3;

// Takes half the width of the space, or 0.3 of the average glyph width when no usable space is
// known: a space of 0.278 gives 0.139, an average of 0.5 gives 0.15.
double word_gap_of(const PdfFont& font) {
    double space = 0, sum = 0;
    std::size_t count = 0;
    if (!font.composite) {
        for (std::size_t c = 0; c < 256; ++c) {
            const double w = font.simple_width[c];
            // Written as a negation so that NaN is skipped along with zero and negative widths.
            if (font.simple_text[c].empty() || !(w > 0))
                continue;
            if (font.simple_text[c] == " ") {
                // The first code that reads as a space counts, but code 32 replaces it if it has a
                // width.
                if (space == 0 || c == 32)
                    space = w;
            } else {
                sum += w;
                ++count;
            }
        }
    } else {
        for (const auto& [code, text] : font.to_unicode.unicode) {
            if (text == " ") {
                space = composite_width(font, code);
                break;
            }
        }
        for (const auto& [cid, w] : font.cid_width) {
            if (w > 0) {
                sum += w;
                ++count;
            }
            if (count >= 4096)  // a sample is enough for the average (speedup)
                break;
        }
    }
    double gap = 0;
    if (space > 0 && space < 2) {
        gap = 0.5 * space;
    } else {
        const double average = count > 0 ? sum / static_cast<double>(count)
                                         : (font.composite ? font.default_width : 0.5);
        gap = 0.3 * average;
    }
    // Must come before the clamp, which would pass NaN through.
    if (!std::isfinite(gap))
        gap = 0.15;
    return std::clamp(gap, MIN_WORD_GAP, MAX_WORD_GAP);
}

}  // namespace

PdfFont load_font(QPDFObjectHandle dict, const std::string& resource_name) {
    PdfFont font;
    // Set before anything can fail, so even an object that is no dictionary gives a font with
    // usable widths.
    font.simple_width.fill(0.5);
    try {
        if (!dict.isDictionary())
            return font;
        font.name = name_of(key(dict, "/BaseFont"));
        // The name must be settled before the loaders run, because they look up the standard
        // metrics by it.
        if (font.name.empty())
            font.name = name_of(key(dict, "/Name"));
        if (font.name.empty())
            font.name = resource_name;
        const std::string subtype = name_of(key(dict, "/Subtype"));
        if (subtype == "Type0") {
            load_composite(font, dict);
        } else {
            load_simple(font, dict, subtype);
        }
        auto tu = key(dict, "/ToUnicode");
        if (tu.isStream())
            font.to_unicode = parse_cmap(stream_bytes(tu));
        // /ToUnicode overrides the text from glyph names, but only for codes where it gives some;
        // the others keep theirs.
        if (!font.composite && !font.to_unicode.empty()) {
            for (std::uint32_t c = 0; c < 256; ++c) {
                std::string t = cmap_unicode(font.to_unicode, c);
                if (!t.empty())
                    font.simple_text[c] = std::move(t);
            }
        }
        // Runs after both sources of text, so ligatures from either are expanded. Composite fonts
        // do this in composite_text.
        for (auto& t : font.simple_text)
            t = expand_ligatures(std::move(t));
        font.word_gap = word_gap_of(font);
    } catch (const std::exception&) {
        // A damaged font keeps what was read so far; the rest shows no text.
    }
    // Placed after the handler so that a font whose loading threw still gets its shared name.
    font.shared_name = std::make_shared<const std::string>(font.name);
    return font;
}

// Asks /ToUnicode first, then takes the code itself as the character if the encoding name allows
// it. Empty means that the text is unknown.
std::string composite_text(const PdfFont& font, std::uint32_t code) {
    if (!font.to_unicode.empty()) {
        std::string t = cmap_unicode(font.to_unicode, code);
        if (!t.empty())
            return expand_ligatures(std::move(t));
    }
    if (font.unicode_codes) {
        std::string out;
        // A lone surrogate or a code above 0xFFFF is no UCS-2 character and gives no text.
        if (code < 0xD800 || (code > 0xDFFF && code <= 0xFFFF))
            text::append_utf8(out, code);
        return out;
    }
    return {};
}

// Widths are stored by CID, so the code goes through the encoding first; font.encoding must be
// loaded before this is called.
double composite_width(const PdfFont& font, std::uint32_t code) {
    const std::uint32_t cid = cmap_cid(font.encoding, code);
    if (auto it = font.cid_width.find(cid); it != font.cid_width.end())
        return it->second;
    return font.default_width;
}

}  // namespace lumenta::extract::detail
