/*
 * Reads RTF files through detail::extract_rtf and the general extract and checks the resulting
 * ExtractedDocument. Fixtures are compared with plain text files of the same content, generated
 * files cover garbage, empty and missing input, and a corpus of real documents is searched for
 * known words. expect_record_invariants is shared by the fixture, garbage and whole-corpus tests,
 * so even input without a known reading is held to the same rules. The corpus tests skip
 * themselves when its folder is absent.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "lumenta/extract/extract.h"
#include "lumenta/extract/readers.h"
#include "lumenta/text/unicode.h"
#include "support_files.h"

namespace lumenta::extract {
namespace {

namespace fs = std::filesystem;

// Both roots are macros that must be defined when this file is compiled. The fixtures lie in the
// source tree, the corpus in a shared folder that may be absent.
const fs::path FIXTURES = fs::path(PARALOOM_SOURCE_DIR) / "tests/fixtures/rtf";
const fs::path CORPUS = fs::path(PARALOOM_SHARED_DIR) / "corpus";

// Every paragraph, the last one included, is followed by a newline. A search for "\nRow 1, Cell 1
// Row 1, Cell 2\n" therefore matches only a whole paragraph, and one that is not the first.
std::string joined(const std::vector<std::string>& paragraphs) {
    std::string all;
    for (const auto& p : paragraphs) {
        all += p;
        all += '\n';
    }
    return all;
}

// The invariants every reader keeps for its record.
void expect_record_invariants(const ExtractedDocument& doc, const std::string& name) {
    // formats runs parallel to paragraphs by index, so the sizes must agree. ASSERT_EQ leaves only
    // this function when it fails; the calling test goes on.
    ASSERT_EQ(doc.paragraphs.size(), doc.formats.size()) << name;
    // Empty paragraphs may stand in the middle as spacing, but not at either end. A document
    // without any paragraphs is valid.
    if (!doc.paragraphs.empty()) {
        EXPECT_FALSE(doc.paragraphs.front().empty()) << name;
        EXPECT_FALSE(doc.paragraphs.back().empty()) << name;
    }
    for (const auto& p : doc.paragraphs) {
        // Decoding to code points lets the checks below look at whole characters; the first or
        // last byte of a UTF-8 string may be just a part of one.
        const std::u32string text = text::to_u32(p);
        for (const char32_t bad : {U'\u00A0', U'\u2028', U'\u2029', U'\uFEFF'}) {
            EXPECT_EQ(text.find(bad), std::u32string::npos) << name << ": " << p;
        }
        if (!text.empty()) {
            EXPECT_FALSE(text::is_space(text.front()) || text::is_space(text.back()))
                << name << ": [" << p << "]";
        }
    }
}

TEST(RtfReader, LibreOfficeDocumentsReadAsTheirPlainText) {
    const fs::path examples = fs::path(PARALOOM_SOURCE_DIR) / "examples";
    const std::pair<fs::path, fs::path> pairs[] = {
        {FIXTURES / "vertrag_tabelle_bild.rtf", FIXTURES / "vertrag_tabelle_bild.txt"},
        {FIXTURES / "kopf_fussnote_kommentar.rtf", FIXTURES / "kopf_fussnote_kommentar.txt"},
        {examples / "alt.rtf", examples / "alt.txt"},
        {examples / "neu.rtf", examples / "neu.txt"},
    };
    for (const auto& [rtf_path, txt_path] : pairs) {
        const std::string name = rtf_path.filename().string();
        const auto rtf = detail::extract_rtf(rtf_path);
        const auto txt = detail::extract_txt(txt_path);
        // Without this check two empty readings would compare equal and the pair would pass
        // without testing anything.
        ASSERT_FALSE(txt.paragraphs.empty()) << name;
        EXPECT_EQ(rtf.paragraphs, txt.paragraphs) << name;
        // Expects a default-constructed ParaFormat for each paragraph, so the RTF reader may not
        // report formatting of its own here.
        EXPECT_EQ(rtf.formats, std::vector<ParaFormat>(rtf.paragraphs.size())) << name;
        expect_record_invariants(rtf, name);
    }
}

TEST(RtfReader, RecordThroughExtract) {
    const fs::path path = FIXTURES / "vertrag_tabelle_bild.rtf";
    // The fixture holds no revisions, so both modes must give the same kind of record with the
    // same number of paragraphs.
    for (const char* mode : {"final", "original"}) {
        const auto doc = extract(path, mode);
        EXPECT_EQ(doc.source_path, path.string());
        EXPECT_EQ(doc.source_format, "RTF");
        EXPECT_TRUE(doc.warnings.empty());
        EXPECT_FALSE(doc.has_revisions);
        EXPECT_FALSE(doc.has_non_text_regions);
        EXPECT_EQ(doc.paragraphs.size(), 12u);
    }
}

class RtfFileTest : public extract_testing::FileTest {};

TEST_F(RtfFileTest, BinaryGarbageWithRtfNameGivesSomeReading) {
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        // The size ranges from 0 to 99999 bytes, so an empty file is possible. Odd rounds keep the
        // bytes as they are, and even rounds get an RTF header in front so that the garbage is
        // parsed as document content.
        std::string bytes(static_cast<std::size_t>(rng() % 100000), '\0');
        for (auto& b : bytes) {
            b = static_cast<char>(rng() % 256);
        }
        if (round % 2 == 0) {
            bytes.insert(0, "{\\rtf1\\ansi ");
        }
        const auto doc = extract(write("kaputt.rtf", bytes));
        expect_record_invariants(doc, "garbage round " + std::to_string(round));
    }
    // A ZIP package (a DOCX renamed to .rtf) starts with PK and holds binary data.
    const auto zip = extract(write(
        "vertrag.rtf", std::string("PK\x03\x04\x14\x00\x06\x00", 8) + std::string(5000, '\xFF')));
    // The explicit length of 8 above is needed because the signature contains NUL bytes; built
    // from the bare literal, the string would end after its first five bytes.
    expect_record_invariants(zip, "zip");
}

TEST_F(RtfFileTest, EmptyAndTextlessDocuments) {
    EXPECT_TRUE(extract(write("leer.rtf", "")).paragraphs.empty());
    // The \par words yield only line ends and the picture yields nothing, so the record must be
    // empty rather than hold blank paragraphs.
    const auto doc = extract(write("nurbild.rtf",
                                   "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\par\\par"
                                   "{\\pict\\pngblip 89504e47}\\par}"));
    EXPECT_TRUE(doc.paragraphs.empty());
    EXPECT_TRUE(doc.formats.empty());
}

TEST_F(RtfFileTest, MissingFileNamesPath) {
    const fs::path path = dir_ / "fehlt.rtf";
    try {
        detail::extract_rtf(path);
        // Reached only when nothing was thrown; FAIL also returns from the test. An exception of a
        // type other than ExtractError is not caught here and fails the test as well.
        FAIL() << "no error";
    } catch (const ExtractError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Datei kann nicht gelesen werden: " + path.string() + " (Datei nicht gefunden)");
    }
}

// Real RTF files written by word processors and other programs.
TEST(RtfReader, CorpusDocumentsReadWithKnownText) {
    if (!fs::is_directory(CORPUS)) {
        GTEST_SKIP() << "corpus not present at " << CORPUS;
    }
    // Paths are relative to the corpus folder. The words are a short extract in UTF-8, searched in
    // the joined text, so the rest of the document may change without breaking the row.
    const struct {
        const char* file;
        const char* words;
    } known[] = {
        {"documents/apache-tika__tika-parser-microsoft-module__testRTFWindowsCodepage1250.rtf",
         "za\u017C\u00F3\u0142\u0107 g\u0119\u015Bl\u0105 ja\u017A\u0144"},
        {"documents/apache-tika__tika-parser-microsoft-module__testRTFWordPadCzechCharacters.rtf",
         "\u010Cl\u00E1nek t\u00FDdne"},
        {"documents/apache-tika__tika-parser-microsoft-module__testRTFHexEscapeInsideWord.rtf",
         "ESP\u00CDRITO SANTO"},
        {"documents/apache-tika__tika-parser-microsoft-module__testRTFWithCurlyBraces.rtf",
         "{ some text inside curly brackets }"},
        {"documents/apache-tika__tika-parser-microsoft-module__testRTF_nestedHyperlinkPageRef.rtf",
         "Before 42 after."},
        {"documents/striprtf__rtf__BVWGT_20241227_W258_2227269_1_00_01.rtf",
         "IM NAMEN DER REPUBLIK!"},
        {"documents/striprtf__rtf__issue_38.rtf", "cell 1 cell 2 cell 3"},
        {"documents/unstructured__fake-doc.rtf", "\nRow 1, Cell 1 Row 1, Cell 2\n"},
        {"documents/textract__rtf__raw_text.rtf", "I love word documents."},
        {"robustness/striprtf__rtf__issue_29_bad.rtf",
         "\u0422\u0430\u0431\u043B\u0438\u0446\u044F \u0440\u043E\u0437\u043F\u043E\u0434\u0456"},
        {"robustness/apache-tika__tika-parser-microsoft-module__testRTFInvalidUnicode.rtf",
         "Unpaired hi here Unpaired lo here"},
    };
    for (const auto& k : known) {
        const fs::path path = CORPUS / k.file;
        // Once the corpus is there, a missing file is a failure and not a reason to skip. The loop
        // continues so that one run lists every missing file.
        if (!fs::exists(path)) {
            ADD_FAILURE() << "missing corpus file " << path;
            continue;
        }
        const std::string all = joined(extract(path).paragraphs);
        EXPECT_NE(all.find(k.words), std::string::npos) << k.file << "\n" << all.substr(0, 2000);
    }
}

TEST(RtfReader, EveryCorpusRtfReads) {
    if (!fs::is_directory(CORPUS)) {
        GTEST_SKIP() << "corpus not present at " << CORPUS;
    }
    // Counts the files read, so that the test cannot pass just because the folders hold no RTF
    // file. The folders are not searched recursively.
    int files = 0;
    for (const char* folder : {"documents", "robustness"}) {
        for (const auto& entry : fs::directory_iterator(CORPUS / folder)) {
            if (file_extension(entry.path()) != ".rtf") {
                continue;
            }
            ++files;
            const auto doc = extract(entry.path());
            expect_record_invariants(doc, entry.path().filename().string());
            // Picture and object data never leak into the text as long hex strings.
            for (const auto& p : doc.paragraphs) {
                EXPECT_EQ(p.find("0000000000000000"), std::string::npos)
                    << entry.path().filename() << ": " << p.substr(0, 200);
            }
        }
    }
    EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace lumenta::extract
