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
    // pdftotext has two reading orders: that of the content, which follows columns, and that of
    // the page's lines across the page (-layout), which reads a table row by row as we do. A
    // file agrees as well as the nearer of the two readings.
    std::vector<double> figures, content_order;
    std::printf("content  layout  nearer   whole   words  file\n");
    for (const auto& f : files) {
        const std::string text = pdftest::pdftotext_text(f);
        const auto whole_reference = lumenta::text::split_words(text);
        if (whole_reference.size() < 20)
            continue;
        const auto content = detail::read_pdf_content(f);
        const auto pages = detail::read_pdf_pages(content, true);
        const auto reference = reference_body_words(text, pages);
        const auto layout_reference = reference_body_words(pdftest::pdftotext_text(f, true), pages);
        const auto body = pdftest::words_of(detail::pdf_document(content, f, true).paragraphs);
        const auto whole = detail::pdf_document(content, f, false);
        const double a = agreement(body, reference);
        const double l = agreement(body, layout_reference);
        const double w = agreement(pdftest::words_of(whole.paragraphs), whole_reference);
        figures.push_back(std::max(a, l));
        content_order.push_back(a);
        std::printf("%6.2f %% %6.2f %% %6.2f %% %6.2f %% %6zu  %s\n", a * 100, l * 100,
                    std::max(a, l) * 100, w * 100, reference.size(), f.filename().string().c_str());
    }
    ASSERT_FALSE(figures.empty());
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf(
        "median %.2f %% over %zu files against the nearer reading, %.2f %% against the "
        "content order alone (body text, repeated headers and footers out)\n",
        median(figures) * 100, figures.size(), median(content_order) * 100);
    // Below 97 % by design: tables that pdftotext reads column by column or cell by cell in
    // both orders (AutoCad's torque table, list-item-example's two-by-two table of modules whose
    // cells it interleaves, nics-background-checks' ruled band), columns read column by column
    // where it mixes them in both (failure-after-repair: the key points of page 50, and the
    // tilted exercise poster of page 35, which we read upright panel by panel and pdftotext in
    // broken pieces; pr-00530-ml-lines: a paragraph of the middle column that it moves to the
    // end; la-precinct: four columns ruled apart), diagrams read box by box (GeoBase's UML),
    // and issue-71's OCR layer over its charts. Duplicated glyphs are read once and ligatures
    // resolved. Leaving the headers and footers out of both readings lowers some files a
    // little: they are words that both read alike.
    EXPECT_GE(median(figures), 0.97);
    EXPECT_GE(median(content_order), 0.93);
}

}  // namespace
