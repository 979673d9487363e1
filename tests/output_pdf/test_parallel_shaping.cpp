// The PDF writer shapes paragraphs on several threads; the file must not depend on how many.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <shared_mutex>
#include <string>
#include <thread>

#include <pango/pangocairo.h>

#include "lumenta/i18n/i18n.h"
#include "lumenta/output_pdf/font_map.h"
#include "lumenta/output_pdf/fonts.h"
#include "lumenta/output_pdf/layout.h"
#include "lumenta/output_pdf/paragraph_layout.h"
#include "lumenta/output_pdf/redline_parts.h"
#include "lumenta/output_pdf/shaping.h"
#include "lumenta/output_pdf/styles.h"
#include "support/require_tool.h"
#include "support_pdf_tools.h"

namespace fs = std::filesystem;
using namespace lumenta;
using namespace lumenta::output_pdf;
using namespace pdftest;

namespace {

std::string bytes_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

formats::ParaFormat format(const std::string& font, int heading, const std::string& align) {
    formats::ParaFormat f;
    f.font = font;
    f.heading = heading;
    f.align = align;
    f.indent_twips = heading == 0 ? 360 : 0;
    f.hanging_twips = heading == 0 ? 180 : 0;
    return f;
}

// A redline of several windows of paragraphs in four families and all alignments, with marked
// runs, removed paragraph breaks, empty paragraphs and the schedule table of its changes.
engine::CompareResult long_result(const std::vector<std::string>& families) {
    engine::CompareResult result;
    const std::string text =
        "Der Auftragnehmer erbringt die Leistung gem\xC3\xA4\xC3\x9F Anlage 1 binnen 14 Tagen "
        "nach Zugang der Bestellung; die Verg\xC3\xBCtung betr\xC3\xA4gt EUR 1.250,00 zuz\xC3\xBC"
        "glich Umsatzsteuer. ";
    for (int i = 0; i < 2 * static_cast<int>(detail::SHAPE_WINDOW) + 37; ++i) {
        engine::DiffParagraph p;
        if (i % 17 == 5) {
            result.paragraphs.push_back(p);  // empty: a gap
            continue;
        }
        p.segments = {seg("equal", std::to_string(i) + " " + text), seg("delete", "alte "),
                      seg("insert", "neue Fassung "), seg("equal", text.substr(0, 40 + i % 60))};
        p.break_op = i % 23 == 0 ? "delete" : "equal";
        const char* align = i % 3 == 0 ? "both" : i % 5 == 1 ? "center" : i % 7 == 2 ? "right" : "";
        p.fmt = format(families[static_cast<std::size_t>(i) % families.size()], i % 25 == 0 ? 2 : 0,
                       align);
        result.paragraphs.push_back(std::move(p));
    }
    result.changes = changes(180);
    return result;
}

Story story_of(const engine::CompareResult& result) {
    Story story;
    detail::append_body(story, result, "de");
    story.push_back(Paragraph{detail::style_h2(), {{"Verzeichnis der Abweichungen", {}}}});
    story.push_back(detail::changes_table(result.changes, "de"));
    return story;
}

std::string write_with(const Story& story, unsigned threads, const fs::path& out) {
    DocumentInfo info{"Dokumentenvergleich", "ParaLoom"};
    info.date = std::chrono::system_clock::time_point(std::chrono::seconds(1700000000));
    write_pdf(story, PageSetup{}, info, detail::footer("Seite"), out, util::IfTaken::replace,
              threads);
    return bytes_of(out);
}

// Same story, same date: the same bytes on one thread and on several, and the page numbers of
// the reused footer line still count up.
TEST(ParallelShaping, SameBytesForAnyThreadCount) {
    TempDir dir;
    const auto result = long_result({"Arial", "Times New Roman", "Calibri", ""});
    const Story story = story_of(result);
    const std::string serial = write_with(story, 1, dir.path / "serial.pdf");
    ASSERT_GT(serial.size(), 10000u);
    for (const unsigned threads : {2u, 5u, 0u}) {
        SCOPED_TRACE(threads);
        EXPECT_TRUE(write_with(story, threads, dir.path / "parallel.pdf") == serial)
            << "the PDF differs from the serial one";
    }
    if (poppler_available()) {
        const auto pages = page_texts(dir.path / "serial.pdf");
        ASSERT_GT(pages.size(), 20u);
        for (std::size_t p = 0; p < pages.size(); ++p) {
            EXPECT_NE(pages[p].find("Seite " + std::to_string(p + 1)), std::string::npos) << p;
        }
    }
}

// Where each line of a shaped paragraph starts and how wide it is, in pango units.
std::string line_breaks(const detail::LaidParagraph& laid) {
    std::string out;
    for (PangoLayoutLine* line : laid.lines) {
        PangoRectangle logical;
        pango_layout_line_get_extents(line, nullptr, &logical);
        out += std::to_string(line->start_index) + ":" + std::to_string(logical.width) + " ";
    }
    return out;
}

// Font maps that no layout has used yet, shaping at the same time, break lines as one map
// alone does. (Pango computes a font's metrics once per map; computed on several threads at
// once they lacked the approximate character width, and a line near the full width then broke
// a word earlier or later, for that map's whole life.) The disclaimers are ragged paragraphs
// whose breaks depend on it.
TEST(ParallelShaping, FreshFontMapsOnSeveralThreadsBreakLinesAlike) {
    std::vector<Paragraph> paragraphs;
    for (const char* lang : {"de", "en", "fr", "pl"}) {
        paragraphs.push_back(Paragraph{detail::style_meta(), {{i18n::tr("disclaimer", lang), {}}}});
    }
    const double width = PageSetup{}.frame_width();
    std::shared_lock guard(detail::font_lock());
    std::vector<std::string> expected;
    {
        const PangoFontMapPtr map = detail::new_font_map();
        const PangoContextPtr context = detail::make_layout_context(map.get());
        for (const auto& p : paragraphs) {
            expected.push_back(line_breaks(detail::lay_out_paragraph(context.get(), p, width)));
        }
    }
    constexpr unsigned THREADS = 8;
    for (int round = 0; round < 4; ++round) {
        std::vector<std::vector<std::string>> found(THREADS);
        {
            std::vector<std::jthread> pool;
            for (unsigned t = 0; t < THREADS; ++t) {
                pool.emplace_back([&, t] {
                    const PangoFontMapPtr map = detail::new_font_map();
                    const PangoContextPtr context = detail::make_layout_context(map.get());
                    for (const auto& p : paragraphs) {
                        found[t].push_back(
                            line_breaks(detail::lay_out_paragraph(context.get(), p, width)));
                    }
                });
            }
        }
        for (unsigned t = 0; t < THREADS; ++t) {
            EXPECT_EQ(found[t], expected) << "round " << round << ", thread " << t;
        }
    }
}

// A family registered after the shaping threads' font maps exist is used by all of them.
TEST(ParallelShaping, FamilyRegisteredLaterReachesEveryThread) {
    PARALOOM_REQUIRE_INSTALLED(poppler_available(), "poppler-utils");
    PARALOOM_REQUIRE_INSTALLED(detail::font_index().count("caladearegular") != 0,
                               "fonts-crosextra-caladea");
    TempDir dir;
    write_with(story_of(long_result({""})), 0, dir.path / "first.pdf");
    // Cambria is first resolved (and its substitute registered) here, after the first build.
    write_with(story_of(long_result({"Cambria"})), 0, dir.path / "second.pdf");
    bool found = false;
    for (const auto& row : fonts(dir.path / "second.pdf")) {
        found = found || row.name.find("Caladea") != std::string::npos;
    }
    EXPECT_TRUE(found);
}

}  // namespace
