// Documents written by LibreOffice: our reading agrees with LibreOffice's own text export.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lumenta/extract/docx_reader.h"
#include "lumenta/extract/extract.h"
#include "lumenta/platform/process.h"
#include "lumenta/text/unicode.h"
#include "support_docx_package.h"
#include "support/require_tool.h"

namespace lumenta::extract {
namespace {

using docx_testing::TempFolder;

// Converts `input` with soffice into `filter` (e.g. "docx:MS Word 2007 XML") below `dir`;
// returns the converted file, or an empty path when soffice is missing.
std::filesystem::path convert(const std::filesystem::path& input, const std::string& filter,
                              const std::string& extension, const TempFolder& dir) {
    // The empty path stands for a missing soffice alone. A conversion that fails still returns the
    // expected output path, together with a recorded test failure.
    const auto soffice = platform::find_executable("soffice");
    if (!soffice) {
        return {};
    }
    // Profile and output folder carry the extension in their names, so two conversions in one
    // test, such as docx and then txt, share neither. The private profile and HOME also keep the
    // run apart from the user's own LibreOffice settings.
    const auto profile = dir / ("profile_" + extension);
    const auto out_dir = dir / ("out_" + extension);
    platform::RunOptions options;
    options.timeout = std::chrono::seconds(180);
    options.env = {{"HOME", dir.path().string()}};
    const auto result = platform::run_process(
        {soffice->string(), "-env:UserInstallation=file://" + profile.string(), "--headless",
         "--norestore", "--convert-to", filter, "--outdir", out_dir.string(), input.string()},
        options);
    // soffice names its output after the input's stem, so extension must fit the filter:
    // vertrag.html converted with "docx" is expected as out_docx/vertrag.docx.
    const auto out = out_dir / (input.stem().string() + "." + extension);
    // EXPECT rather than ASSERT, because a fatal GoogleTest assertion needs a function that
    // returns void.
    EXPECT_TRUE(result.ok() && std::filesystem::exists(out)) << result.err;
    return out;
}

// Flattens the paragraphs into one word list, so the comparison does not depend on where the text
// export breaks its lines or how it separates table cells.
std::vector<std::string> words_of(const std::vector<std::string>& paragraphs) {
    std::vector<std::string> words;
    for (const auto& p : paragraphs) {
        // The temporary vector lives until the loop ends, so its strings can be moved out.
        for (auto& w : text::split_words(p)) {
            words.push_back(std::move(w));
        }
    }
    return words;
}

// Binary mode keeps the bytes as written, including a leading byte order mark. A file that cannot
// be opened gives an empty string.
std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A macro, so that it expands inside the test body: a GoogleTest skip returns just from the
// function it stands in.
#define SKIP_WITHOUT_SOFFICE() \
    PARALOOM_REQUIRE_INSTALLED(platform::find_executable("soffice"), "LibreOffice (soffice)")

// Goes from HTML to DOCX to text with LibreOffice, then compares our reading of the DOCX with that
// text word by word. The HTML is chosen so that headings, bold, indent, alignment, a line break, a
// no-break space and an empty cell each have a known place.
TEST(DocxLibreOffice, TextAgreesWithLibreOfficeExportAndFormatsAreRead) {
    SKIP_WITHOUT_SOFFICE();
    TempFolder dir;
    const auto html = dir / "vertrag.html";
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before soffice opens it.
    std::ofstream(html) << "<html><head><meta charset=\"utf-8\"></head><body>"
                           "<h1>Vertrag über Leistungen</h1>"
                           "<p>Der <b>Auftragnehmer</b> erbringt die Leistungen.</p>"
                           "<p><b>Fett</b> am Anfang, dann normal.</p>"
                           "<h2>§ 2 Vergütung</h2>"
                           "<p style=\"margin-left:2.54cm\">Die Vergütung beträgt 10&nbsp;EUR "
                           "je Stunde.<br>Zahlbar binnen 14 Tagen.</p>"
                           "<p align=\"center\">Mittig gesetzt</p>"
                           "<table border=1><tr><td>A</td><td></td><td>B</td></tr>"
                           "<tr><td>Zeile zwei</td><td>x</td><td>y</td></tr></table>"
                           "<p>Ende.</p></body></html>";
    const auto docx = convert(html, "docx:MS Word 2007 XML", "docx", dir);
    ASSERT_FALSE(docx.empty());
    const auto txt = convert(docx, "txt:Text (encoded):UTF8", "txt", dir);
    ASSERT_FALSE(txt.empty());

    const ExtractedDocument doc = extract(docx);
    std::string exported = slurp(txt);
    // A starts-with test: rfind from position 0 can match nowhere else. The mark belongs to the
    // export's encoding, not to its text.
    if (exported.rfind("\xEF\xBB\xBF", 0) == 0) {
        exported.erase(0, 3);
    }
    // The reader has already turned the no-break space in "10 EUR" into a plain one, so the export
    // gets the same treatment before it is split.
    EXPECT_EQ(words_of(doc.paragraphs), text::split_words(text::to_utf8([&] {
                  auto u = text::to_u32(exported);
                  for (auto& c : u) {
                      if (c == U'\u00A0')
                          c = U' ';
                  }
                  return u;
              }())));
    EXPECT_FALSE(doc.has_revisions);

    // Two headings, four body paragraphs, two table rows and the last line make nine; the fixed
    // indexes below rely on this.
    ASSERT_GE(doc.paragraphs.size(), 9u);
    EXPECT_EQ(doc.paragraphs[0], "Vertrag über Leistungen");
    EXPECT_EQ(doc.formats[0].heading, 1);
    EXPECT_FALSE(doc.formats[1].bold);  // first visible run "Der " is plain
    EXPECT_TRUE(doc.formats[2].bold);
    EXPECT_EQ(doc.formats[3].heading, 2);
    // The HTML line break is read as a blank, not as a new paragraph.
    EXPECT_EQ(doc.paragraphs[4],
              "Die Vergütung beträgt 10 EUR je Stunde. Zahlbar binnen 14 Tagen.");
    // 2.54 cm is one inch, which is 1440 twips; the tolerance of 2 allows for rounding during
    // conversion.
    EXPECT_NEAR(doc.formats[4].indent_twips, 1440, 2);
    EXPECT_EQ(doc.formats[5].align, "center");
    // A table row becomes one paragraph with tabs between its cells, so the empty middle cell
    // leaves two tabs in a row.
    EXPECT_EQ(doc.paragraphs[6], "A\t\tB");
    EXPECT_EQ(doc.paragraphs[7], "Zeile zwei\tx\ty");
    EXPECT_EQ(doc.paragraphs.back(), "Ende.");
    for (std::size_t i = 0; i < 6; ++i) {  // body paragraphs get a size, table rows none
        EXPECT_GT(doc.formats[i].size_halfpt, 0) << i;
    }
    EXPECT_EQ(doc.formats[6], formats::ParaFormat{});
}

// In the source, ct1 is an insertion that spans the text between its start and end marks, while
// ct2 is a deletion that keeps its text in the change list and marks just a point in the
// paragraph.
TEST(DocxLibreOffice, TrackedChangesWrittenByLibreOffice) {
    SKIP_WITHOUT_SOFFICE();
    TempFolder dir;
    const auto fodt = dir / "aenderungen.fodt";
    std::ofstream(fodt)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" office:version=\"1.2\" "
           "office:mimetype=\"application/vnd.oasis.opendocument.text\"><office:body><office:text>"
           "<text:tracked-changes>"
           "<text:changed-region text:id=\"ct1\"><text:insertion><office:change-info>"
           "<dc:creator>A</dc:creator><dc:date>2024-01-01T00:00:00</dc:date></office:change-info>"
           "</text:insertion></text:changed-region>"
           "<text:changed-region text:id=\"ct2\"><text:deletion><office:change-info>"
           "<dc:creator>A</dc:creator><dc:date>2024-01-01T00:00:00</dc:date></office:change-info>"
           "<text:p>alte </text:p></text:deletion></text:changed-region>"
           "</text:tracked-changes>"
           "<text:p>Der <text:change-start text:change-id=\"ct1\"/>neue "
           "<text:change-end text:change-id=\"ct1\"/><text:change text:change-id=\"ct2\"/>"
           "Vertrag</text:p><text:p>Zweiter Absatz.</text:p>"
           "</office:text></office:body></office:document>";
    const auto docx = convert(fodt, "docx:MS Word 2007 XML", "docx", dir);
    ASSERT_FALSE(docx.empty());
    EXPECT_TRUE(has_tracked_changes(docx));
    const auto final_doc = extract(docx, "final");
    const auto original_doc = extract(docx, "original");
    EXPECT_TRUE(final_doc.has_revisions);
    // The final reading keeps the inserted "neue " and drops "alte "; the original reading does
    // the reverse. The second paragraph has no change and must be equal in both.
    EXPECT_EQ(final_doc.paragraphs,
              (std::vector<std::string>{"Der neue Vertrag", "Zweiter Absatz."}));
    EXPECT_EQ(original_doc.paragraphs,
              (std::vector<std::string>{"Der alte Vertrag", "Zweiter Absatz."}));

    // A legacy DOC is tested through its DOCX conversion.
    const auto doc = convert(fodt, "doc:MS Word 97", "doc", dir);
    // For this format just the detection of changes is checked here, not the text.
    ASSERT_FALSE(doc.empty());
    EXPECT_TRUE(has_tracked_changes(doc));
}

}  // namespace
}  // namespace lumenta::extract
