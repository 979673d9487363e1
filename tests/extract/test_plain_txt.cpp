/*
 * Covers the plain text reader from raw bytes to the finished record. Tables of byte strings are
 * written to a file and read back, first for line splitting and cleaning, then for the choice of
 * encoding. Further tests compare a UTF-32 file with its UTF-8 counterpart, run the reader through
 * extract() and check the errors for paths that cannot be read.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "lumenta/extract/extract.h"
#include "lumenta/extract/readers.h"
#include "support_files.h"

namespace lumenta::extract {
namespace {

namespace fs = std::filesystem;
using Paragraphs = std::vector<std::string>;

// Adds nothing to the base; it gives these tests a suite name of their own while they use its
// write() and dir_.
class TxtReaderTest : public extract_testing::FileTest {};

// The bytes are a std::string and not a C string, because UTF-16 and UTF-32 input contains zero
// bytes. Such cases pass an explicit length, as a bare literal would end at its first zero.
struct TxtCase {
    const char* name;
    std::string bytes;
    Paragraphs expected;
};

TEST_F(TxtReaderTest, ParagraphsFromLines) {
    // CR LF is one line end, a lone CR or LF is one each: "a\r\n\r\nb\rc" splits into a, an empty
    // line, b and c. Lines are cleaned before empty ones are dropped at both ends, so a file of
    // blanks gives no paragraphs. U+2029 inside a line becomes a space and does not split it. The
    // literal before "B" is closed early because B is a hex digit and would be taken into the
    // escape.
    const TxtCase cases[] = {
        {"mixed line ends", "a\r\n\r\nb\rc", {"a", "", "b", "c"}},
        {"only blank lines and spaces", "\n   \n\t\r\n  \r\n", {}},
        {"empty file", "", {}},
        {"blanks collapse, indentation goes", "  Preis:\t\t 10  EUR  \n", {"Preis: 10 EUR"}},
        {"leading and trailing empty lines",
         "\n\n  Erste\n\n\nLetzte\n\n",
         {"Erste", "", "", "Letzte"}},
        {"no-break space and paragraph separator",
         "zwei\xC2\xA0W\xC3\xB6rter\nA\xE2\x80\xA9"
         "B",
         {"zwei W\xC3\xB6rter", "A B"}},
        {"two CRs are two line ends", "a\r\rb", {"a", "", "b"}},
        {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
    };
    for (const auto& c : cases) {
        const auto doc = detail::extract_txt(write("case.txt", c.bytes));
        EXPECT_EQ(doc.paragraphs, c.expected) << c.name;
        // Plain text carries no formatting, so each paragraph is paired with a default format.
        EXPECT_EQ(doc.formats, std::vector<ParaFormat>(c.expected.size())) << c.name;
    }
}

TEST_F(TxtReaderTest, Encodings) {
    // A byte-order mark decides first, then valid UTF-8, then Windows-1252. The UTF-32 LE mark FF
    // FE 00 00 begins with the UTF-16 LE mark FF FE, so the longer one has to be tested first. In
    // the UTF-16 LE case the units D83D and DE00 form a surrogate pair and give one character,
    // U+1F600. In the last case C3 A4 alone would be valid UTF-8, but the stray E4 turns the whole
    // file, so C3 and A4 become two characters.
    const TxtCase cases[] = {
        {"UTF-8 with byte-order mark",
         "\xEF\xBB\xBF"
         "Vertrag\n\xC3\xA4",
         {"Vertrag", "\xC3\xA4"}},
        {"UTF-8 without byte-order mark",
         "Stra\xC3\x9F"
         "e \xE2\x82\xAC",
         {"Stra\xC3\x9F"
          "e \xE2\x82\xAC"}},
        {"Windows-1252",
         "M\xE4rz \x80 \x84zitiert\x93 \x96 Ende",
         {"M\xC3\xA4rz \xE2\x82\xAC \xE2\x80\x9Ezitiert\xE2\x80\x9C \xE2\x80\x93 Ende"}},
        // 0x81, 0x8D, 0x8F, 0x90 and 0x9D are undefined in Windows-1252: the whole file is
        // then ISO-8859-1, so 0x80 is the C1 control U+0080 and not the euro sign.
        {"ISO-8859-1 for 0x81", "\xE4 \x81\x80", {"\xC3\xA4 \xC2\x81\xC2\x80"}},
        {"ISO-8859-1 for 0x8D", "\xE4\x8D", {"\xC3\xA4\xC2\x8D"}},
        {"ISO-8859-1 for 0x8F", "\xE4\x8F", {"\xC3\xA4\xC2\x8F"}},
        {"ISO-8859-1 for 0x90", "\xE4\x90", {"\xC3\xA4\xC2\x90"}},
        {"ISO-8859-1 for 0x9D", "\xE4\x9D", {"\xC3\xA4\xC2\x9D"}},
        // Byte-order marks of UTF-16 and UTF-32 select those encodings.
        {"UTF-16 LE",
         std::string("\xFF\xFE"
                     "a\0\xE4\0\n\0=\xD8\0\xDE",
                     12),
         {"a\xC3\xA4", "\xF0\x9F\x98\x80"}},
        {"UTF-16 BE", std::string("\xFE\xFF\0a\0\r\0\n\x20\xAC", 10), {"a", "\xE2\x82\xAC"}},
        {"UTF-32 LE", std::string("\xFF\xFE\0\0T\0\0\0\xE4\0\0\0", 12), {"T\xC3\xA4"}},
        {"UTF-32 BE", std::string("\0\0\xFE\xFF\0\0\0T", 8), {"T"}},
        {"one invalid byte makes the whole file Windows-1252",
         "\xC3\xA4 \xE4",
         {"\xC3\x83\xC2\xA4 \xC3\xA4"}},
    };
    for (const auto& c : cases) {
        const auto doc = detail::extract_txt(write("case.txt", c.bytes));
        EXPECT_EQ(doc.paragraphs, c.expected) << c.name;
    }
}

TEST(TxtCorpus, Utf32FileReadsLikeItsUtf8Original) {
    const fs::path pair =
        fs::path(PARALOOM_SHARED_DIR) / "corpus/pairs/variant/variant-055-fake-text-utf-32";
    // The corpus is optional for a test run, so a missing folder skips the test and does not fail
    // it.
    if (!fs::is_directory(pair)) {
        GTEST_SKIP() << "corpus pair not present at " << pair;
    }
    const auto original = detail::extract_txt(pair / "original.txt");
    const auto modified = detail::extract_txt(pair / "modified.txt");
    // Two empty readings would compare equal, so the comparison below means something only with
    // text present.
    ASSERT_FALSE(original.paragraphs.empty());
    EXPECT_EQ(modified.paragraphs, original.paragraphs);
}

TEST_F(TxtReaderTest, RecordThroughExtract) {
    const fs::path path = write("Notiz.TXT", "Eins\r\nZwei\r\n");
    // Plain text holds no tracked changes, so both modes have to give the same record.
    for (const char* mode : {"final", "original"}) {
        const auto doc = extract(path, mode);
        EXPECT_EQ(doc.paragraphs, (Paragraphs{"Eins", "Zwei"}));
        EXPECT_EQ(doc.formats.size(), 2u);
        EXPECT_EQ(doc.source_path, path.string());
        EXPECT_EQ(doc.source_format, "TXT");
        EXPECT_TRUE(doc.warnings.empty());
        EXPECT_FALSE(doc.has_revisions);
        EXPECT_FALSE(doc.has_non_text_regions);
        EXPECT_EQ(doc.word_count(), 2u);
    }
}

TEST_F(TxtReaderTest, UnreadableFileNamesPathAndCause) {
    // The device /dev/zero never reaches an end of file, so it has to be refused by its file type
    // before any reading; a reader that read to the end would not return. The table sits inside
    // the test because it needs the fixture's dir_.
    const struct {
        fs::path path;
        const char* cause;
    } cases[] = {
        {dir_ / "fehlt.txt", "(Datei nicht gefunden)"},
        {dir_, "(Pfad ist ein Ordner)"},
        {"/dev/zero", "(keine normale Datei)"},
    };
    for (const auto& c : cases) {
        try {
            detail::extract_txt(c.path);
            ADD_FAILURE() << "no error for " << c.path;
        } catch (const ExtractError& e) {
            const std::string message = e.what();
            // The message has to begin with the fixed words and the path; the cause may follow
            // anywhere after that.
            EXPECT_EQ(message.rfind("Datei kann nicht gelesen werden: " + c.path.string(), 0), 0u)
                << message;
            EXPECT_NE(message.find(c.cause), std::string::npos) << message;
        }
    }
}

TEST_F(TxtReaderTest, UnreadablePermissions) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "running as root: file permissions do not stop reading";
    }
    const fs::path path = write("gesperrt.txt", "geheim");
    // Takes away all rights on the file itself. Deleting it depends on the rights of its folder,
    // so it can still be removed afterwards.
    fs::permissions(path, fs::perms::none);
    EXPECT_THROW(detail::extract_txt(path), ExtractError);
}

}  // namespace
}  // namespace lumenta::extract
