// The words of real PDFs, read by the PDF reader, against pdftotext's reading of the same file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "lumenta/engine/sequence_matcher.h"
#include "lumenta/extract/extract.h"
#include "lumenta/extract/pdf_layout.h"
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
    for (const auto& f : files) {
        const auto reference = pdftest::pdftotext_words(f);
        if (reference.size() < 20)
            continue;
        const auto doc = detail::extract_pdf(f, false);
        const double a = agreement(pdftest::words_of(doc.paragraphs), reference);
        figures.push_back(a);
        std::printf("%6.2f %% %6zu words  %s\n", a * 100, reference.size(),
                    f.filename().string().c_str());
    }
    ASSERT_FALSE(figures.empty());
    std::sort(figures.begin(), figures.end());
    const double median = figures[figures.size() / 2];
    std::printf("median %.2f %% over %zu files\n", median * 100, figures.size());
    // Files read table by table row, or with margin notes, sidebars and forms laid out
    // differently from pdftotext's reading order, stay lower by design; this floor guards
    // the figure reached.
    EXPECT_GE(median, 0.90);
}

}  // namespace
