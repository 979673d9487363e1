// The written package: its parts, schema validity, real tracked changes, LibreOffice, and
// what a failed write leaves behind.

#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>

#include "lumenta/branding/branding.h"
#include "lumenta/engine/compare.h"
#include "lumenta/i18n/i18n.h"
#include "lumenta/output_docx/appendix.h"
#include "lumenta/output_docx/detail.h"
#include "lumenta/output_docx/trackchanges.h"
#include "support/require_tool.h"
#include "support_docx.h"
#include "support_results.h"

namespace {

namespace fs = std::filesystem;
namespace ox = lumenta::output_docx;
using docx_test::read_entry;
using docx_test::TempDir;

bool logo_asset_exists() {
    return fs::is_regular_file(lumenta::branding::asset_path(lumenta::branding::LOGO_FULL));
}

// The search goes on one character after each hit, so overlapping occurrences would be counted as
// well.
std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

void expect_valid(const fs::path& docx) {
    if (!docx_test::shared_dir()) {
        // Skipping inside a helper leaves just the helper; the calling test runs on, though it is
        // reported as skipped. Call this last in a test, and use the macro directly where the
        // whole test should stop.
        GTEST_SKIP() << "../shared with the OOXML validator is absent";
    }
    EXPECT_EQ(docx_test::validation_problems(docx), "");
}

class Package : public ::testing::Test {
  protected:
    fs::path build(const lumenta::engine::CompareResult& result, std::string_view author = "Anna",
                   const std::string& name = "out.docx") {
        const fs::path out = dir.path() / name;
        // The writer returns the path it really used, which differs from the requested one when
        // the name is taken. A test that builds several packages therefore needs a different name
        // for each. The old path contains markup characters, so escaping is exercised by all tests
        // that use this helper.
        EXPECT_EQ(
            ox::build_trackchanges_docx(result, out, "/in/old & <1>.docx", "C/new.rtf", author,
                                        "en", true, lumenta::engine::CompareOptions{}),
            out);
        return out;
    }

    TempDir dir;
};

TEST_F(Package, HoldsThePartsInOrder) {
    const fs::path out = build(docx_test::sample_result());
    // The vector is compared with its order, not as a set. Seven parts are fixed, and the picture
    // is appended as the eighth when the asset exists, so the test holds with and without it.
    std::vector<std::string> expected = {
        "[Content_Types].xml", "_rels/.rels",     "word/_rels/document.xml.rels",
        "word/document.xml",   "word/styles.xml", "word/settings.xml",
        "docProps/core.xml"};
    if (logo_asset_exists()) {
        expected.push_back("word/media/orvel-logo.jpg");
    }
    EXPECT_EQ(docx_test::entry_names(out), expected);
    for (const auto& name : expected) {
        // The picture is not XML and has no declaration, so it is passed over. In the other parts
        // the declaration must be at position 0, because XML allows nothing before it.
        if (name.ends_with(".xml") || name.ends_with(".rels")) {
            EXPECT_EQ(read_entry(out, name).rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" "
                                                  "standalone=\"yes\"?>",
                                                  0),
                      0u)
                << name;
        }
    }
    // The document contains revisions but does not switch tracking on, so later edits by the
    // recipient are not recorded as further changes.
    EXPECT_EQ(read_entry(out, "word/settings.xml").find("trackRevisions"), std::string::npos);
    const std::string core = read_entry(out, "docProps/core.xml");
    EXPECT_NE(core.find("<dc:title>Dokumentenvergleich (ParaLoom)</dc:title>"), std::string::npos);
    EXPECT_EQ(count(core, "ParaLoom (ORVEL Projektentwicklung GmbH)"), 2u);
}

TEST_F(Package, IsValidAgainstTheSchemasInEveryLanguage) {
    if (!docx_test::shared_dir()) {
        GTEST_SKIP() << "../shared with the OOXML validator is absent";
    }
    for (const auto& [lang, name] : lumenta::i18n::LANGUAGES) {
        const fs::path out = dir.path() / (std::string(lang) + ".docx");
        // The writer is called directly because the helper above is fixed to English. The author
        // is empty here, so the schemas are also checked with empty author attributes.
        ox::build_trackchanges_docx(docx_test::sample_result(), out, "old.docx", "new.docx", "",
                                    lang, true, lumenta::engine::CompareOptions{});
        EXPECT_EQ(docx_test::validation_problems(out), "") << lang;
    }
}

TEST_F(Package, AcceptingAllGivesTheNewTextAndRejectingAllTheOld) {
    const auto result = docx_test::sample_result();
    const auto resolved =
        docx_test::resolve_revisions(read_entry(build(result), "word/document.xml"));
    // Both expected sides are derived from the same result that was written. The two literal texts
    // below tie them to known content, so the comparison cannot succeed merely because both sides
    // are wrong in the same way.
    EXPECT_EQ(resolved.accepted, docx_test::new_side(result));
    EXPECT_EQ(resolved.rejected, docx_test::old_side(result));
    EXPECT_EQ(resolved.accepted[1], "Brand new paragraph.");
    EXPECT_EQ(resolved.rejected[2], "Removed paragraph here.");
}

TEST_F(Package, EngineResultsRoundTripThroughTrackedChanges) {
    struct Case {
        const char* name;
        std::vector<std::string> old_paragraphs, new_paragraphs;
    };
    // The cases go through the real comparison instead of the hand-made result. They include
    // paragraphs that are split or joined, where paragraph marks are revised too, and an empty
    // document on either side, where all the text is one kind of revision.
    const std::vector<Case> cases = {
        {"word changes", {"The quick brown fox jumps."}, {"The slow brown fox leaps."}},
        {"paragraph inserted and removed",
         {"Alpha one.", "Beta two.", "Gamma three."},
         {"Alpha one.", "New text here.", "Gamma three."}},
        {"move",
         {"Clause one says this.", "Clause two says that.", "Clause three closes the deal."},
         {"Clause two says that.", "Clause three closes the deal.", "Clause one says this."}},
        {"split and join",
         {"First half. Second half.", "C", "D"},
         {"First half.", "Second half.", "C D"}},
        {"from nothing", {}, {"Only new."}},
        {"to nothing", {"Only old.", ""}, {}},
        {"markup characters", {"a < b & c"}, {"a > b & \"c\" it's"}},
    };
    for (const auto& c : cases) {
        const auto result = lumenta::engine::compare(c.old_paragraphs, c.new_paragraphs);
        // The case name becomes the file name, so the names have to differ: a repeated one would
        // be written under a numbered name and fail the check in the helper.
        const fs::path out = build(result, "Anna", std::string(c.name) + ".docx");
        const auto resolved = docx_test::resolve_revisions(read_entry(out, "word/document.xml"));
        EXPECT_EQ(resolved.accepted, docx_test::new_side(result)) << c.name;
        EXPECT_EQ(resolved.rejected, docx_test::old_side(result)) << c.name;
        if (docx_test::shared_dir()) {
            EXPECT_EQ(docx_test::validation_problems(out), "") << c.name;
        }
    }
}

TEST_F(Package, EmptyAuthorLeavesContentRevisionsAnonymous) {
    const std::string xml = read_entry(build(docx_test::sample_result(), ""), "word/document.xml");
    // These are the same 12 places that take body ids. The author attribute stays present but
    // empty, so no name is made up for the content.
    EXPECT_EQ(count(xml, "w:author=\"\""), 12u);  // every revision, range and mark
    EXPECT_EQ(count(xml, "w:author=\"Anna\""), 0u);
    const std::regex record_author(R"re(<w:rPrChange w:id="\d+" w:author="([^"]*)")re");
    std::size_t records = 0;
    for (std::sregex_iterator it(xml.begin(), xml.end(), record_author), end; it != end; ++it) {
        // Formatting records are treated differently: with no author given they name the product.
        // The count after the loop makes sure that the pattern matched at all, since an empty loop
        // would pass.
        EXPECT_EQ((*it)[1], "ParaLoom\u00AE");
        ++records;
    }
    EXPECT_EQ(records, 8u);
    const auto texts = docx_test::paragraph_texts(xml);
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        lumenta::i18n::tr("doc_author_named", "en", {{"a", "ParaLoom\u00AE"}})),
              texts.end());
}

TEST_F(Package, ResultWithoutParagraphsHoldsOnlyTheAppendix) {
    lumenta::engine::CompareResult empty;
    const fs::path out = build(empty);
    const std::string xml = read_entry(out, "word/document.xml");
    // The page-break paragraph must follow the body tag directly, without an empty paragraph for
    // the missing content in between.
    const std::string body_start = "<w:body><w:p><w:pPr><w:pageBreakBefore/>";
    EXPECT_NE(xml.find(body_start), std::string::npos);
    expect_valid(out);
}

TEST_F(Package, ATakenNameIsKeptAndTheResultTakesTheNextNumber) {
    // A file and a folder under the name: neither is touched, the result is "... (2).docx".
    for (const bool folder : {false, true}) {
        const fs::path out = dir.path() / (folder ? "taken.docx" : "out.docx");
        if (folder) {
            // The folder is not empty, so the check below would notice if it had been replaced or
            // cleared.
            fs::create_directories(out / "inner");
        } else {
            std::ofstream(out) << "old content";
        }
        const fs::path written =
            ox::build_trackchanges_docx(docx_test::sample_result(), out, "a", "b", "Anna", "en",
                                        true, lumenta::engine::CompareOptions{});
        // The number goes before the extension, so the result can still be recognised as a
        // document. The test has to open the returned path, since the requested one still holds
        // what was there before.
        EXPECT_EQ(written, dir.path() / (folder ? "taken (2).docx" : "out (2).docx"));
        // Seven parts are there in any case; the logo makes it eight.
        EXPECT_GE(docx_test::entry_names(written).size(), 7u);
        if (folder) {
            EXPECT_TRUE(fs::is_directory(out / "inner"));
        } else {
            std::ifstream in(out);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old content");
        }
    }
}

TEST_F(Package, LibreOfficeConvertsItToPdf) {
    PARALOOM_REQUIRE_TOOL("soffice");
    const fs::path out = build(docx_test::sample_result());
    const fs::path pdf_dir = dir.path() / "pdf";
    fs::create_directories(pdf_dir);
    std::string output;
    // The profile lies in the test's own folder, which keeps the run apart from the user's
    // settings and from a LibreOffice that is already open. A profile in use by another instance
    // could block the conversion.
    const int rc = docx_test::run_program(
        {"soffice", "--headless", "--convert-to", "pdf", "--outdir", pdf_dir.string(),
         "-env:UserInstallation=file://" + (dir.path() / "profile").string(), out.string()},
        output);
    EXPECT_EQ(rc, 0) << output;
    // The test stops here if there is no PDF, because asking for the size of a missing file
    // throws.
    ASSERT_TRUE(fs::exists(pdf_dir / "out.pdf")) << output;
    EXPECT_GT(fs::file_size(pdf_dir / "out.pdf"), 1000u);
    // Saved again by LibreOffice, the revisions are still revisions: accepting and rejecting
    // them gives the same texts (LibreOffice moves the appendix's page break into the last
    // body paragraph, so trailing empty paragraphs are not compared).
    const fs::path resaved_dir = dir.path() / "resaved";
    // The converted file has the same name as its source, so it needs a folder of its own to keep
    // the original from being overwritten.
    fs::create_directories(resaved_dir);
    output.clear();
    EXPECT_EQ(
        docx_test::run_program(
            {"soffice", "--headless", "--convert-to", "docx:MS Word 2007 XML", "--outdir",
             resaved_dir.string(),
             "-env:UserInstallation=file://" + (dir.path() / "profile").string(), out.string()},
            output),
        0)
        << output;
    // Removes empty paragraphs at the end only; empty ones in the middle still count. It is
    // applied to both sides of the comparison, as the sample itself contains an empty paragraph.
    auto trim = [](std::vector<std::string> texts) {
        while (!texts.empty() && texts.back().empty()) {
            texts.pop_back();
        }
        return texts;
    };
    const auto resolved =
        docx_test::resolve_revisions(read_entry(resaved_dir / "out.docx", "word/document.xml"));
    EXPECT_EQ(trim(resolved.accepted), trim(docx_test::new_side(docx_test::sample_result())));
    EXPECT_EQ(trim(resolved.rejected), trim(docx_test::old_side(docx_test::sample_result())));

    // The text check is an extra for machines that have pdftotext; a status of 0 means the shell
    // found it. The second text shows that markup characters reach the page as characters.
    if (std::system("command -v pdftotext >/dev/null 2>&1") == 0) {
        std::string text;
        docx_test::run_program({"pdftotext", (pdf_dir / "out.pdf").string(), "-"}, text);
        EXPECT_NE(text.find("Brand new paragraph."), std::string::npos) << text;
        EXPECT_NE(text.find("Tail & <end>"), std::string::npos) << text;
    }
}

// The packager with and without the logo: a package without the logo names no image at all.
TEST_F(Package, LogoDecidesMediaRelationshipAndPicture) {
    const auto result = docx_test::sample_result();
    for (const bool with_logo : {false, true}) {
        const fs::path out = dir.path() / (with_logo ? "logo.docx" : "nologo.docx");
        // The relationship id in the picture and the logo bytes given to the packager depend on
        // the same flag. They have to agree: a picture without its relationship would point to
        // nothing, and the reverse would leave an image that no one shows.
        const std::string appendix =
            ox::appendix_xml(result, "a.txt", "b.txt", "", "de", with_logo ? "rIdLogo" : "");
        ox::detail::PartPieces document;
        document.append(ox::detail::document_xml("", appendix));
        ox::detail::write_docx_package(
            out, std::move(document),
            with_logo ? std::optional<std::string>("\xFF\xD8\xFF\xE0 not a real picture \xFF\xD9")
                      : std::nullopt,
            std::chrono::system_clock::now());
        const auto names = docx_test::entry_names(out);
        const bool has_media =
            std::find(names.begin(), names.end(), "word/media/orvel-logo.jpg") != names.end();
        EXPECT_EQ(has_media, with_logo);
        EXPECT_EQ(
            read_entry(out, "word/_rels/document.xml.rels").find("rIdLogo") != std::string::npos,
            with_logo);
        EXPECT_EQ(read_entry(out, "word/document.xml").find("<w:drawing>") != std::string::npos,
                  with_logo);
        if (docx_test::shared_dir()) {
            EXPECT_EQ(docx_test::validation_problems(out), "") << with_logo;
        }
    }
}

// The main part is handed to the package in pieces: however it was cut, the package holds the
// whole part, and the file is the same byte for byte.
TEST_F(Package, MainPartInPiecesIsWrittenWhole) {
    // Both files get the same fixed time. With the current time, the stored time could differ
    // between the two writes and the byte comparison would fail for a reason unrelated to the
    // pieces.
    const auto when = std::chrono::system_clock::time_point(std::chrono::seconds(1700000000));
    std::vector<std::string> xml_parts;
    std::string whole;
    // About 3.5 pieces, in parts of every length from 1 to 997 bytes, one larger than a piece.
    for (std::size_t i = 0; whole.size() < 7 * ox::detail::PartPieces::PIECE_BYTES / 2; ++i) {
        const std::size_t length =
            i == 2000 ? ox::detail::PartPieces::PIECE_BYTES + 3 : i % 997 + 1;
        // Neighbouring parts use different letters, so a part that was lost, doubled or swapped
        // changes the text and not just its length.
        xml_parts.push_back(std::string(length, static_cast<char>('a' + i % 26)));
        whole += xml_parts.back();
    }
    const auto write = [&](const fs::path& out, bool in_parts) {
        ox::detail::PartPieces document;
        if (in_parts) {
            for (const auto& part : xml_parts) {
                document.append(part);
            }
        } else {
            document.append(whole);
        }
        // The size must be known before the package is written and must be the sum of the bytes
        // appended, no matter how many calls delivered them.
        EXPECT_EQ(document.size(), whole.size());
        return ox::detail::write_docx_package(out, std::move(document), std::nullopt, when);
    };
    const auto bytes = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const fs::path cut = write(dir.path() / "cut.docx", true);
    const fs::path one = write(dir.path() / "one.docx", false);
    // Comparing inside EXPECT_TRUE keeps a failure from printing both complete texts, which
    // EXPECT_EQ would do.
    EXPECT_TRUE(read_entry(cut, "word/document.xml") == whole);
    EXPECT_TRUE(bytes(cut) == bytes(one));
}

struct FailureCase {
    const char* name;
    // A function rather than a path, because the folder is known only when the test runs. It may
    // also prepare the folder, as the read-only case does.
    std::function<fs::path(const fs::path&)> target;  // given the temp folder
};

TEST_F(Package, FailedWriteThrowsAndLeavesNothingUnderTheName) {
    const std::vector<FailureCase> cases = {
        {"folder that does not exist", [](const fs::path& d) { return d / "missing" / "o.docx"; }},
        {"read-only folder",
         [](const fs::path& d) {
             fs::create_directories(d / "ro");
             // Read and execute without write: no file can be created in the folder, but the loop
             // below can still list its contents.
             fs::permissions(d / "ro", fs::perms::owner_read | fs::perms::owner_exec);
             return d / "ro" / "o.docx";
         }},
    };
    for (const auto& c : cases) {
        const fs::path target = c.target(dir.path());
        const bool writable_anyway =
            std::string(c.name) == "read-only folder" &&
            access(target.parent_path().c_str(), W_OK) == 0;  // root ignores permissions
        if (writable_anyway) {
            continue;
        }
        const bool was_dir = fs::is_directory(target);
        EXPECT_THROW(ox::build_trackchanges_docx(docx_test::sample_result(), target, "a", "b"),
                     std::runtime_error)
            << c.name;
        EXPECT_EQ(fs::is_directory(target), was_dir) << c.name;
        if (!was_dir) {
            EXPECT_FALSE(fs::exists(target)) << c.name;
        }
        // In the first case the parent folder does not exist, so there is nothing to list.
        if (fs::is_directory(target.parent_path())) {
            for (const auto& entry : fs::directory_iterator(target.parent_path())) {
                // Also looks for remains under other names: an entry that is not the target must
                // have no extension, so a temporary file with one would be reported with its path.
                EXPECT_EQ(entry.path().extension(), entry.path() == target ? ".docx" : "")
                    << c.name << ": left " << entry.path();
            }
        }
    }
}

}  // namespace
