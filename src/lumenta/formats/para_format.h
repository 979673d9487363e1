#pragma once

#include <string>

namespace lumenta::formats {

// The format of one paragraph as a reader found it and the writers set it.
// Units: sizes in half-points, indentations in twips (1/20 point).
struct ParaFormat {
    int heading = 0;  // 0 body text, 1..3 heading level
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int size_halfpt = 0;       // 0: not given
    std::string font;          // empty: not given
    std::string align;         // "", "center", "right" or "both"
    int indent_twips = 0;      // left indent, never negative
    int hanging_twips = 0;     // hanging first line, as a positive number
    int first_line_twips = 0;  // extra first-line indent

    // size_halfpt when given, else 32/28/24 for headings 1/2/3, else default_halfpt.
    int effective_size_halfpt(int default_halfpt = 22) const;
    bool effective_bold() const { return bold || heading > 0; }

    friend bool operator==(const ParaFormat&, const ParaFormat&) = default;
};

}  // namespace lumenta::formats
