// The words of real PDFs, read by the PDF reader, against pdftotext's reading of the same file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "lumenta/engine/sequence_matcher.h"
#include "lumenta/extract/extract.h"
#include "lumenta/extract/pdf_layout.h"
#include "lumenta/text/unicode.h"
#include "pdf_test_util.h"
#include "support/require_tool.h"

namespace {

using namespace lumenta::extract;

// Words of `ours` found in order in `reference`, as a share of the reference's words.
double agreement(const std::vector<std::string>& ours, const std::vector<std::string>& reference) {
    std::map<std::string, int> ids;
    const auto intern = [&](const std::vector<std::string>& words) {
        std::vector<int> out;
        for (const auto& w : words)
            out.push_back(ids.emplace(w, static_cast<int>(ids.size())).first->second);
        return out;
    };
    const std::vector<int> a = intern(ours), b = intern(reference);
    lumenta::engine::SequenceMatcher m(a, b);
    return b.empty() ? 1.0 : static_cast<double>(m.matched()) / static_cast<double>(b.size());
}

// pdftotext's words without the repeated headers and footers that the reader recognised
// and leaves out. pdftotext may split such a line ("GeoBase® 12" into "GeoBase®" and "12")
// or keep it whole, so on each page (pages end at a form feed) a line of pdftotext is left
// out when all its words are words of that page's header and footer blocks not yet used up.
std::vector<std::string> reference_body_words(const std::string& text,
                                              const detail::PdfPagesRead& read) {
    std::vector<std::string> out;
    std::size_t page = 0, start = 0;
    std::map<std::string, int> pool;  // header and footer words of the page, with counts
    const auto fill_pool = [&] {
        pool.clear();
        if (page >= read.pages.size())
            return;
        for (std::size_t i = 0; i < read.pages[page].size(); ++i) {
            if (read.header_footer[page][i]) {
                for (auto& w : lumenta::text::split_words(read.pages[page][i].text))
                    ++pool[w];
            }
        }
    };
    fill_pool();
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\n\f", start);
        if (end == std::string::npos)
            end = text.size();
        auto words = lumenta::text::split_words(std::string_view(text).substr(start, end - start));
        std::map<std::string, int> need;
        for (const auto& w : words)
            ++need[w];
        const bool header_footer =
            !words.empty() && std::all_of(need.begin(), need.end(), [&](const auto& e) {
                const auto it = pool.find(e.first);
                return it != pool.end() && it->second >= e.second;
            });
        if (header_footer) {
            for (const auto& [w, n] : need)
                pool[w] -= n;
        } else {
            for (auto& w : words)
                out.push_back(std::move(w));
        }
        if (end < text.size() && text[end] == '\f') {
            ++page;
            fill_pool();
        }
        start = end + 1;
    }
    return out;
}

TEST(PdfAgreement, WordsAgreeWithPdftotext) {
    const std::filesystem::path dir =
        std::filesystem::path(PARALOOM_SHARED_DIR) / "corpus" / "documents";
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        if (e.path().extension() == ".pdf")
            files.push_back(e.path());
    }
    if (files.empty())
        GTEST_SKIP() << "the shared corpus is not there";
    PARALOOM_REQUIRE_INSTALLED(pdftest::have_pdftotext(), "pdftotext (poppler-utils)");
    std::sort(files.begin(), files.end());
    std::vector<double> figures;
    std::printf("  body    whole   words  file\n");
    for (const auto& f : files) {
        const std::string text = pdftest::pdftotext_text(f);
        const auto whole_reference = lumenta::text::split_words(text);
        if (whole_reference.size() < 20)
            continue;
        const auto content = detail::read_pdf_content(f);
        const auto reference = reference_body_words(text, detail::read_pdf_pages(content, true));
        const auto body = detail::pdf_document(content, f, true);
        const auto whole = detail::pdf_document(content, f, false);
        const double a = agreement(pdftest::words_of(body.paragraphs), reference);
        const double w = agreement(pdftest::words_of(whole.paragraphs), whole_reference);
        figures.push_back(a);
        std::printf("%6.2f %% %6.2f %% %6zu  %s\n", a * 100, w * 100, reference.size(),
                    f.filename().string().c_str());
    }
    ASSERT_FALSE(figures.empty());
    std::sort(figures.begin(), figures.end());
    const double median = figures[figures.size() / 2];
    std::printf("median %.2f %% over %zu files (body text, repeated headers and footers out)\n",
                median * 100, figures.size());
    // Files whose reading differs from pdftotext's by design stay lower; this floor guards the
    // figure reached. Tables are read row by row, where pdftotext reads them column by column
    // or cell by cell: nics-background-checks, issue-90 (spreadsheets), issue-71 (ruled and
    // shaded tables, and an OCR layer over its charts), AutoCad (the torque table),
    // testPDF_XFA (the form's table of teachers, rooms and pupils; it counts twice, two
    // copies of one file), list-item-example (a two-by-two table of modules whose cells
    // pdftotext interleaves), issue-316 (tables III and IV). Columns are read column by
    // column where pdftotext mixes them: failure-after-repair (the key points of page 50,
    // and the tilted exercise poster of page 35, which we read upright panel by panel and
    // pdftotext in broken pieces), pr-00530-ml-lines (a paragraph of the middle column that
    // pdftotext moves to the end), la-precinct (four columns ruled apart). Diagrams read box
    // by box: GeoBase (UML). multipage is an OCR layer over a chart with boxes many lines
    // high. Duplicated glyphs are read once and ligatures resolved. Leaving the headers and
    // footers out of both readings lowers some files a little: they are words that both
    // read alike.
    EXPECT_GE(median, 0.93);
}

}  // namespace
