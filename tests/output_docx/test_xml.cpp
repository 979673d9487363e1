// Exact XML of the writer's smallest pieces: escaping, runs, formatting-change records,
// paragraphs with revisions, moves and paragraph-mark revisions.

#include <gtest/gtest.h>

#include <regex>

#include "lumenta/output_docx/detail.h"
#include "lumenta/output_docx/xml_writer.h"
#include "support_docx.h"

namespace lumenta::output_docx::detail {
namespace {

using engine::DiffParagraph;
using engine::Segment;

// Each input is a std::string, not a C string, so that a case can carry a NUL byte by giving an
// explicit length.
struct EscapeCase {
    const char* name;
    std::string input;
    std::string expected;
};

// Text that already looks like an entity gets no special treatment: "&amp;" turns into
// "&amp;amp;". Escaping must not run over its own output either, or "<" would end as "&amp;lt;"
// instead of "&lt;".
TEST(XmlEscape, ReplacesMarkupCharactersAndDropsWhatXmlForbids) {
    // Some literals are cut in two because a \x escape takes in every hex digit that follows, so
    // "\x01b" would be one character. The control case passes length 9 (a, 01, b, 0B, c, 1F, d,
    // 00, e), otherwise the string would stop at the NUL and lose the "e". In the invalid case FF
    // can never occur in UTF-8 and C3 is a lead byte whose continuation is cut off by the end of
    // the string; each becomes one U+FFFD.
    const std::vector<EscapeCase> cases = {
        {"ampersand first", "a&b &amp;", "a&amp;b &amp;amp;"},
        {"angle brackets", "<w:t>", "&lt;w:t&gt;"},
        {"double quote", "say \"hi\"", "say &quot;hi&quot;"},
        {"apostrophe untouched", "it's", "it's"},
        {"non-ASCII untouched", "\u00C4\u20AC\U0001F600 \u2029", "\u00C4\u20AC\U0001F600 \u2029"},
        {"tab, LF, CR kept", "a\tb\nc\rd", "a\tb\nc\rd"},
        {"other controls dropped",
         std::string("a\x01"
                     "b\x0B"
                     "c\x1F"
                     "d\0e",
                     9),
         "abcde"},
        {"U+FFFE and U+FFFF dropped", "x\uFFFEy\uFFFFz\uFFFD", "xyz\uFFFD"},
        {"invalid UTF-8 becomes U+FFFD",
         "a\xFF"
         "b\xC3",
         "a\uFFFDb\uFFFD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xml_escape(c.input), c.expected) << c.name;
    }
}

// The apostrophe may stay as it is in the attribute because values are written between double
// quotes. Numbers are accepted next to strings, and the calls chain, so the order of the calls is
// the order of the output.
TEST(XmlWriter, EscapesAttributeValuesAndTexts) {
    XmlWriter xml;
    xml.open("a", {{"v", "x\"<&'"}, {"n", 42}}).text("1 < 2 & 3").empty("b").close("a");
    EXPECT_EQ(xml.str(), "<a v=\"x&quot;&lt;&amp;'\" n=\"42\">1 &lt; 2 &amp; 3<b/></a>");
}

// Default properties leave out w:rPr altogether instead of writing an empty one. The third
// argument switches the text element to w:delText, which WordprocessingML uses for text inside a
// deletion. xml:space="preserve" keeps blanks at the ends of a run, which matters because segments
// are often cut at a blank.
TEST(Run, WithoutPropertiesHasNoRunProperties) {
    EXPECT_EQ(run("a & b"), "<w:r><w:t xml:space=\"preserve\">a &amp; b</w:t></w:r>");
    EXPECT_EQ(run("gone", {}, true),
              "<w:r><w:delText xml:space=\"preserve\">gone</w:delText></w:r>");
}

// The fields are set in exactly the reverse of the expected order, which makes plain that the
// writer decides the order. The schema defines the children of w:rPr as a sequence, so a new
// property has to be put in at its own place and not appended.
TEST(Run, WritesPropertiesInSchemaOrder) {
    RunProps props;
    props.superscript = true;
    props.underline = true;
    // Half-points, so 24 is 12 pt. The value goes to both w:sz and w:szCs, the latter being the
    // size for complex scripts.
    props.size = 24;
    props.color = "C00000";
    props.strike = true;
    props.italic = true;
    props.bold = true;
    props.font = "Times \"New\" & Co";
    EXPECT_EQ(run("x", props),
              "<w:r><w:rPr><w:rFonts w:ascii=\"Times &quot;New&quot; &amp; Co\" "
              "w:hAnsi=\"Times &quot;New&quot; &amp; Co\"/><w:b/><w:i/><w:strike/>"
              "<w:color w:val=\"C00000\"/><w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/>"
              "<w:u w:val=\"single\"/><w:vertAlign w:val=\"superscript\"/></w:rPr>"
              "<w:t xml:space=\"preserve\">x</w:t></w:r>");
}

// The order differs from run() on purpose of this expectation: here w:u stands before w:sz, there
// after w:szCs. An empty base set still gives a w:rPr element, only without children.
TEST(RprChange, HoldsBaseSetWithUnderlineBeforeSizeAndCountsUp) {
    CHANGE_AUTHOR.set("M\u00FCller & S\u00F6hne");
    BaseSet base{"Arial", true, true, true, 24};
    // The counter is shared by the whole program, so its value depends on which tests ran before.
    // It is read ahead of the first call and the ids are expected relative to it: with the counter
    // at 7, the two records get 8 and 9.
    const long long first = RPR_CHANGE_COUNTER + 1;
    EXPECT_EQ(docx_test::strip_dates(rpr_change_xml(base)),
              "<w:rPrChange w:id=\"" + std::to_string(first) +
                  "\" w:author=\"M\u00FCller &amp; S\u00F6hne\" w:date=\"D\"><w:rPr>"
                  "<w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\"/><w:b/><w:i/>"
                  "<w:u w:val=\"single\"/><w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/></w:rPr>"
                  "</w:rPrChange>");
    EXPECT_EQ(docx_test::strip_dates(rpr_change_xml({})),
              "<w:rPrChange w:id=\"" + std::to_string(first + 1) +
                  "\" w:author=\"M\u00FCller &amp; S\u00F6hne\" w:date=\"D\"><w:rPr></w:rPr>"
                  "</w:rPrChange>");
}

// regex_match needs the whole string to fit, so fractions of a second or a numeric offset would
// fail. A value of the accepted shape is 2024-05-06T07:08:09Z.
TEST(RevisionDate, IsLocalTimeWithLiteralZ) {
    EXPECT_TRUE(
        std::regex_match(revision_date_now(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
}

// A paragraph builder whose formatting-change ids are replaced by "R", for exact comparison.
class ParagraphXml : public ::testing::Test {
  protected:
    // The author is global and another test sets a different one, so it is set anew before each
    // test; EMPTY_CHANGE and the deletion test spell this name out.
    void SetUp() override { CHANGE_AUTHOR.set("ParaLoom\u00AE"); }

    // Dates become "D" and the ids of formatting changes become "R", since those ids come from the
    // global counter. The ids of insertions, deletions and moves come from ctx and stay visible,
    // so tests can check them exactly.
    std::string xml(const DiffParagraph& paragraph) {
        static const std::regex rpr_id(R"(<w:rPrChange w:id="\d+")");
        return std::regex_replace(docx_test::strip_dates(paragraph_xml(paragraph, ctx)), rpr_id,
                                  "<w:rPrChange w:id=\"R\"");
    }

    // GoogleTest builds a new fixture for each test, so the first revision id in a test is 101.
    // Within one test the context lives on, and a second call of xml() continues the numbering.
    RevisionContext ctx{"Anna", "2024-05-06T07:08:09Z", {}};
};

// The change record expected for a marked run whose paragraph has no format: the base set is
// empty. "R" and "D" are the placeholders that xml() puts in.
constexpr const char* EMPTY_CHANGE =
    "<w:rPrChange w:id=\"R\" w:author=\"ParaLoom\u00AE\" w:date=\"D\"><w:rPr></w:rPr>"
    "</w:rPrChange>";

// Equal runs carry neither run properties nor a change record. The inserted run gets colour and
// underline as visible markup, and the record placed last in its w:rPr holds the properties it had
// without that markup.
TEST_F(ParagraphXml, InsertionBetweenEqualRuns) {
    DiffParagraph p;
    p.segments = {{"equal", "Hello "}, {"insert", "big "}, {"equal", "world"}};
    EXPECT_EQ(xml(p), std::string("<w:p><w:r><w:t xml:space=\"preserve\">Hello </w:t></w:r>"
                                  "<w:ins w:id=\"101\" w:author=\"Anna\" w:date=\"D\"><w:r><w:rPr>"
                                  "<w:color w:val=\"0050B3\"/><w:u w:val=\"single\"/>") +
                          EMPTY_CHANGE +
                          "</w:rPr><w:t xml:space=\"preserve\">big </w:t></w:r></w:ins>"
                          "<w:r><w:t xml:space=\"preserve\">world</w:t></w:r></w:p>");
}

// A deletion adds only strike and colour; the w:u in the run comes from the paragraph format. The
// same underline appears again inside the change record, because the record describes the run
// before the markup was added.
TEST_F(ParagraphXml, DeletionIsStruckDelTextAndKeepsParagraphFlags) {
    DiffParagraph p;
    // fmt is optional and has to hold a value before its fields can be written through the arrow.
    p.fmt = formats::ParaFormat{};
    p.fmt->underline = true;
    p.segments = {{"delete", "old"}};
    EXPECT_EQ(xml(p),
              "<w:p><w:del w:id=\"101\" w:author=\"Anna\" w:date=\"D\"><w:r><w:rPr><w:strike/>"
              "<w:color w:val=\"C00000\"/><w:u w:val=\"single\"/><w:rPrChange w:id=\"R\" "
              "w:author=\"ParaLoom\u00AE\" w:date=\"D\"><w:rPr><w:u w:val=\"single\"/></w:rPr>"
              "</w:rPrChange></w:rPr><w:delText xml:space=\"preserve\">old</w:delText></w:r>"
              "</w:del></w:p>");
}

// Each half draws two ids, one for the range and one for the move itself: 101 and 102 for the
// source, then 103 and 104 for the target. The range end repeats the id of its start. The halves
// are tied together by the name "move3", built from move id 3, not by ids. The source is struck
// w:delText, the target underlined w:t.
TEST_F(ParagraphXml, MovePairSitsInNamedRangesWithTheirOwnIds) {
    DiffParagraph from;
    from.segments = {{"move_from", "moved ", 3}};
    DiffParagraph to;
    to.segments = {{"move_to", "moved ", 3}};
    EXPECT_EQ(xml(from), std::string("<w:p><w:moveFromRangeStart w:id=\"101\" w:name=\"move3\" "
                                     "w:author=\"Anna\" w:date=\"D\"/><w:moveFrom w:id=\"102\" "
                                     "w:author=\"Anna\" w:date=\"D\"><w:r><w:rPr><w:strike/>"
                                     "<w:color w:val=\"00873C\"/>") +
                             EMPTY_CHANGE +
                             "</w:rPr><w:delText xml:space=\"preserve\">moved </w:delText></w:r>"
                             "</w:moveFrom><w:moveFromRangeEnd w:id=\"101\"/></w:p>");
    // Has to follow the call for the source, as both use the same context and the expected 103 and
    // 104 depend on it.
    EXPECT_EQ(xml(to), std::string("<w:p><w:moveToRangeStart w:id=\"103\" w:name=\"move3\" "
                                   "w:author=\"Anna\" w:date=\"D\"/><w:moveTo w:id=\"104\" "
                                   "w:author=\"Anna\" w:date=\"D\"><w:r><w:rPr>"
                                   "<w:color w:val=\"00873C\"/><w:u w:val=\"single\"/>") +
                           EMPTY_CHANGE +
                           "</w:rPr><w:t xml:space=\"preserve\">moved </w:t></w:r></w:moveTo>"
                           "<w:moveToRangeEnd w:id=\"103\"/></w:p>");
}

// The paragraph mark stands first in the XML but gets its id last: the inserted text has 101 and
// the mark before it 102. A paragraph without segments still writes its mark, here with the next
// id, 103.
TEST_F(ParagraphXml, ParagraphMarkRevisionIsDrawnAfterTheSegments) {
    DiffParagraph inserted;
    inserted.break_op = "insert";
    inserted.segments = {{"insert", "New"}};
    DiffParagraph removed;
    removed.break_op = "delete";
    EXPECT_EQ(xml(inserted),
              std::string("<w:p><w:pPr><w:rPr><w:ins w:id=\"102\" w:author=\"Anna\" "
                          "w:date=\"D\"/></w:rPr></w:pPr><w:ins w:id=\"101\" w:author=\"Anna\" "
                          "w:date=\"D\"><w:r><w:rPr><w:color w:val=\"0050B3\"/>"
                          "<w:u w:val=\"single\"/>") +
                  EMPTY_CHANGE +
                  "</w:rPr><w:t xml:space=\"preserve\">New</w:t></w:r></w:ins></w:p>");
    EXPECT_EQ(xml(removed),
              "<w:p><w:pPr><w:rPr><w:del w:id=\"103\" w:author=\"Anna\" "
              "w:date=\"D\"/></w:rPr></w:pPr></w:p>");
}

// A skipped segment must not use up a number, so the deletion in third place still gets 101.
TEST_F(ParagraphXml, EmptySegmentsAndUnknownOpsWriteNothingAndUseNoId) {
    DiffParagraph p;
    p.segments = {{"insert", ""}, {"bogus", "x"}, {"delete", "d"}};
    const std::string out = xml(p);
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(out.rfind("<w:p><w:del w:id=\"101\" w:author=\"Anna\"", 0), 0u) << out;
    EXPECT_EQ(out.find("bogus"), std::string::npos);
    // Searches for x as the entire text of an element, because a bare x also occurs in
    // "xml:space".
    EXPECT_EQ(out.find(">x<"), std::string::npos);
    EXPECT_EQ(ctx.ids.value, 101);  // only the deletion drew an id
    EXPECT_EQ(xml(DiffParagraph{}), "<w:p></w:p>");
}

// The outline level counts from 0, so heading 2 gives 1. The indent of 5000 twips is capped at
// 3000. Bold and the size of 28 half-points (14 pt) follow from the heading, as the format sets
// neither.
TEST_F(ParagraphXml, HeadingFormatGivesParagraphAndRunProperties) {
    DiffParagraph p;
    p.fmt = formats::ParaFormat{};
    p.fmt->heading = 2;
    p.fmt->indent_twips = 5000;
    p.fmt->align = "center";
    p.fmt->font = "Cambria";
    p.segments = {{"equal", "Title"}};
    EXPECT_EQ(xml(p),
              "<w:p><w:pPr><w:keepNext/><w:spacing w:before=\"240\" w:after=\"120\"/>"
              "<w:ind w:left=\"3000\"/><w:jc w:val=\"center\"/><w:outlineLvl w:val=\"1\"/>"
              "</w:pPr><w:r><w:rPr><w:rFonts w:ascii=\"Cambria\" w:hAnsi=\"Cambria\"/><w:b/>"
              "<w:sz w:val=\"28\"/><w:szCs w:val=\"28\"/></w:rPr>"
              "<w:t xml:space=\"preserve\">Title</w:t></w:r></w:p>");
}

// The paragraphs have no segments, so the output is w:p around the paragraph properties alone.
// Values that amount to the default, such as left alignment or a negative indent, must leave out
// w:pPr entirely.
TEST_F(ParagraphXml, ParagraphPropertiesByFormatField) {
    struct Case {
        const char* name;
        formats::ParaFormat fmt;
        std::string expected_ppr;  // empty: no w:pPr at all
    };
    // Starts from a default format and changes just the fields a case names, so that each
    // expectation can be traced to those fields.
    auto with = [](auto set) {
        formats::ParaFormat f;
        set(f);
        return f;
    };
    const std::vector<Case> cases = {
        {"indent kept", with([](auto& f) { f.indent_twips = 720; }),
         "<w:pPr><w:ind w:left=\"720\"/></w:pPr>"},
        {"negative indent", with([](auto& f) { f.indent_twips = -40; }), ""},
        {"left alignment", with([](auto& f) { f.align = "left"; }), ""},
        {"justified", with([](auto& f) { f.align = "both"; }),
         "<w:pPr><w:jc w:val=\"both\"/></w:pPr>"},
        {"hanging and first line ignored", with([](auto& f) {
             // Without a left indent these two fields yield no w:ind at all.
             f.hanging_twips = 300;
             f.first_line_twips = 200;
         }),
         ""},
        {"heading 1 outline 0", with([](auto& f) { f.heading = 1; }),
         "<w:pPr><w:keepNext/><w:spacing w:before=\"240\" w:after=\"120\"/>"
         "<w:outlineLvl w:val=\"0\"/></w:pPr>"},
    };
    for (const auto& c : cases) {
        DiffParagraph p;
        p.fmt = c.fmt;
        EXPECT_EQ(xml(p), "<w:p>" + c.expected_ppr + "</w:p>") << c.name;
    }
}

// A heading brings its own bold and size, 24 half-points for level 3, but an explicit size wins:
// 20 replaces the 24. Size 0 stands for no size given, which is also the result when there is no
// format.
TEST(BaseSet, FollowsEffectiveBoldAndSize) {
    formats::ParaFormat body;
    body.size_halfpt = 0;
    EXPECT_EQ(base_set(body).size, 0);
    formats::ParaFormat h3;
    h3.heading = 3;
    EXPECT_EQ(base_set(h3).size, 24);
    EXPECT_TRUE(base_set(h3).bold);
    h3.size_halfpt = 20;
    EXPECT_EQ(base_set(h3).size, 20);
    EXPECT_EQ(base_set(std::nullopt).size, 0);
}

TEST(Section, IsA4PortraitWithFixedMargins) {
    EXPECT_EQ(section_xml(),
              "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1417\" "
              "w:right=\"1417\" w:bottom=\"1134\" w:left=\"1417\" w:header=\"708\" "
              "w:footer=\"708\" w:gutter=\"0\"/></w:sectPr>");
}

}  // namespace
}  // namespace lumenta::output_docx::detail
