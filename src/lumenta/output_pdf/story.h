#pragma once

// The flow-layout records: a story is a sequence of flowables that the layout (layout.h) sets
// into the frame of a page, page after page. All lengths are PDF points (1/72 inch).
//
// Example: a heading, a paragraph with one struck-through red run and a gap:
//   Story story;
//   story.push_back(Paragraph{h2_style, {{"Title", {}}}});
//   RunStyle red; red.color = Rgb::hex(0xC00000); red.strike = true;
//   story.push_back(Paragraph{body_style, {{"old ", red}, {"text", {}}}});
//   story.push_back(Gap{6.0});

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace lumenta::output_pdf {

struct Rgb {
    double r = 0.0, g = 0.0, b = 0.0;  // 0.0 to 1.0 each

    static constexpr Rgb hex(std::uint32_t v) {
        return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0};
    }
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

enum class Align { left, center, right, justify };

struct ParagraphStyle {
    std::string font_family = "Helvetica";  // a family name fontconfig resolves
    bool bold = false;                      // the style's own face is bold (Helvetica-Bold)
    double size = 10.0;                     // font size
    double leading = 14.5;                  // fixed distance from baseline to baseline
    double space_before = 0.0;              // dropped at the top of a page
    double space_after = 6.0;
    double left_indent = 0.0;
    double first_line_indent = 0.0;  // relative to left_indent; negative for a hanging line
    Align align = Align::left;
    Rgb color{};

    friend bool operator==(const ParagraphStyle&, const ParagraphStyle&) = default;
};

// How one run differs from its paragraph's style. Unset fields take the style's value.
struct RunStyle {
    std::optional<Rgb> color;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool superscript = false;    // raised by a third of the size, at size (or 60 % of it)
    std::optional<double> size;  // points
    std::optional<std::string> font_family;

    friend bool operator==(const RunStyle&, const RunStyle&) = default;
};

// Text is always plain: it is never read as mark-up.
struct Run {
    std::string text;
    RunStyle style;

    friend bool operator==(const Run&, const Run&) = default;
};

struct Paragraph {
    ParagraphStyle style;
    std::vector<Run> runs;
};

struct Gap {
    double height = 0.0;
};

struct PageBreak {};

// A JPEG image, embedded with its original bytes. Placed at the left edge of the frame.
struct Image {
    std::filesystem::path path;
    double width = 0.0;
    double height = 0.0;
};

using CellItem = std::variant<Paragraph, Image>;

struct TableCell {
    std::vector<CellItem> items;
};

struct GridLines {
    double width = 0.4;
    Rgb color{};
};

struct Padding {
    double left = 0.0, right = 0.0, top = 0.0, bottom = 0.0;
};

enum class VAlign { top, middle };

// A table with fixed column widths. The first header_rows rows are repeated at the top of
// every page the table runs onto; a row that does not fit on an empty page is split between
// lines of its cells.
struct Table {
    std::vector<double> col_widths;
    std::vector<std::vector<TableCell>> rows;  // each row has one cell per column
    int header_rows = 0;
    std::optional<Rgb> header_fill;
    std::optional<GridLines> grid;
    Padding padding;
    VAlign valign = VAlign::top;
};

using Flowable = std::variant<Paragraph, Gap, PageBreak, Image, Table>;
using Story = std::vector<Flowable>;

}  // namespace lumenta::output_pdf
