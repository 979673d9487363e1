#pragma once

#include <cstdint>

namespace lumenta::package {

// Bounds that protect the program against hostile packages (ZIP bombs, parts with millions
// of elements). Sizes are in bytes of unpacked data. The defaults are far above anything a
// real Word document needs.
struct PackageLimits {
    std::uint64_t max_entry_bytes = 256ull << 20;  // one entry, inflated
    std::uint64_t max_total_bytes = 1ull << 30;    // all entries together, inflated
    std::uint64_t max_entries = 20000;             // entries in the archive
};

// Bounds of an XML part: its size in bytes and the nesting depth of its elements.
struct XmlLimits {
    std::uint64_t max_bytes = 256ull << 20;
    unsigned max_depth = 256;
};

}  // namespace lumenta::package
