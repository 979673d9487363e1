// The command line's native road, run as the program itself.

#include <gtest/gtest.h>

#include <fstream>

#include "../support/require_tool.h"
#include "lumenta/package/zip_writer.h"
#include "lumenta/platform/process.h"
#include "lumenta/platform/temp_dir.h"
#include "support_native.h"

namespace {

namespace fs = std::filesystem;
using namespace native_test;

// Runs the built program as a child process on small German DOCX pairs and judges it from outside:
// exit result, standard output, files left in the folder, the JSON report and the PDF's text and
// pixels. Each test makes its own temporary folder, writes alt.docx and neu.docx there, and runs
// the program once. The input names return in the expected result name "orvel-Compare alt vs neu",
// so a renamed input changes the checks too. Two tests spoil neu.docx between writing and running
// to force a fallback. The expected messages are literal program output, so rewording one there
// breaks the search here.
lumenta::platform::RunResult paraloom(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {std::string(PARALOOM_BIN_DIR) + "/paraloom"};
    argv.insert(argv.end(), args.begin(), args.end());
    lumenta::platform::RunOptions options;
    options.timeout = std::chrono::seconds(300);
    return lumenta::platform::run_process(argv, options);
}

// paraloom alt.docx neu.docx --pdf --json r.json in `dir`.
lumenta::platform::RunResult pdf_and_json(const fs::path& dir) {
    // No output path is passed for the PDF; the tests expect it beside the two inputs. The report
    // goes to the same folder, so it also shows up in files_in().
    return paraloom({(dir / "alt.docx").string(), (dir / "neu.docx").string(), "--pdf", "--json",
                     (dir / "r.json").string()});
}

std::vector<std::string> files_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
        names.push_back(e.path().filename().string());
    }
    // The order of directory_iterator is unspecified, so the names are sorted before a test
    // compares them with a literal list. That comparison is exact: a file left over in the folder
    // fails it as much as a missing one.
    std::sort(names.begin(), names.end());
    return names;
}

std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Goes last in every body, where WordprocessingML expects the section properties. Sizes are in
// twentieths of a point: 11906 / 20 is about 595 pt and 16838 / 20 about 842 pt, a portrait A4
// page.
const std::string SECT = "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr>";

// The two versions differ in a single word, 900 against 950, and share the second paragraph. The
// PDF test searches for exactly these two numbers.
void write_pair(const fs::path& dir) {
    write_docx(dir / "alt.docx", para({"Die Miete betraegt 900 Euro."}) +
                                     para({"Kuendigung mit drei Monaten Frist."}) + SECT);
    write_docx(dir / "neu.docx", para({"Die Miete betraegt 950 Euro."}) +
                                     para({"Kuendigung mit drei Monaten Frist."}) + SECT);
}

TEST(NativeCli, WordResultThroughTheNativeModeOnly) {
    const auto dir = lumenta::platform::TempDir::create("native_cli_");
    write_pair(dir.path());
    const auto run =
        paraloom({(dir.path() / "alt.docx").string(), (dir.path() / "neu.docx").string()});
    ASSERT_TRUE(run.ok()) << run.err;
    EXPECT_NE(
        run.out.find(
            "orvel-Compare alt vs neu.docx (nativer Word-Modus, Originalformatierung erhalten)"),
        std::string::npos)
        << run.out;
    // Compares the whole folder, so the run must leave nothing besides the inputs and the one Word
    // file.
    EXPECT_EQ(files_in(dir.path()),
              (std::vector<std::string>{"alt.docx", "neu.docx", "orvel-Compare alt vs neu.docx"}));
}

TEST(NativeCli, AFailedNativeAttemptFallsBackWithItsNote) {
    const auto dir = lumenta::platform::TempDir::create("native_cli_");
    write_pair(dir.path());
    // A package the reader can read but that cannot be unpacked safely.
    const auto doc = entry(dir.path() / "neu.docx", "word/document.xml").value();
    // Overwrites neu.docx, so its document.xml has to be read beforehand. The text stays the same
    // and the comparison still has its one changed word; only the entry whose name points out of
    // the target folder is new.
    lumenta::package::write_zip(dir.path() / "neu.docx",
                                {{"word/document.xml", doc}, {"../outside.txt", "x"}});
    const auto run =
        paraloom({(dir.path() / "alt.docx").string(), (dir.path() / "neu.docx").string()});
    ASSERT_TRUE(run.ok()) << run.err;
    const auto note = run.out.find("Hinweis: nativer Word-Modus nicht moeglich (");
    const auto created = run.out.find("Erstellt: ");
    EXPECT_NE(note, std::string::npos) << run.out;
    EXPECT_LT(note, created) << run.out;
    // The suffix of a native success must not appear when the fallback wrote the result.
    EXPECT_EQ(run.out.find("nativer Word-Modus, Originalformatierung"), std::string::npos);
}

// A PDF the native print cannot make (here: a package that cannot be unpacked safely, as when
// no word processor is there) is laid out by the standard writer, after the note.
TEST(NativeCli, AFailedNativePrintFallsBackToTheStandardPdf) {
    const auto dir = lumenta::platform::TempDir::create("native_cli_");
    write_pair(dir.path());
    const auto doc = entry(dir.path() / "neu.docx", "word/document.xml").value();
    lumenta::package::write_zip(dir.path() / "neu.docx",
                                {{"word/document.xml", doc}, {"../outside.txt", "x"}});
    const auto run = pdf_and_json(dir.path());
    ASSERT_TRUE(run.ok()) << run.err;
    const auto note = run.out.find("Hinweis: Redline-Druck nicht moeglich (");
    // The line break directly after the path matters: a native print adds "(originalgetreue
    // Redline-PDF)" there, so this matches only the plain line.
    const auto created =
        run.out.find("Erstellt: " + (dir.path() / "orvel-Compare alt vs neu.pdf").string() + "\n");
    EXPECT_NE(note, std::string::npos) << run.out;
    EXPECT_NE(created, std::string::npos) << run.out;
    EXPECT_LT(note, created) << run.out;
    EXPECT_NE(file_text(dir.path() / "r.json").find("\"pdf_text\":true"), std::string::npos);
}

// Counts the pixels of a colour in a PPM image (P6, 8 bits), within a tolerance.
int pixels_near(const fs::path& ppm, int r, int g, int b) {
    // If the file cannot be opened, width and height stay 0 and the count is 0, which fails the
    // callers' "greater than 0" checks.
    std::ifstream in(ppm, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    // Skips the single white space byte between the header and the pixel data. Without it every
    // triple would be read shifted by one byte.
    in.get();
    int n = 0;
    for (long k = 0; k < static_cast<long>(w) * h; ++k) {
        // Separate declarators are evaluated from left to right, so the bytes arrive as red,
        // green, blue. As arguments of one call their order would be open.
        const int pr = in.get(), pg = in.get(), pb = in.get();
        // Each channel may be off by up to 39. For 0xC0, 0, 0 that admits red 153 to 231 with
        // green and blue up to 39, so black text and white paper do not count.
        n += std::abs(pr - r) < 40 && std::abs(pg - g) < 40 && std::abs(pb - b) < 40;
    }
    return n;
}

TEST(NativeCli, PdfIsPrintedFromTheMarkedUpDocument) {
    PARALOOM_REQUIRE_TOOL("soffice");
    PARALOOM_REQUIRE_TOOL("pdftotext");
    PARALOOM_REQUIRE_TOOL("pdftoppm");
    const auto dir = lumenta::platform::TempDir::create("native_cli_");
    write_pair(dir.path());
    const auto run = pdf_and_json(dir.path());
    ASSERT_TRUE(run.ok()) << run.err;
    EXPECT_NE(run.out.find("orvel-Compare alt vs neu.pdf (originalgetreue Redline-PDF)"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("Pruefung"), std::string::npos) << run.out;
    EXPECT_NE(file_text(dir.path() / "r.json").find("\"verified\":{\"pdf_text\":true"),
              std::string::npos);
    const auto pdf = dir.path() / "orvel-Compare alt vs neu.pdf";
    EXPECT_FALSE(fs::exists(dir.path() / "orvel-Compare alt vs neu.docx"));

    lumenta::platform::RunOptions options;
    const auto text = lumenta::platform::run_process({"pdftotext", pdf.string(), "-"}, options);
    ASSERT_TRUE(text.ok());
    EXPECT_NE(text.out.find("Geprüft: Die Textebene dieses PDF"), std::string::npos) << text.out;
    const auto old_word = text.out.find("900");
    const auto new_word = text.out.find("950");
    EXPECT_NE(old_word, std::string::npos);
    EXPECT_NE(new_word, std::string::npos);
    // The appendix comes after the body, on a page of its own.
    EXPECT_GT(text.out.find("\f"), new_word);

    const auto first_page = dir.path() / "page";
    ASSERT_TRUE(lumenta::platform::run_process({"pdftoppm", "-r", "60", "-f", "1", "-l", "1",
                                                pdf.string(), first_page.string()},
                                               options)
                    .ok());
    fs::path ppm;
    // pdftoppm adds a page number to the prefix, padded according to the page count, so the file
    // is found by its extension. Only page one is rendered, which leaves one match.
    for (const auto& e : fs::directory_iterator(dir.path())) {
        if (e.path().extension() == ".ppm") {
            ppm = e.path();
        }
    }
    EXPECT_GT(pixels_near(ppm, 0xC0, 0x00, 0x00), 0) << "no red deletion";
    EXPECT_GT(pixels_near(ppm, 0x00, 0x50, 0xB3), 0) << "no blue insertion";
}

// Paragraphs of boilerplate from a small vocabulary, as generated contracts have them.
std::string boilerplate(std::uint32_t seed, std::size_t words) {
    static const char* const vocabulary[] = {"Frist",   "Partei", "Vertrag", "Miete",
                                             "Haftung", "binnen", "Tagen",   "und",
                                             "oder",    "die",    "der",     "gemaess"};
    std::string text;
    for (std::size_t i = 0; i < words; ++i) {
        // A linear congruential step whose unsigned overflow wraps by definition, so a seed gives
        // the same text on every run. The low bits of such a generator repeat quickly, hence the
        // shift by 8. Seed 1 becomes 1103527590, shifted 4310654, modulo 12 gives 2: the text
        // starts with "Vertrag".
        seed = seed * 1103515245u + 12345u;
        text += (i == 0 ? "" : " ") + std::string(vocabulary[((seed & 0x7FFFFFFFu) >> 8) % 12]);
    }
    return text + ".";
}

// A contract edited all through: every fourth paragraph replaced by another, so that the
// document shows each old paragraph before its replacement, where the comparison lists it
// after. The print's check follows the document and passes, so the PDF is printed once.
TEST(NativeCli, AContractEditedAllThroughPassesThePrintsCheck) {
    PARALOOM_REQUIRE_TOOL("soffice");
    const auto dir = lumenta::platform::TempDir::create("native_cli_");
    std::string old_body, new_body;
    for (std::uint32_t k = 0; k < 80; ++k) {
        const std::string text = boilerplate(k + 1, 25);
        old_body += para({text});
        // Replaces k = 3, 7, ... 79, 20 of the 80 paragraphs. Their seeds, 1003 to 1079, never
        // meet the old text's 1 to 80.
        new_body += para({k % 4 == 3 ? boilerplate(k + 1000, 25) : text});
    }
    write_docx(dir.path() / "alt.docx", old_body + SECT);
    write_docx(dir.path() / "neu.docx", new_body + SECT);
    const auto run = pdf_and_json(dir.path());
    ASSERT_TRUE(run.ok()) << run.err;
    EXPECT_EQ(run.out.find("Pruefung"), std::string::npos) << run.out;
    EXPECT_NE(file_text(dir.path() / "r.json").find("\"verified\":{\"pdf_text\":true"),
              std::string::npos);
}

// Hidden text is compared but not printed: the print's check fails, and the PDF printed again
// says so in its appendix.
TEST(NativeCli, APrintThatLacksWordsSaysSo) {
    PARALOOM_REQUIRE_TOOL("soffice");
    PARALOOM_REQUIRE_TOOL("pdftotext");
    const auto dir = lumenta::platform::TempDir::create("native_cli_");
    write_docx(dir.path() / "alt.docx", para({"Die Miete betraegt 900 Euro."}) + SECT);
    // The preserved space at the end of the first run keeps "Euro" and the hidden "verborgen" two
    // words.
    write_docx(dir.path() / "neu.docx",
               "<w:p><w:r><w:t xml:space=\"preserve\">Die Miete betraegt 950 Euro </w:t></w:r>"
               "<w:r><w:rPr><w:vanish/></w:rPr><w:t>verborgen</w:t></w:r></w:p>" +
                   SECT);
    const auto run = pdf_and_json(dir.path());
    // A failed check does not fail the run; it is reported in the output, in the JSON and in the
    // PDF.
    ASSERT_TRUE(run.ok()) << run.err;
    EXPECT_NE(run.out.find("Hinweis: Pruefung von orvel-Compare alt vs neu.pdf fehlgeschlagen"),
              std::string::npos)
        << run.out;
    EXPECT_NE(file_text(dir.path() / "r.json").find("\"pdf_text\":false"), std::string::npos);
    lumenta::platform::RunOptions options;
    const auto text = lumenta::platform::run_process(
        {"pdftotext", (dir.path() / "orvel-Compare alt vs neu.pdf").string(), "-"}, options);
    ASSERT_TRUE(text.ok());
    EXPECT_NE(text.out.find("Prüfung fehlgeschlagen"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("verborgen"), std::string::npos) << "named as the missing word";
    EXPECT_EQ(files_in(dir.path()),
              (std::vector<std::string>{"alt.docx", "neu.docx", "orvel-Compare alt vs neu.pdf",
                                        "r.json"}));
}

}  // namespace
