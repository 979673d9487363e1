// A DOCX and the PDF that LibreOffice prints from it must read to the same body text: the
// PDF reader rebuilds the DOCX's paragraphs from the page (wrapped lines, clause labels,
// columns, tables, superscripts, form fields).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumenta/engine/compare.h"
#include "lumenta/extract/extract.h"
#include "lumenta/platform/office.h"
#include "lumenta/platform/temp_dir.h"
#include "support/require_tool.h"
#include "support_docx_package.h"

namespace {

namespace fs = std::filesystem;
using lumenta::platform::TempDir;
using lumenta::platform::detail::convert_via_soffice;

// Each case: a source document, converted to DOCX when it is not one, then the DOCX
// printed to PDF by LibreOffice.
struct PairCase {
    // The name is also the case's subfolder, its key in `converted_` and its test name, so it must
    // be unique and hold only letters, digits and underscores, as GoogleTest asks of parameter
    // names.
    const char* name;
    fs::path source;  // empty when the file is not there
    const char* shows;
    // Why the two readings differ where they still do; nullptr: they must be identical.
    const char* known = nullptr;
    // The known differences are paragraph breaks only: every word must agree.
    bool breaks_only = false;
    // The body of a DOCX written by the test, in place of `source` (nullptr: `source`).
    std::string (*body)() = nullptr;
};

// Paragraphs of WordprocessingML for the DOCX documents that the test writes.
std::string para(std::string_view text, std::string_view props = "",
                 std::string_view run_props = "") {
    // The text goes into the XML unescaped, so it must not hold "&" or "<". `props` must be
    // children of w:pPr and `run_props` children of w:rPr; with the defaults both elements stay
    // empty, which is valid.
    return "<w:p><w:pPr>" + std::string(props) + "</w:pPr><w:r><w:rPr>" + std::string(run_props) +
           "</w:rPr><w:t xml:space=\"preserve\">" + std::string(text) + "</w:t></w:r></w:p>";
}

// Bold is set on the run as well as through the style, so the bold print does not hang on how the
// style is defined.
std::string heading(std::string_view text) {
    return para(text, "<w:pStyle w:val=\"Heading1\"/>", "<w:b/>");
}

// Each text is long enough to wrap on a page, so the PDF reader has to join lines again. German
// and English take turns; `justified_body` indexes with `% 4` and relies on there being four
// entries.
const char* const PROSE[] = {
    "Die Vertragsparteien verpflichten sich, alle Informationen, die ihnen im Rahmen der "
    "Zusammenarbeit bekannt werden, vertraulich zu behandeln und nur für die Zwecke dieses "
    "Vertrages zu verwenden, soweit sie nicht allgemein bekannt sind oder ohne Verstoß gegen "
    "diese Pflicht bekannt werden.",
    "The tenant shall keep the premises in good repair and condition throughout the term, "
    "fair wear and tear excepted, and shall promptly notify the landlord in writing of any "
    "damage to the premises or of any defect that comes to the tenant's knowledge.",
    "Zahlungen sind innerhalb von vierzehn Tagen nach Zugang der Rechnung ohne Abzug fällig. "
    "Bei Zahlungsverzug werden Verzugszinsen in gesetzlicher Höhe berechnet; die "
    "Geltendmachung eines weiteren Schadens bleibt vorbehalten.",
    "Either party may terminate this agreement by giving not less than three months' notice "
    "in writing to the other party, such notice to expire at the end of a calendar quarter, "
    "without prejudice to any rights that have accrued before termination.",
};

// A report with headings between paragraphs of running text.
std::string headings_body() {
    // PROSE[0] comes back in the last section, so the comparison also meets a paragraph that
    // occurs twice.
    std::string b = heading("Einleitung") + para(PROSE[0]) + para(PROSE[1]);
    b += heading("Pflichten der Parteien") + para(PROSE[2]) + para(PROSE[3]);
    b += heading("Schlussbestimmungen") + para(PROSE[0]);
    return b;
}

// Justified paragraphs running over three pages, one of them across a page end.
std::string justified_body() {
    // 22 paragraphs are five full rounds through PROSE plus its first two texts. Fewer or shorter
    // ones could end before the third page and lose the page breaks this case is about.
    std::string b;
    for (int i = 0; i < 22; ++i)
        b += para(PROSE[i % 4], "<w:jc w:val=\"both\"/>");
    return b;
}

// A table with borders between two paragraphs: a header row and rows of short cells.
std::string table_body() {
    // A table cell must contain at least one paragraph, hence `para` inside it. The width is in
    // twentieths of a point: 3000 is 150 pt, and three cells fill the 9000 of the whole table.
    const auto cell = [](std::string_view t) {
        return "<w:tc><w:tcPr><w:tcW w:w=\"3000\" w:type=\"dxa\"/></w:tcPr>" + para(t) + "</w:tc>";
    };
    std::string rows;
    const char* const cells[][3] = {{"Leistung", "Menge", "Preis"},
                                    {"Wartung der Server", "12 Monate", "2.500,00 EUR"},
                                    {"Einsatz vor Ort", "8 Stunden", "760,00 EUR"},
                                    {"Fernwartung", "pauschal", "inklusive"}};
    for (const auto& r : cells)
        rows += "<w:tr>" + cell(r[0]) + cell(r[1]) + cell(r[2]) + "</w:tr>";
    // The sides are listed in the order the WordprocessingML schema expects. The line size counts
    // eighths of a point, so 4 is a line of 0.5 pt.
    std::string borders;
    for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"})
        borders += std::string("<w:") + side +
                   " w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"000000\"/>";
    // The grid needs one w:gridCol for each cell of a row; a fourth column would need a new entry
    // here, in `cells` and in the row loop.
    return para(PROSE[2]) + "<w:tbl><w:tblPr><w:tblW w:w=\"9000\" w:type=\"dxa\"/><w:tblBorders>" +
           borders +
           "</w:tblBorders></w:tblPr><w:tblGrid><w:gridCol w:w=\"3000\"/><w:gridCol "
           "w:w=\"3000\"/><w:gridCol w:w=\"3000\"/></w:tblGrid>" +
           rows + "</w:tbl>" + para(PROSE[3]);
}

// A business letter: address lines, a date set to the right, a bold subject, the text and
// the closing, with empty paragraphs between the parts.
std::string letter_body() {
    const std::string empty = "<w:p/>";
    return para("Hofmann Systemhaus GmbH") + para("Gewerbering 7") +
           para("85716 Unterschleißheim") + empty + empty +
           para("München, 28. November 2024", "<w:jc w:val=\"right\"/>") + empty +
           para("Wartungsvertrag für die IT-Infrastruktur", "", "<w:b/>") + empty +
           para("Sehr geehrte Damen und Herren,") + empty + para(PROSE[0]) + empty +
           para(PROSE[2]) + empty + para("Mit freundlichen Grüßen") + empty + empty +
           para("Dr. Claudia Berger");
}

// An empty path stands for a missing corpus file: SetUpTestSuite then converts nothing for the
// case and the test skips it.
fs::path corpus(const char* file) {
    const fs::path p = fs::path(PARALOOM_SHARED_DIR) / "corpus" / "documents" / file;
    return fs::exists(p) ? p : fs::path{};
}

// Called twice, once when the tests are registered and once in SetUpTestSuite; the two lists are
// matched by name. The example contract does not go through `corpus`, so if it is missing the copy
// throws instead of the case being skipped. Cases with a body spell out `known` and `breaks_only`
// because aggregate initialisation goes by position.
std::vector<PairCase> cases() {
    return {
        {"example_contract", fs::path(PARALOOM_SOURCE_DIR) / "examples" / "alt.rtf",
         "German contract: § clauses, (n) sub-clauses, wrapped justified paragraphs, "
         "capitalised nouns after line ends, page breaks, an empty paragraph carried to the "
         "top of a page"},
        {"line_space",
         corpus("open-xml-sdk__TestDataStorage__v2FxTestFiles__wordprocessing__paragraph__"
                "paragraph-line space.docx"),
         "English paragraphs with triple line spacing and hanging indents"},
        {"columns_right",
         corpus("open-xml-sdk__TestDataStorage__v2FxTestFiles__wordprocessing__page layout__"
                "pagelayout simple__Columns-Right.docx"),
         "two-column section"},
        {"section_break",
         corpus("open-xml-sdk__TestDataStorage__v2FxTestFiles__wordprocessing__paragraph__"
                "sectionBreak.docx"),
         "paragraphs across a section break",
         "a paragraph split by the section break is one paragraph on the page"},
        {"numbering",
         corpus("open-xml-sdk__TestDataStorage__v2FxTestFiles__wordprocessing__numbering__"
                "numbering-simple.docx"),
         "numbered paragraphs",
         "automatic list numbers are on the page but not in the DOCX reading"},
        {"page_break",
         corpus("open-xml-sdk__TestDataStorage__v2FxTestFiles__wordprocessing__run__"
                "lastRenderedPageBreak.docx"),
         "wrapped paragraphs over a page break"},
        {"google_docs", corpus("docx2python__test-docx2python-conversion-google_docs.docx"),
         "headings, lists and a table from another word processor",
         "a real hyphen at a line end before a lower-case word reads as hyphenation"},
        {"table_footnotes",
         corpus("open-xml-sdk__TestDataStorage__v2FxTestFiles__wordprocessing__table__"
                "TableFntEdnt__TableFnt.docx"),
         "a table with footnote marks",
         "the footnote marks and the footnotes at the page foot are on the page but not in the "
         "DOCX reading"},
        {"zen", corpus("docx2python__zen_of_python.docx"), "short English lines",
         "the table of contents is on the page but left out of the DOCX reading"},
        {"headings",
         {},
         "headings between paragraphs of running text",
         nullptr,
         false,
         headings_body},
        {"justified", {}, "justified paragraphs over three pages", nullptr, false, justified_body},
        {"table", {}, "a table with borders between paragraphs", nullptr, false, table_body},
        {"letter",
         {},
         "a letter: address, date on the right, subject, closing",
         nullptr,
         false,
         letter_body},
    };
}

// All conversions of the test binary, made once, two at a time, in one temporary folder.
class PageMatch : public ::testing::TestWithParam<PairCase> {
  public:
    // An empty `docx` means that the first conversion gave nothing, and then `pdf` is empty too
    // because printing is not tried.
    struct Converted {
        std::optional<fs::path> docx, pdf;
    };

    // GoogleTest runs this once before the first case. It converts every usable case even when a
    // filter picks a single one. Without LibreOffice it leaves `dir_` null and the map empty, so a
    // test must check `have_soffice_` before it looks anything up.
    static void SetUpTestSuite() {
        have_soffice_ = lumenta::platform::detail::find_soffice().has_value();
        if (!have_soffice_)
            return;
        dir_ = new TempDir(TempDir::create("pdfpagematch_"));
        std::vector<PairCase> todo;
        for (const auto& c : cases()) {
            // This must stay the exact opposite of the skip condition in the test: a case left out
            // here but not skipped there makes `converted_.at` throw.
            if (!c.source.empty() || c.body)
                todo.push_back(c);
        }
        // Runs on two threads at once. It only reads `dir_`, writes in the case's own folder and
        // returns its result instead of touching `converted_`, so it needs no lock.
        const auto convert = [](const PairCase& c) {
            const fs::path folder = dir_->path() / c.name;
            fs::create_directories(folder);
            Converted out;
            if (c.body) {
                out.docx = lumenta::docx_testing::write_docx(folder / "in.docx", c.body());
            } else if (c.source.extension() == ".docx") {
                // `copy_file` throws when the target exists, so two cases of the same name would
                // fail here rather than share a document.
                out.docx = folder / "in.docx";
                fs::copy_file(c.source, *out.docx);
            } else {
                // The extension is kept: alt.rtf becomes in.rtf, and its DOCX is written to the
                // same folder.
                const fs::path src = folder / ("in" + c.source.extension().string());
                fs::copy_file(c.source, src);
                out.docx = convert_via_soffice(src, "docx", folder);
            }
            if (out.docx) {
                const fs::path pdf_dir = folder / "pdf";
                fs::create_directories(pdf_dir);
                out.pdf = convert_via_soffice(*out.docx, "pdf", pdf_dir);
            }
            return out;
        };
        // Works in pairs: with 13 usable cases there are six pairs, and the last case runs alone
        // at i = 12.
        for (std::size_t i = 0; i < todo.size(); i += 2) {
            // `std::launch::async` forces a second thread. The default policy may put the work off
            // until `get()`, and the two conversions would then run one after the other.
            auto first = std::async(std::launch::async, convert, todo[i]);
            if (i + 1 < todo.size())
                converted_[todo[i + 1].name] = convert(todo[i + 1]);
            // `get()` waits for the other thread and rethrows its exception. The map is written
            // only on the calling thread.
            converted_[todo[i].name] = first.get();
        }
    }
    static void TearDownTestSuite() {
        // Deleting a null pointer does nothing, so this also holds when LibreOffice was not found.
        // Clearing the map drops paths into the folder that is gone from the suite's hands.
        delete dir_;
        dir_ = nullptr;
        converted_.clear();
    }

  protected:
    // Static because GoogleTest makes a new fixture object for each case, while the conversions
    // are shared. The cases only read these members.
    static inline bool have_soffice_ = false;
    static inline TempDir* dir_ = nullptr;
    static inline std::map<std::string, Converted> converted_;
};

TEST_P(PageMatch, DocxAndItsPdfReadAlike) {
    const PairCase& c = GetParam();
    PARALOOM_REQUIRE_INSTALLED(have_soffice_, "LibreOffice (soffice)");
    if (c.source.empty() && !c.body)
        GTEST_SKIP() << "the shared corpus is not there";
    const Converted& conv = converted_.at(c.name);
    ASSERT_TRUE(conv.docx && conv.pdf) << "LibreOffice did not convert " << c.source;
    const auto docx = lumenta::extract::extract(*conv.docx);
    const auto pdf = lumenta::extract::extract(*conv.pdf);
    ASSERT_FALSE(pdf.paragraphs.empty());
    // The DOCX is the old side and the PDF the new one, so in the printed changes the left bracket
    // holds the DOCX text and the right one the PDF text.
    const auto result = lumenta::engine::compare(docx.paragraphs, pdf.paragraphs);
    std::string shown;
    for (const auto& ch : result.changes) {
        shown += "\n  " + ch.kind + " [" + ch.old_text + "] -> [" + ch.new_text + "]";
    }
    std::printf("%-18s %3zu DOCX / %3zu PDF paragraphs, %zu differences (%s)\n", c.name,
                docx.paragraphs.size(), pdf.paragraphs.size(), result.changes.size(), c.shows);
    // A case with a known difference never fails for its number of changes, not even when there
    // are none left; they are only printed. It still has to convert and give PDF paragraphs.
    if (c.known) {
        std::printf("  known difference: %s%s\n", c.known, shown.c_str());
        if (c.breaks_only) {
            // `rfind` with position 0 can only match at the start, so this is a prefix test: each
            // kind of change must begin with "pbreak".
            for (const auto& ch : result.changes)
                EXPECT_EQ(ch.kind.rfind("pbreak", 0), 0u)
                    << ch.kind << " [" << ch.old_text << "] -> [" << ch.new_text << "]";
        }
        return;
    }
    EXPECT_TRUE(result.identical()) << result.changes.size() << " differences:" << shown;
}

// The generator makes the case name part of the test name, as in
// LibreOffice/PageMatch.DocxAndItsPdfReadAlike/zen, so a single case can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(LibreOffice, PageMatch, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
