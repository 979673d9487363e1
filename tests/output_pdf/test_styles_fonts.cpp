/*
 * Checks how a paragraph format becomes a PDF paragraph style and how font names map to installed
 * families. A ParaFormat goes through para_style, which also calls on the font lookup that
 * resolve_font exposes, so both halves meet in the family name. Results are remembered between
 * calls, and some expectations depend on that. The font tests read the fonts of the machine they
 * run on.
 */
#include <gtest/gtest.h>

#include "lumenta/output_pdf/fonts.h"
#include "lumenta/output_pdf/styles.h"
#include "support/require_tool.h"

using lumenta::formats::ParaFormat;
using namespace lumenta::output_pdf;
using namespace lumenta::output_pdf::detail;

namespace {

// Builds a format from the three fields the table below varies; 0 and "" mean that the document
// gives no size or alignment.
ParaFormat fmt(int heading, int size_halfpt = 0, std::string align = "") {
    ParaFormat f;
    f.heading = heading;
    f.size_halfpt = size_halfpt;
    f.align = std::move(align);
    return f;
}

TEST(ParaStyle, SizesSpacingAndAlignment) {
    EXPECT_EQ(para_style(std::nullopt), style_body());
    struct Case {
        ParaFormat format;
        double size;
        double before;
        Align align;
    };
    // An explicit size in half-points beats the heading's own size but not its spacing: heading 2
    // with 20 gives 20 / 2 = 10 pt, still with 8 pt before. An odd value must keep its half, as 23
    // gives 11.5. The unsupported "distribute" falls back to left.
    const std::vector<Case> cases = {
        {fmt(0), 10.0, 0.0, Align::left},
        {fmt(1), 16.0, 8.0, Align::left},
        {fmt(2), 14.0, 8.0, Align::left},
        {fmt(3), 12.0, 8.0, Align::left},
        {fmt(2, 20), 10.0, 8.0, Align::left},
        {fmt(0, 23, "center"), 11.5, 0.0, Align::center},
        {fmt(0, 0, "right"), 10.0, 0.0, Align::right},
        {fmt(0, 0, "both"), 10.0, 0.0, Align::justify},
        {fmt(0, 0, "distribute"), 10.0, 0.0, Align::left},
    };
    for (const auto& c : cases) {
        const ParagraphStyle s = para_style(c.format);
        EXPECT_DOUBLE_EQ(s.size, c.size) << c.format.heading << "/" << c.format.size_halfpt;
        // Leading follows the final size, so 10 pt text gets 14.5 pt.
        EXPECT_DOUBLE_EQ(s.leading, c.size * 1.45);
        EXPECT_DOUBLE_EQ(s.space_before, c.before);
        EXPECT_DOUBLE_EQ(s.space_after, 6.0);
        EXPECT_EQ(s.align, c.align);
        EXPECT_FALSE(s.bold);  // bold comes from the runs
        EXPECT_EQ(s.font_family, standard_sans());
    }
}

TEST(ParaStyle, IndentsInPoints) {
    ParaFormat hanging;
    // A twip is a twentieth of a point: 720 / 20 = 36, and the hanging 360 becomes a negative
    // first line indent of -18.
    hanging.indent_twips = 720;
    hanging.hanging_twips = 360;
    hanging.first_line_twips = 100;  // ignored when hanging is given
    EXPECT_DOUBLE_EQ(para_style(hanging).left_indent, 36.0);
    EXPECT_DOUBLE_EQ(para_style(hanging).first_line_indent, -18.0);
    ParaFormat first;
    first.first_line_twips = 283;
    EXPECT_DOUBLE_EQ(para_style(first).first_line_indent, 14.15);
    // The cache key keeps one decimal: a second format with the same key gets the same style.
    ParaFormat near_first = first;
    // Worked out alone, 284 twips would be 14.2 and not 14.15, so equality holds only through the
    // shared cache entry.
    near_first.first_line_twips = 284;
    EXPECT_EQ(para_style(near_first), para_style(first));
}

TEST(FontResolution, NamesSubstitutesAndFallback) {
    EXPECT_EQ(normalise_font_name("Times New-Roman"), "timesnewroman");
    // The names expected below exist only where both Liberation families are installed.
    PARALOOM_REQUIRE_INSTALLED(font_index().count("liberationsansregular") != 0 &&
                                   font_index().count("liberationserifregular") != 0,
                               "fonts-liberation2");
    EXPECT_EQ(standard_sans(), "ParaLoom liberationsans");
    EXPECT_EQ(resolve_font(""), standard_sans());
    EXPECT_EQ(resolve_font("Arial"), "ParaLoom liberationsans");
    EXPECT_EQ(resolve_font("Helvetica"), "ParaLoom liberationsans");
    EXPECT_EQ(resolve_font("Times New Roman"), "ParaLoom liberationserif");
    EXPECT_EQ(resolve_font("Liberation Serif"), "ParaLoom liberationserif");
    EXPECT_EQ(resolve_font("No Such Family 42"), standard_sans());
    EXPECT_EQ(resolve_font("Arial"), resolve_font("Arial"));  // remembered
    ParaFormat times;
    times.font = "Times New Roman";
    EXPECT_EQ(para_style(times).font_family, "ParaLoom liberationserif");
}

TEST(FontResolution, IndexAndFolders) {
    for (const auto& dir : font_dirs()) {
        EXPECT_TRUE(std::filesystem::is_directory(dir)) << dir;
    }
    for (const auto& [key, file] : font_index()) {
        // Normalising a key again must not change it, since lookups compare normalised names.
        EXPECT_EQ(key, normalise_font_name(key));
        const std::string ext = file.extension().string();
        EXPECT_TRUE(ext == ".ttf" || ext == ".otf" || ext == ".ttc" || ext == ".TTF" ||
                    ext == ".OTF" || ext == ".TTC")
            << file;
    }
}

}  // namespace
