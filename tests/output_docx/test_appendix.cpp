// The appendix: its sections in every language, what it leaves out, the schedule, and adding
// the logo to an unpacked package.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>

#include "lumenta/branding/branding.h"
#include "lumenta/i18n/i18n.h"
#include "lumenta/output_docx/appendix.h"
#include "lumenta/output_docx/appendix_detail.h"
#include "lumenta/output_docx/detail.h"
#include "lumenta/output_docx/kind_text.h"
#include "lumenta/package/package_error.h"
#include "support_docx.h"
#include "support_results.h"

namespace {

namespace fs = std::filesystem;
namespace ox = lumenta::output_docx;
using lumenta::i18n::tr;

// The visible paragraph texts of an appendix, read back through a real XML parser.
std::vector<std::string> texts(const std::string& appendix) {
    // The fragment is wrapped with an empty first argument so that the parser gets one complete
    // document. Since the parser decodes entities, the tests compare plain text: a name stored as
    // "A &amp; B" reads here as "A & B".
    return docx_test::paragraph_texts(ox::detail::document_xml("", appendix));
}

// Gives the index of the first paragraph whose whole text equals the given one, or -1 if there is
// none. A partial match does not count, so labels must be passed with their values. The signed
// type lets the tests check presence with ">= 0" and order with a plain comparison.
std::ptrdiff_t position(const std::vector<std::string>& texts, const std::string& text) {
    const auto it = std::find(texts.begin(), texts.end(), text);
    return it == texts.end() ? -1 : it - texts.begin();
}

// The default options are a set value, so the options section is written unless a test passes
// std::nullopt. The two paths carry a folder, so an expected "old.docx" also proves that the
// folder was dropped.
std::string appendix(const lumenta::engine::CompareResult& result, std::string_view lang = "en",
                     bool detail = true,
                     const std::optional<lumenta::engine::CompareOptions>& options =
                         lumenta::engine::CompareOptions{}) {
    return ox::appendix_xml(result, "/docs/old.docx", "/docs/new.docx", "Anna", lang, "rIdLogo",
                            detail, options);
}

TEST(Appendix, EveryHeadingAndTheDisclaimerInAllNineLanguages) {
    std::set<std::string> disclaimers;
    for (const auto& [lang_code, lang_name] : lumenta::i18n::LANGUAGES) {
        const std::string lang(lang_code);
        const auto found = texts(appendix(docx_test::sample_result(), lang));
        // These keys stand alone in their paragraphs, so their translations must match a whole
        // paragraph. "kind_repl" is found because the sample holds a replacement, which gives the
        // schedule a row of that kind.
        for (const char* key : {"doc_appendix", "legend_title", "options_title", "summary_title",
                                "doc_changes", "disclaimer_title", "disclaimer", "col_nr",
                                "col_kind", "col_old", "col_new", "col_par", "kind_repl"}) {
            EXPECT_GE(position(found, tr(key, lang)), 0) << lang << " " << key;
        }
        EXPECT_GE(position(found, tr("doc_old", lang) + ": old.docx"), 0) << lang;
        EXPECT_GE(position(found, tr("doc_version", lang) + ": ParaLoom 3.7.5"), 0) << lang;
        EXPECT_GE(position(found, tr("doc_author_named", lang, {{"a", "Anna"}})), 0) << lang;
        // The placeholder gets the number of the paragraph the sample's move came from, here 1. It
        // is passed as a long long; a move without a known source gets the string "?" instead.
        EXPECT_GE(position(found, tr("kind_move", lang, {{"p", 1LL}})), 0) << lang;
        // A default-constructed CompareOptions has the case option off, so the line reads as
        // label, colon and the word for "off". A changed default would fail here in all languages
        // at once.
        EXPECT_GE(position(found, tr("opt_case", lang) + ": " + tr("opt_off", lang)), 0) << lang;
        disclaimers.insert(tr("disclaimer", lang));
    }
    // The set merges equal texts, so two languages sharing one disclaimer would give 8 or fewer.
    // The number is fixed: adding a language to LANGUAGES means changing it too.
    EXPECT_EQ(disclaimers.size(), 9u) << "each language has its own disclaimer";
}

TEST(Appendix, SectionsInReadingOrder) {
    const auto found = texts(appendix(docx_test::sample_result(), "de"));
    const std::vector<std::string> order = {
        "ParaLoom\u00AE",  // the wordmark
        tr("doc_appendix", "de"),
        tr("legend_title", "de"),
        tr("doc_old", "de") + ": old.docx",
        tr("doc_new", "de") + ": new.docx",
        tr("options_title", "de"),
        tr("summary_title", "de"),
        tr("doc_changes", "de"),
        tr("disclaimer_title", "de"),
        tr("disclaimer", "de"),
    };
    // Starting at -1 makes a missing first text fail as well, since -1 is not greater than -1.
    // Later on, a missing text gives -1 against a last position of 0 or more and fails the same
    // strict comparison.
    std::ptrdiff_t last = -1;
    for (const auto& text : order) {
        const auto at = position(found, text);
        EXPECT_GT(at, last) << text;
        last = at;
    }
    // The page-break paragraph holds no text, so it reads back as an empty string at index 0.
    EXPECT_EQ(found.front(), "") << "starts with the page-break paragraph";
    EXPECT_EQ(found.back(), tr("disclaimer", "de"));
}

TEST(Appendix, LeavesOutWhatTheRunDoesNotHave) {
    lumenta::engine::CompareResult identical;
    // One row per run: the XML, followed by the sections expected in it. The name goes into the
    // failure messages, because the checks in the loop are shared by the four rows.
    struct Case {
        const char* name;
        std::string xml;
        bool summary, schedule, options, identical_note;
    };
    // The rows separate the causes. Without changes, summary and schedule are absent even with
    // detail on, and the note on identical documents takes their place. Detail off drops the
    // schedule but keeps the summary. Unset options drop the options section alone.
    const std::vector<Case> cases = {
        {"identical, detail", appendix(identical, "en", true), false, false, true, true},
        {"identical, no detail", appendix(identical, "en", false), false, false, true, true},
        {"changes, no detail", appendix(docx_test::sample_result(), "en", false), true, false, true,
         false},
        {"changes, no options", appendix(docx_test::sample_result(), "en", true, std::nullopt),
         true, true, false, false},
    };
    for (const auto& c : cases) {
        const auto found = texts(c.xml);
        EXPECT_EQ(position(found, tr("summary_title", "en")) >= 0, c.summary) << c.name;
        EXPECT_EQ(position(found, tr("doc_changes", "en")) >= 0, c.schedule) << c.name;
        // The schedule is recognised as a second table: the search for an opening tag starts at
        // the first closing one. If there is no table at all, the inner find gives npos, the outer
        // search from npos finds nothing, and the result is again "no schedule".
        EXPECT_EQ(c.xml.find("<w:tbl>", c.xml.find("</w:tbl>")) != std::string::npos, c.schedule)
            << c.name;
        EXPECT_EQ(position(found, tr("options_title", "en")) >= 0, c.options) << c.name;
        EXPECT_EQ(position(found, tr("doc_scope_identical", "en")) >= 0, c.identical_note)
            << c.name;
        const auto author = position(found, tr("doc_author_named", "en", {{"a", "Anna"}}));
        const auto disclaimer = position(found, tr("disclaimer_title", "en"));
        // With the options left out, the line directly before the author must name the maker, so
        // no title or entry of that section may remain between the two. The maker line is matched
        // by a part of its text, not as a whole.
        if (!c.options) {
            EXPECT_NE(found[author - 1].find(lumenta::branding::COMPANY), std::string::npos)
                << "the author line follows the maker line: " << c.name;
        }
        // Only the row "changes, no detail" gets here. Counting back from the disclaimer title,
        // index -1 is the empty paragraph and -2 the last summary line, which shows that the
        // dropped schedule left no heading or spacing behind.
        if (!c.schedule && c.summary) {
            // The empty paragraph between them is the marked place of the coverage block.
            EXPECT_EQ(found[disclaimer - 1], "") << c.name;
            EXPECT_EQ(found[disclaimer - 2], tr("summary_similarity", "en", {{"s", "76.2"}}))
                << "the disclaimer follows the summary: " << c.name;
        }
    }
}

TEST(Appendix, IdenticalNoteIsBold) {
    const std::string xml = appendix(lumenta::engine::CompareResult{}, "de");
    const std::string note = tr("doc_scope_identical", "de");
    const auto at = xml.find(note);
    ASSERT_NE(at, std::string::npos);
    // This check has to come before the next one: npos is the largest value of its type, so a
    // missing bold tag would pass the "greater than" comparison.
    EXPECT_NE(xml.rfind("<w:b/>", at), std::string::npos);
    // The last bold tag before the note must lie after the last paragraph start before it.
    // Otherwise the bold would belong to an earlier paragraph, such as a heading.
    EXPECT_GT(xml.rfind("<w:b/>", at), xml.rfind("<w:p>", at));
}

TEST(Appendix, AuthorLineNamesTheProductWhenNoAuthorIsGiven) {
    const auto found =
        texts(ox::appendix_xml(lumenta::engine::CompareResult{}, "a", "b", "", "en"));
    // An empty author is replaced by the product name with its registered sign, so the line does
    // not end in a blank.
    EXPECT_GE(position(found, tr("doc_author_named", "en", {{"a", "ParaLoom\u00AE"}})), 0);
}

TEST(Appendix, FileNamesShowTheirLastComponentEscaped) {
    // The inputs put markup characters in the folder, the file name and the author. The file name
    // is taken first and escaped afterwards, so the folder's ampersand must not turn up in its
    // escaped form either.
    const std::string xml =
        ox::appendix_xml(lumenta::engine::CompareResult{}, "/dir & co/A & <B> \"c\".docx",
                         "x/y/it's.txt", "O'Brien & <Partner>", "en");
    EXPECT_NE(xml.find("A &amp; &lt;B&gt; &quot;c&quot;.docx"), std::string::npos);
    EXPECT_EQ(xml.find("dir &amp; co"), std::string::npos);
    // The raw XML above shows the escaping, and this second look through the parser shows that the
    // original names come back. The apostrophes are checked just here, so the writer may leave
    // them plain or escape them.
    const auto found = texts(xml);
    EXPECT_GE(position(found, tr("doc_old", "en") + ": A & <B> \"c\".docx"), 0);
    EXPECT_GE(position(found, tr("doc_new", "en") + ": it's.txt"), 0);
    EXPECT_GE(position(found, tr("doc_author_named", "en", {{"a", "O'Brien & <Partner>"}})), 0);
}

TEST(Appendix, TimeLineIsLocalDayAndMinute) {
    const auto found = texts(appendix(docx_test::sample_result()));
    const std::string label = tr("doc_time", "en") + ": ";
    // The time differs from run to run, so the line is found by its label: rfind with position 0
    // matches only at the start of the text.
    const auto line = std::find_if(found.begin(), found.end(),
                                   [&](const std::string& t) { return t.rfind(label, 0) == 0; });
    // The iterator is dereferenced below, so the test has to stop here if there is no such line.
    ASSERT_NE(line, found.end());
    EXPECT_TRUE(
        std::regex_match(line->substr(label.size()), std::regex(R"(\d\d\.\d\d\.\d{4}, \d\d:\d\d)")))
        << *line;
}

TEST(Appendix, LogoPictureNamesTheGivenRelationship) {
    const lumenta::engine::CompareResult r;
    // The id given by the caller goes into the picture unchanged, because it has to equal the id
    // in the package's relationships. An empty id means no logo, and the whole drawing is left out
    // rather than written with an empty reference.
    EXPECT_NE(ox::appendix_xml(r, "a", "b", "", "de", "rIdOrvelLogo")
                  .find("<a:blip r:embed=\"rIdOrvelLogo\"/>"),
              std::string::npos);
    EXPECT_EQ(ox::appendix_xml(r, "a", "b", "", "de", "").find("<w:drawing>"), std::string::npos);
}

TEST(AppendixParagraphs, ExactXml) {
    // The comparison covers the order of the elements too: in WordprocessingML the run properties
    // form a fixed sequence, with fonts before bold, colour and sizes. Sizes are in half-points,
    // so 26 is 13 pt, and spacing is in twentieths of a point, so 240 is 12 pt.
    EXPECT_EQ(ox::detail::heading("A&B"),
              "<w:p><w:pPr><w:spacing w:before=\"240\" w:after=\"120\"/></w:pPr><w:r><w:rPr>"
              "<w:rFonts w:ascii=\"Georgia\" w:hAnsi=\"Georgia\"/><w:b/><w:color "
              "w:val=\"1F3864\"/><w:sz w:val=\"26\"/><w:szCs w:val=\"26\"/></w:rPr>"
              "<w:t xml:space=\"preserve\">A&amp;B</w:t></w:r></w:p>");
    // The colon and the blank belong to the bold label run, and the value has a run of its own
    // without bold. Without xml:space="preserve" the blank at the end of "L: " could be lost and
    // the value would stick to the colon.
    EXPECT_EQ(ox::detail::label_value_paragraph("L", "v"),
              "<w:p><w:pPr><w:spacing w:after=\"60\"/></w:pPr><w:r><w:rPr><w:b/>"
              "<w:color w:val=\"404040\"/><w:sz w:val=\"20\"/><w:szCs w:val=\"20\"/></w:rPr>"
              "<w:t xml:space=\"preserve\">L: </w:t></w:r><w:r><w:rPr><w:color "
              "w:val=\"404040\"/><w:sz w:val=\"20\"/><w:szCs w:val=\"20\"/></w:rPr>"
              "<w:t xml:space=\"preserve\">v</w:t></w:r></w:p>");
}

TEST(Summary, CountsAndSimilarity) {
    auto r = docx_test::sample_result();
    lumenta::appendix::AppendixInput in;
    // The input holds just a pointer, so the result has to outlive the call to build_appendix. The
    // summary may be dereferenced below because the sample has changes; for identical documents it
    // is unset.
    in.result = &r;
    in.lang = "en";
    const auto found =
        texts(ox::detail::summary_block(*lumenta::appendix::build_appendix(in).summary));
    // One title and five lines. The test stops on another number, as the indexes below would then
    // point to other lines or past the end. In the count lines, two blanks separate the number
    // from its label.
    ASSERT_EQ(found.size(), 6u);
    EXPECT_EQ(found[1], "5  " + tr("summary_inserted", "en"));
    EXPECT_EQ(found[2], "5  " + tr("summary_deleted", "en"));
    EXPECT_EQ(found[3], "2  " + tr("summary_moved", "en"));
    EXPECT_EQ(found[4], "1  " + tr("summary_format", "en"));
    EXPECT_EQ(found[5], tr("summary_similarity", "en", {{"s", "76.2"}}));  // 100 * (1 - 5/21)
}

TEST(Summary, SimilarityHasOneDecimalWithAPoint) {
    // The values cover rounding up (87.46 gives 87.5), a kept zero decimal at both ends of the
    // range, and a ratio that does not come out even: 100 * 12/13 is 92.307..., shown as 92.3.
    const std::vector<std::pair<double, std::string>> cases = {
        {87.46, "87.5"}, {100.0, "100.0"}, {0.0, "0.0"}, {100.0 * (1 - 1.0 / 13), "92.3"}};
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(ox::detail::format_similarity(value), text) << value;
    }
}

TEST(Schedule, RowsWithKindTextsAndShortenedTexts) {
    std::string umlauts;
    for (int i = 0; i < 401; ++i) {
        umlauts += "\u00E4";
    }
    // The letter takes two bytes in UTF-8, so 401 of them are 802 bytes and the first 800 bytes
    // are exactly 400 whole letters. Cutting at an odd byte would split a character.
    const std::string exactly400 = umlauts.substr(0, 800);
    // The fields are number, kind, old text, new text and paragraph; the last one is the source
    // paragraph of a move, with 0 for unknown. The rows cover a move without a source, a text one
    // character over the limit and a text exactly at it.
    const std::vector<lumenta::engine::ChangeRecord> changes = {
        {1, "move", "m", "m", 4, "", 0},
        {2, "del", umlauts, "", 7, "", 0},
        {3, "ins", "", exactly400, 12, "", 0},
    };
    lumenta::engine::CompareResult r;
    r.changes = changes;
    lumenta::appendix::AppendixInput in;
    in.result = &r;
    in.lang = "de";
    const auto found =
        texts(ox::detail::changes_table(*lumenta::appendix::build_appendix(in).schedule));
    // Five columns in one header row and three data rows give 20 cells. A cell's index is row * 5
    // + column, so 6 is the kind of the first change, 12 the old text of the second and 18 the new
    // text of the third.
    ASSERT_EQ(found.size(), 20u);
    EXPECT_EQ(found[5], "1");
    EXPECT_EQ(found[6], tr("kind_move", "de", {{"p", std::string("?")}}));
    EXPECT_EQ(found[9], "4");
    // The deleted text has 401 characters: it is cut to 400 and marked. The inserted one with
    // exactly 400 stays as it is, so the limit itself is still allowed.
    EXPECT_EQ(found[12], exactly400 + " [...]");
    EXPECT_EQ(found[18], exactly400);
    EXPECT_EQ(found[19], "12");
}

TEST(Schedule, ShortenCountsCodePoints) {
    EXPECT_EQ(ox::detail::shorten("abcdef", 4), "abcd [...]");
    EXPECT_EQ(ox::detail::shorten("abcd", 4), "abcd");
    // Five code points in 12 bytes: the first takes four bytes, the others two each. Counting
    // bytes would keep the first character alone. The mark comes on top of the limit, so a
    // shortened text is longer than the 4 characters kept.
    EXPECT_EQ(ox::detail::shorten("\U0001F600\u00E4\u00F6\u00FC\u00DF", 4),
              "\U0001F600\u00E4\u00F6\u00FC [...]");
    EXPECT_EQ(ox::detail::shorten(""), "");
}

TEST(KindText, EveryKindInGerman) {
    // The texts in the records are empty because the label depends on the kind and, for a move, on
    // the last field: 5 is shown as the source paragraph and 0 as "?".
    const std::vector<std::pair<lumenta::engine::ChangeRecord, std::string>> cases = {
        {{1, "ins", "", "", 1, "", 0}, "Einf\u00FCgung"},
        {{1, "del", "", "", 1, "", 0}, "L\u00F6schung"},
        {{1, "repl", "", "", 1, "", 0}, "Ersetzung"},
        {{1, "move", "", "", 1, "", 5}, "Verschiebung (aus Absatz 5)"},
        {{1, "move", "", "", 1, "", 0}, "Verschiebung (aus Absatz ?)"},
        {{1, "pbreak_ins", "", "", 1, "", 0}, "Absatzumbruch eingef\u00FCgt"},
        {{1, "pbreak_del", "", "", 1, "", 0}, "Absatzumbruch entfernt"},
    };
    for (const auto& [change, text] : cases) {
        EXPECT_EQ(ox::kind_text(change, "de"), text) << change.kind;
    }
}

// An unpacked package folder as another writer would leave it.
class LogoPackage : public ::testing::Test {
  protected:
    void SetUp() override {
        // The function under test copies the real asset into the package. Skipping in SetUp also
        // keeps the test body from running.
        if (!fs::is_regular_file(lumenta::branding::asset_path(lumenta::branding::LOGO_FULL))) {
            GTEST_SKIP() << "the logo asset is not there yet";
        }
        fs::create_directories(dir.path() / "word" / "_rels");
        // The part has no entry for jpg and ends in a line break, and the other part has neither
        // declaration nor line break. The tests compare both byte for byte, so everything around
        // the added entry must stay as it was. The folder word/media is not created here.
        write("[Content_Types].xml",
              "<?xml version=\"1.0\"?>\n<Types xmlns=\"x\"><Default Extension=\"xml\" "
              "ContentType=\"application/xml\"/></Types>\n");
        write("word/_rels/document.xml.rels",
              "<Relationships xmlns=\"y\"><Relationship Id=\"rId1\" Type=\"t\" "
              "Target=\"styles.xml\"/></Relationships>");
    }

    void write(const std::string& name, const std::string& text) {
        // The temporary stream is closed at the end of the statement, so the text is on disk
        // before the next call reads it. Binary mode keeps line breaks unchanged for the exact
        // comparisons.
        std::ofstream(dir.path() / name, std::ios::binary) << text;
    }

    std::string read(const std::string& name) {
        std::ifstream in(dir.path() / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    docx_test::TempDir dir;
};

TEST_F(LogoPackage, AddsEntriesOnceAndCopiesTheLogoEachTime) {
    EXPECT_EQ(ox::ensure_logo_in_package(dir.path()), "rIdOrvelLogo");
    // This write works because the first call created word/media; an ofstream does not create
    // folders. The changed content lets the test tell a fresh copy from a file that was merely
    // left in place.
    write("word/media/orvel-logo.jpg", "stale");
    EXPECT_EQ(ox::ensure_logo_in_package(dir.path()), "rIdOrvelLogo");
    // After two calls there is one new entry, placed directly before the closing tag. A second
    // entry for the same extension or the same relationship id would make the package invalid.
    EXPECT_EQ(read("[Content_Types].xml"),
              "<?xml version=\"1.0\"?>\n<Types xmlns=\"x\"><Default Extension=\"xml\" "
              "ContentType=\"application/xml\"/><Default Extension=\"jpg\" "
              "ContentType=\"image/jpeg\"/></Types>\n");
    EXPECT_EQ(read("word/_rels/document.xml.rels"),
              "<Relationships xmlns=\"y\"><Relationship Id=\"rId1\" Type=\"t\" "
              "Target=\"styles.xml\"/><Relationship Id=\"rIdOrvelLogo\" "
              "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
              "image\" Target=\"media/orvel-logo.jpg\"/></Relationships>");
    std::ifstream asset(lumenta::branding::asset_path(lumenta::branding::LOGO_FULL),
                        std::ios::binary);
    EXPECT_EQ(read("word/media/orvel-logo.jpg"),
              std::string(std::istreambuf_iterator<char>(asset), std::istreambuf_iterator<char>()));
}

TEST_F(LogoPackage, KeepsAnExistingJpgDefault) {
    // The extension is already mapped, though to another content type. The part must stay
    // unchanged, as a package may declare just one default per extension.
    const std::string own =
        "<Types><Default Extension=\"jpg\" ContentType=\"image/pjpeg\"/></Types>";
    write("[Content_Types].xml", own);
    ox::ensure_logo_in_package(dir.path());
    EXPECT_EQ(read("[Content_Types].xml"), own);
}

TEST_F(LogoPackage, MissingPartIsAnError) {
    // First the relationships are missing while the content types are still there, then both are
    // gone. Either state must raise the package's own error type instead of creating the missing
    // part.
    fs::remove(dir.path() / "word" / "_rels" / "document.xml.rels");
    EXPECT_THROW(ox::ensure_logo_in_package(dir.path()), lumenta::package::PackageError);
    fs::remove(dir.path() / "[Content_Types].xml");
    EXPECT_THROW(ox::ensure_logo_in_package(dir.path()), lumenta::package::PackageError);
}

}  // namespace

// --- the proof: verification line, fingerprints, coverage block, marked regions ----------

namespace proof_cases {

using lumenta::appendix::Check;
using lumenta::appendix::CoverageItem;
using lumenta::appendix::Omission;
using lumenta::appendix::Proof;
using lumenta::appendix::Side;

std::string appendix_with(const Proof& proof, std::string_view lang) {
    // The input stores the address of the result. Being static, the result is built on the first
    // call and shared by the later ones, which only read it.
    static const auto result = docx_test::sample_result();
    lumenta::appendix::AppendixInput in;
    in.result = &result;
    in.file_old = "/docs/old.docx";
    in.file_new = "/docs/new.txt";
    in.lang = std::string(lang);
    in.proof = proof;
    return ox::appendix_xml(lumenta::appendix::build_appendix(in));
}

Proof passed_proof() {
    Proof p;
    // A check without a difference counts as passed. The order matters to the tests: index 0 is
    // accepting, index 1 rejecting.
    p.verification.checks = {{Check::accept_all, std::nullopt}, {Check::reject_all, std::nullopt}};
    // The old document comes first, the new one second. A SHA-256 digest is 64 hexadecimal digits,
    // so the repeated letters have the real length and cannot be mistaken for each other.
    p.inputs = {{"old.docx", std::string(64, 'a'), 1234, "DOCX"},
                {"new.txt", std::string(64, 'b'), 56, "TXT"}};
    // The list is set but empty, which says that coverage was determined and nothing was left out.
    // That is different from leaving the field unset, as a default Proof does.
    p.coverage = std::vector<CoverageItem>{};
    return p;
}

TEST(AppendixProof, VerificationLineInEveryState) {
    Proof failed = passed_proof();
    // Paragraph number, expected text and found text. Only the rejecting check gets a difference,
    // so the line has to report one check as good and the other as failed.
    failed.verification.checks[1].difference =
        lumenta::appendix::Difference{3, "Der alte Satz", "Der neue Satz"};
    struct Case {
        const char* name;
        Proof proof;
        std::string de, en;
    };
    // No checks give "not performed", checks without a difference give "passed", and one
    // difference gives the failure text. The quoted document texts stay untranslated, while the
    // quotation marks around them follow the language.
    const std::vector<Case> cases = {
        {"not performed", Proof{}, "Prüfung der Änderungen: nicht durchgeführt",
         "Check of the changes: not performed"},
        {"passed", passed_proof(),
         "Geprüft: Annehmen aller Änderungen ergibt das Vergleichsdokument, Ablehnen aller das "
         "Ursprungsdokument.",
         "Checked: Accepting all changes gives the revised document, rejecting all of them the "
         "original document."},
        {"reject failed", failed,
         "Prüfung fehlgeschlagen: Annehmen aller Änderungen ergibt das Vergleichsdokument. "
         "Ablehnen aller Änderungen ergibt nicht das Ursprungsdokument; erste Abweichung in "
         "Absatz 3: erwartet „Der alte Satz“, vorgefunden „Der neue Satz“.",
         "Check failed: Accepting all changes gives the revised document. Rejecting all changes "
         "does not give the original document; first difference in paragraph 3: expected “Der "
         "alte Satz”, found “Der neue Satz”."},
    };
    for (const auto& c : cases) {
        EXPECT_GE(position(texts(appendix_with(c.proof, "de")), c.de), 0) << c.name;
        EXPECT_GE(position(texts(appendix_with(c.proof, "en")), c.en), 0) << c.name;
    }
}

TEST(AppendixProof, FingerprintsFollowTheParticularsInFull) {
    const auto found = texts(appendix_with(passed_proof(), "de"));
    const auto version = position(found, tr("doc_version", "de") + ": ParaLoom 3.7.5");
    const auto old_sha = position(
        found, "SHA-256 (Ursprungsdokument): " + std::string(64, 'a') + " (1234 Bytes, DOCX)");
    const auto new_sha = position(
        found, "SHA-256 (Vergleichsdokument): " + std::string(64, 'b') + " (56 Bytes, TXT)");
    // The verification line stands at version + 1, so the fingerprints must come later than that.
    // If the old fingerprint is missing, its position is -1 and this fails, so the next check
    // cannot pass on two missing lines unnoticed.
    EXPECT_GT(old_sha, version + 1) << "after the verification line";
    EXPECT_EQ(new_sha, old_sha + 1);
}

TEST(AppendixProof, CoverageBlockNamesEachDocumentsOmissionsAndNotes) {
    Proof p = passed_proof();
    // Side, kind, count, pages and free text. Items of one document are joined on one line with
    // semicolons. Pages follow the count, so 2 items on pages 2 and 5 become "(2; page 2, 5)". A
    // reader's note uses its text instead of the count and gets a line of its own.
    p.coverage = std::vector<CoverageItem>{
        {Side::old_document, Omission::notes, 3, {}, {}},
        {Side::old_document, Omission::comments, 1, {}, {}},
        {Side::new_document, Omission::pdf_pages_without_text, 2, {2, 5}, {}},
        {Side::new_document, Omission::reader_note, 0, {}, "Das PDF enthaelt Bereiche ..."},
    };
    struct Case {
        std::string lang;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"de",
         {"Nicht verglichene Inhalte", "Ursprungsdokument: Fuß- und Endnoten (3); Kommentare (1)",
          "Vergleichsdokument: Seiten ohne Textebene (2; Seite 2, 5)",
          "Hinweis zum Vergleichsdokument: Das PDF enthaelt Bereiche ..."}},
        {"en",
         {"Content not compared", "Original document: footnotes and endnotes (3); comments (1)",
          "Revised document: pages without a text layer (2; page 2, 5)",
          "Note (Revised document): Das PDF enthaelt Bereiche ..."}},
    };
    for (const auto& c : cases) {
        const auto found = texts(appendix_with(p, c.lang));
        const auto start = position(found, c.lines.front());
        // The block must come after the last summary line. A missing title gives -1, which is not
        // greater than any position, so the test stops before that value is used as an index.
        ASSERT_GT(start, position(found, tr("summary_similarity", c.lang, {{"s", "76.2"}})))
            << c.lang;
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(found[static_cast<std::size_t>(start) + i], c.lines[i]) << c.lang;
        }
    }
    const auto nothing = texts(appendix_with(passed_proof(), "de"));
    const auto title = position(nothing, "Nicht verglichene Inhalte");
    // The title stays even when nothing was left out, and a sentence saying so follows it. The
    // reader can thus tell an empty list from a missing block.
    ASSERT_GE(title, 0);
    EXPECT_EQ(nothing[static_cast<std::size_t>(title) + 1],
              "Keine – der gesamte Text beider Dokumente wurde verglichen.");
}

TEST(AppendixProof, MarkedRegionsAreTheRenderedRegions) {
    for (const Proof& proof : {Proof{}, passed_proof()}) {
        static const auto result = docx_test::sample_result();
        lumenta::appendix::AppendixInput in;
        in.result = &result;
        in.proof = proof;
        // The whole appendix and the separate regions are rendered from this one content. Building
        // it twice could give them different data, and the exact substring search below would then
        // be meaningless.
        const auto content = lumenta::appendix::build_appendix(in);
        const std::string xml = ox::appendix_xml(content);
        const auto regions = ox::proof_regions_xml(content);
        EXPECT_NE(xml.find(regions.proof), std::string::npos);
        EXPECT_NE(xml.find(regions.coverage), std::string::npos);
        for (const auto& [region, name] : {std::pair{regions.proof, ox::PROOF_BOOKMARK},
                                           std::pair{regions.coverage, ox::COVERAGE_BOOKMARK}}) {
            // A region consists of whole paragraphs: it starts with an opening tag and its last
            // six characters are the closing one. The bookmark lies inside, so the region can be
            // found by name and exchanged without breaking the XML around it.
            EXPECT_EQ(region.rfind("<w:p>", 0), 0u);
            EXPECT_NE(region.find("w:name=\"" + std::string(name) + "\""), std::string::npos);
            EXPECT_EQ(region.substr(region.size() - 6), "</w:p>");
        }
        // The appendix marker sits in the first paragraph, the page break.
        EXPECT_EQ(xml.find("<w:p><w:pPr><w:pageBreakBefore/></w:pPr><w:bookmarkStart w:id=\"" +
                           std::to_string(ox::APPENDIX_BOOKMARK_ID) + "\" w:name=\"" +
                           std::string(ox::APPENDIX_BOOKMARK) + "\"/>"),
                  0u);
    }
}

}  // namespace proof_cases
