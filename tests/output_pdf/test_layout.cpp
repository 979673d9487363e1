/*
 * Writes small stories to PDF with write_pdf and reads the file back with poppler tools, to check
 * page splitting, repeated table headers, literal text, embedded image bytes and failed writes.
 * Long text is made of counted words (w0, w1, ...), so a word that is lost, doubled or out of
 * order at a page split shows up as a wrong number. The fixture gives each test its own temporary
 * folder with one output path, so a second write in a test replaces the first file.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>

#include "lumenta/branding/branding.h"
#include "lumenta/output_pdf/layout.h"
#include "lumenta/output_pdf/styles.h"
#include "support/require_tool.h"
#include "support_pdf_tools.h"

namespace fs = std::filesystem;
using namespace lumenta::output_pdf;
using namespace pdftest;

namespace {

// The range is half open: (0, 3) gives "w0 w1 w2 " with a trailing space, and from >= to gives an
// empty string.
std::string numbered_words(int from, int to) {
    std::string s;
    for (int i = from; i < to; ++i) {
        s += "w" + std::to_string(i) + " ";
    }
    return s;
}

// Positions of "w<n>" words in reading order across all pages.
std::vector<int> word_numbers(const fs::path& pdf) {
    std::vector<int> out;
    const std::regex w(R"(w(\d+))");
    for (const auto& word : words(pdf)) {
        std::smatch m;
        // The whole word has to match, so headers and labels are skipped. A counted word glued to
        // another one is skipped too and shows up as a wrong count in the caller.
        if (std::regex_match(word.text, m, w)) {
            out.push_back(std::stoi(m[1]));
        }
    }
    return out;
}

std::vector<int> pages_of(const fs::path& pdf, const std::string& text) {
    std::vector<int> out;
    for (const auto& word : words(pdf)) {
        // Compares with the last page only, which gives one entry per page as long as words()
        // lists the words page by page.
        if (word.text == text && (out.empty() || out.back() != word.page)) {
            out.push_back(word.page);
        }
    }
    return out;
}

class Layout : public ::testing::Test {
  protected:
    void SetUp() override { PARALOOM_REQUIRE_INSTALLED(poppler_available(), "poppler-utils"); }
    LayoutReport write(const Story& story, const PageCallback& on_page = {}) {
        return write_pdf(story, PageSetup{}, DocumentInfo{"T", "A"}, on_page, out);
    }
    // Must stay declared before out, whose initialiser reads dir.path; members are initialised in
    // declaration order.
    TempDir dir;
    fs::path out = dir.path / "layout.pdf";
};

TEST_F(Layout, ParagraphLongerThanAPageSplitsBetweenLines) {
    Story story;
    story.push_back(Paragraph{detail::style_body(), {{numbered_words(0, 2400), {}}}});
    story.push_back(Paragraph{detail::style_body(), {{"Schluss", {}}}});
    std::vector<int> seen_pages;
    // The callback records the number of each page it is called for; the checks below want 1, 2, 3
    // ... once each, in step with the reported page count.
    const auto report =
        write(story, [&](const PageCanvas& page) { seen_pages.push_back(page.page_number); });
    EXPECT_GE(report.pages, 3);
    EXPECT_EQ(seen_pages.size(), static_cast<std::size_t>(report.pages));
    for (std::size_t i = 0; i < seen_pages.size(); ++i) {
        EXPECT_EQ(seen_pages[i], static_cast<int>(i) + 1);
    }
    const auto numbers = word_numbers(out);
    // Stops here on a wrong count, since the loop below indexes up to 2399.
    ASSERT_EQ(numbers.size(), 2400u);
    for (int i = 0; i < 2400; ++i) {
        ASSERT_EQ(numbers[i], i);
    }
    // Lines stay inside the frame on every page.
    const PageSetup setup;
    for (const auto& w : words(out)) {
        // Word boxes are measured from the top of the page downwards, so y_min is the upper edge.
        // One unit of slack on both sides allows for boxes slightly larger than the line.
        EXPECT_GE(w.y_min, setup.margin_top - 1.0) << w.text;
        EXPECT_LE(w.y_max, setup.height - setup.margin_bottom + 1.0) << w.text;
    }
    const auto pdf_pages = page_texts(out);
    EXPECT_EQ(static_cast<int>(pdf_pages.size()), report.pages);
}

TEST_F(Layout, TableRepeatsHeaderAndSplitsTallRows) {
    Table table;
    table.col_widths = {3 * CM, 10 * CM};
    table.header_rows = 1;
    table.header_fill = detail::HEADER_FILL;
    table.grid = GridLines{0.4, detail::GRID};
    table.padding = Padding{4, 4, 3, 3};
    const auto cell = [](std::string text) {
        return TableCell{{Paragraph{detail::style_cell(), {{std::move(text), {}}}}}};
    };
    table.rows.push_back({cell("Kopfzeile"), cell("Inhalt")});
    table.rows.push_back({cell("kurz"), cell("eine Zeile")});
    // About 150 lines in a 10 cm column: taller than one page.
    table.rows.push_back({cell("hoch"), cell(numbered_words(0, 2000))});
    table.rows.push_back({cell("danach"), cell("Ende")});
    const auto report = write(Story{table});
    ASSERT_GE(report.pages, 2);
    const auto header_pages = pages_of(out, "Kopfzeile");
    // pages_of counts a page once, so as many hits as pages means that no page lacks the header,
    // including those that only continue the tall row.
    ASSERT_EQ(static_cast<int>(header_pages.size()), report.pages);
    const auto numbers = word_numbers(out);
    ASSERT_EQ(numbers.size(), 2000u);
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(numbers[i], i);
    }
    // On each page the header is above every other word.
    const auto all = words(out);
    for (const auto& head : all) {
        if (head.text != "Kopfzeile") {
            continue;
        }
        for (const auto& w : all) {
            // Both header cells are left out, as they share the line that the other words are
            // compared with.
            if (w.page == head.page && w.text != "Kopfzeile" && w.text != "Inhalt") {
                EXPECT_GT(w.y_min, head.y_max) << w.text << " on page " << w.page;
            }
        }
    }
    // The header row's fill is drawn on every page.
    for (int page = 1; page <= report.pages; ++page) {
        EXPECT_GT(count_colour(render_page(out, page, 50), 0xD9E2F3, 6), 100) << page;
    }
}

TEST_F(Layout, PageBreaksGapsAndEmptyStory) {
    // A story without elements still gives a file with one page.
    EXPECT_EQ(write(Story{}).pages, 1);
    Story story;
    story.push_back(Paragraph{detail::style_body(), {{"eins", {}}}});
    story.push_back(PageBreak{});
    story.push_back(PageBreak{});  // a second break on an empty page adds no page
    story.push_back(Gap{6.0});
    story.push_back(Paragraph{detail::style_body(), {{"zwei", {}}}});
    // A break at the very end opens no page either: "eins" is on page 1, "zwei" on page 2, and the
    // total stays 2.
    story.push_back(PageBreak{});
    EXPECT_EQ(write(story).pages, 2);
    EXPECT_EQ(pages_of(out, "zwei"), std::vector<int>{2});
}

TEST_F(Layout, RunsArePlainTextNeverMarkup) {
    Story story;
    // The first run looks like markup and has to come out character by character. In the second,
    // the hex escape ends at "z", which is no hex digit; a letter from a to f there would become
    // part of the escape.
    story.push_back(Paragraph{
        detail::style_body(),
        {{"<b>fett</b> &amp; <span foreground=\"red\">x</span>", {}}, {"Steuer\x01zeichen", {}}}});
    write(story);
    const std::string text = page_texts(out).at(0);
    EXPECT_NE(text.find("<b>fett</b> &amp; <span foreground=\"red\">x</span>"), std::string::npos)
        << text;
    // The control character is expected as a space in the page text, so the two halves do not run
    // together.
    EXPECT_NE(text.find("Steuer zeichen"), std::string::npos) << text;
}

TEST_F(Layout, JpegIsEmbeddedWithItsOriginalBytes) {
    const fs::path logo = lumenta::branding::asset_path(lumenta::branding::LOGO_FULL);
    if (!fs::exists(logo)) {
        GTEST_SKIP() << "logo asset missing";
    }
    write(Story{Image{logo, 3.4 * CM, 1.6 * CM}});
    const fs::path prefix = dir.path / "img";
    // With -j, pdfimages writes JPEG streams out unchanged and numbers them from 000, so the first
    // image can be compared byte for byte with the logo file.
    run({"pdfimages", "-j", out.string(), prefix.string()});
    std::ifstream a(logo, std::ios::binary), b(prefix.string() + "-000.jpg", std::ios::binary);
    ASSERT_TRUE(b) << "no JPEG stream in the PDF";
    const std::string original{std::istreambuf_iterator<char>(a), {}};
    const std::string embedded{std::istreambuf_iterator<char>(b), {}};
    EXPECT_EQ(original.size(), embedded.size());
    // Compared inside EXPECT_TRUE so that a failure does not print both binary strings.
    EXPECT_TRUE(original == embedded);
}

TEST_F(Layout, BrokenImageIsAnErrorAndLeavesNoFile) {
    const fs::path bad = dir.path / "bad.jpg";
    // The temporary stream is closed at the end of this statement, so the content is on disk
    // before write reads it.
    std::ofstream(bad) << "not a jpeg";
    EXPECT_THROW(write(Story{Image{bad, 10, 10}}), std::runtime_error);
    EXPECT_THROW(write(Story{Image{dir.path / "missing.jpg", 10, 10}}), std::runtime_error);
    std::vector<fs::path> left;
    for (const auto& e : fs::directory_iterator(dir.path)) {
        left.push_back(e.path().filename());
    }
    // Only the input made above may remain: neither a partial PDF nor a temporary file beside it.
    EXPECT_EQ(left, std::vector<fs::path>{"bad.jpg"});
}

TEST_F(Layout, UnwritableTargetKeepsTheOldFile) {
    // A folder in place of the file: the final rename fails.
    fs::create_directories(out / "inside");
    EXPECT_THROW(write(Story{}), std::runtime_error);
    EXPECT_TRUE(fs::is_directory(out / "inside"));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path)) {
        ++entries;
    }
    // The one entry is the blocking folder itself, so the failed write left no temporary file
    // behind.
    EXPECT_EQ(entries, 1u);
    // Here the parent folder does not exist, which has to be reported as the same kind of error.
    EXPECT_THROW(write_pdf(Story{}, PageSetup{}, DocumentInfo{}, {}, dir.path / "no" / "x.pdf"),
                 std::runtime_error);
}

}  // namespace
