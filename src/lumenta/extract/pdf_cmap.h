#pragma once

// CMaps of PDF fonts: /ToUnicode maps (codes to text) and the /Encoding CMaps of composite
// fonts (codes to CIDs), with their codespace ranges.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lumenta::extract::detail {

struct CodespaceRange {
    int bytes = 1;  // 1 to 4
    std::uint32_t low = 0;
    std::uint32_t high = 0;
};

struct CMap {
    std::vector<CodespaceRange> codespaces;
    // Code -> UTF-8 text (bfchar, and bfrange entries expanded when small).
    std::unordered_map<std::uint32_t, std::string> unicode;
    // Code -> CID (cidchar, cidrange).
    struct CidRange {
        std::uint32_t low, high, cid;
    };
    std::unordered_map<std::uint32_t, std::uint32_t> cid_singles;
    std::vector<CidRange> cid_ranges;
    // Large bfranges kept as ranges: the text of code c is `base` with its last UTF-16 unit
    // raised by c - low.
    struct UnicodeRange {
        std::uint32_t low, high;
        std::u16string base;
    };
    std::vector<UnicodeRange> unicode_ranges;
    std::string use_cmap;  // name given with usecmap, e.g. "Identity-H"

    bool empty() const {
        return unicode.empty() && unicode_ranges.empty() && cid_singles.empty() &&
               cid_ranges.empty();
    }
};

// Reads a CMap program. Damaged parts are skipped; never throws on bad data.
CMap parse_cmap(std::string_view data);

// The identity CMap of two-byte codes (Identity-H / Identity-V).
CMap identity_cmap();

// Length in bytes of the code starting at data[0] per the codespace ranges (1 when none fit).
// With no ranges at all, `fallback_bytes`.
int code_length(const CMap& cmap, std::string_view data, int fallback_bytes);

// Text of a code, empty when the map has none.
std::string cmap_unicode(const CMap& cmap, std::uint32_t code);
// CID of a code; the code itself for an identity map or when nothing is mapped.
std::uint32_t cmap_cid(const CMap& cmap, std::uint32_t code);

// UTF-16BE bytes to UTF-8, surrogate pairs joined, lone surrogates dropped.
std::string utf16be_to_utf8(std::string_view bytes);

}  // namespace lumenta::extract::detail
