#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "lumenta/i18n/i18n.h"
#include "lumenta/output_pdf/redline_parts.h"
#include "lumenta/output_pdf/redline_pdf.h"
#include "support_pdf_tools.h"

namespace fs = std::filesystem;
using lumenta::engine::CompareOptions;
using lumenta::engine::CompareResult;
using lumenta::i18n::tr;
using lumenta::output_pdf::build_redline_pdf;
using namespace pdftest;

namespace {

// Text with white space collapsed, so that line breaks of the layout do not matter.
std::string flat(const std::string& s) {
    return std::regex_replace(s, std::regex(R"(\s+)"), " ");
}

std::string joined(const std::vector<std::string>& pages) {
    std::string all;
    for (const auto& p : pages) {
        all += p + "\n";
    }
    return flat(all);
}

CompareResult sample_result() {
    CompareResult r;
    r.paragraphs.push_back(
        para({seg("equal", "Der Vertrag beginnt am "), seg("delete", "1. Januar"),
              seg("insert", "1. Februar"), seg("equal", " und endet am 31. Dezember.")}));
    r.paragraphs.push_back(
        para({seg("equal", "Zahlungen erfolgen "), seg("move_from", "monatlich im Voraus", 1),
              seg("equal", " auf das Konto.")}));
    r.paragraphs.push_back(
        para({seg("insert", "Neuer Absatz mit Zeichen < & > im Text.")}, "insert"));
    r.paragraphs.push_back(para({}, "delete"));
    r.paragraphs.push_back(
        para({seg("equal", "Das Entgelt ist "), seg("move_to", "monatlich im Voraus", 1),
              seg("equal", " zu leisten.")}));
    r.changes = changes(4);
    r.words_inserted = 10;
    r.words_deleted = 2;
    r.words_moved = 3;
    r.words_total_old = 30;
    r.words_total_new = 38;
    r.format_changes = 1;
    return r;
}

class RedlinePdf : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!poppler_available()) {
            GTEST_SKIP() << "poppler-utils (pdftotext, pdffonts, pdfinfo, pdftoppm) not installed";
        }
    }
    TempDir dir;
};

TEST_F(RedlinePdf, BodyAppendixFooterAndDocumentInfo) {
    const fs::path out = dir.path / "redline.pdf";
    CompareOptions options;
    options.ignore_case = true;
    ASSERT_EQ(build_redline_pdf(sample_result(), out, "/x/alt & <Vertrag>.docx", "neu.txt",
                                "Dr. Muster", "de", true, options),
              out);
    const auto pages = page_texts(out);
    ASSERT_GE(pages.size(), 2u);
    const std::string body = flat(pages[0]);
    const std::vector<std::string> in_order = {
        "Der Vertrag beginnt am 1. Januar1. Februar und endet am 31. Dezember.",
        "Zahlungen erfolgen monatlich im Voraus auf das Konto.",
        "Neuer Absatz mit Zeichen < & > im Text. " + tr("pbreak_ins_marker", "de"),
        tr("pbreak_del_marker", "de"), "Das Entgelt ist monatlich im Voraus zu leisten."};
    std::size_t at = 0;
    for (const auto& piece : in_order) {
        const auto found = body.find(piece, at);
        ASSERT_NE(found, std::string::npos) << piece << "\nin: " << body;
        at = found + piece.size();
    }
    // The appendix starts on a new page.
    EXPECT_EQ(pages[0].find(tr("doc_appendix", "de")), std::string::npos);
    const std::string appendix = joined({pages.begin() + 1, pages.end()});
    for (const char* key : {"doc_appendix", "legend_title", "legend_deleted", "options_title",
                            "summary_title", "doc_changes", "col_kind", "disclaimer_title"}) {
        EXPECT_NE(appendix.find(flat(tr(key, "de"))), std::string::npos) << key;
    }
    EXPECT_NE(appendix.find("alt & <Vertrag>.docx"), std::string::npos);
    EXPECT_EQ(appendix.find("/x/"), std::string::npos);
    EXPECT_NE(appendix.find("ParaLoom 3.7.5"), std::string::npos);
    EXPECT_NE(appendix.find(flat(tr("doc_author_named", "de", {{"a", std::string("Dr. Muster")}}))),
              std::string::npos);
    EXPECT_NE(appendix.find(flat(tr("summary_similarity", "de", {{"s", std::string("73.7")}}))),
              std::string::npos);

    const std::string maker = lumenta::output_pdf::detail::footer_maker_line();
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const std::string page = flat(pages[i]);
        EXPECT_NE(page.find(maker), std::string::npos) << "page " << i + 1;
        EXPECT_NE(page.find(tr("page", "de") + " " + std::to_string(i + 1)), std::string::npos)
            << "page " << i + 1;
    }

    const auto meta = info(out);
    EXPECT_EQ(meta.at("Title"), "Dokumentenvergleich");
    EXPECT_EQ(meta.at("Author"), "ParaLoom (ORVEL Projektentwicklung GmbH)");
    EXPECT_EQ(meta.at("Page size").rfind("595.276 x 841.89", 0), 0u) << meta.at("Page size");
    const auto used = fonts(out);
    ASSERT_FALSE(used.empty());
    for (const auto& f : used) {
        EXPECT_TRUE(f.embedded) << f.name;
    }
}

}  // namespace
