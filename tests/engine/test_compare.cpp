// compare() on the worked examples of the comparison pipeline, the refinement, the move
// detection and the format assignment.

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>

#include "lumenta/engine/compare.h"
#include "lumenta/engine/detail.h"

using namespace lumenta::engine;
using lumenta::formats::ParaFormat;

namespace {

// "break_op: op'text' op'text' ..." with move numbers as op#n.
std::string show(const DiffParagraph& p) {
    // Each segment brings its own leading blank, so a paragraph without segments reads "equal:"
    // with nothing after the colon. The empty_paragraph case relies on that.
    std::string out = p.break_op + ":";
    for (const Segment& s : p.segments) {
        out += " " + s.op;
        // A move id of 0 marks a segment outside any move and is left out. A source piece of move
        // 1 reads move_from#1'text', a plain deletion delete'text'.
        if (s.move_id != 0) {
            out += "#" + std::to_string(s.move_id);
        }
        out += "'" + s.text + "'";
    }
    return out;
}

// One string per paragraph, so a failed comparison of the lists prints readable lines and not the
// bytes of the structs.
std::vector<std::string> show(const CompareResult& r) {
    std::vector<std::string> out;
    for (const auto& p : r.paragraphs) {
        out.push_back(show(p));
    }
    return out;
}

std::string show(const ChangeRecord& c) {
    // Every field goes into the line, also the empty ones. A test on a row thereby fails as well
    // when a field that should stay blank, or a source paragraph that should be 0, gets a value.
    return std::to_string(c.number) + " " + c.kind + " old'" + c.old_text + "' new'" + c.new_text +
           "' par" + std::to_string(c.paragraph_index) + " ctx'" + c.context + "' from" +
           std::to_string(c.move_from_par);
}

std::vector<std::string> rows(const CompareResult& r) {
    std::vector<std::string> out;
    for (const auto& c : r.changes) {
        out.push_back(show(c));
    }
    return out;
}

using Lines = std::vector<std::string>;

// The engine's inner form of model paragraphs, for the steps that work on it.
std::vector<detail::Paragraph> inner(const std::vector<DiffParagraph>& paragraphs) {
    // Lets a test write its input with op names as text and still call a single step directly. Ids
    // and texts pass through unchanged; show() for a detail::Paragraph goes the other way through
    // to_model().
    std::vector<detail::Paragraph> out;
    for (const auto& p : paragraphs) {
        detail::Paragraph q;
        for (const auto& s : p.segments) {
            q.runs.push_back({detail::op_from_text(s.op), s.move_id, s.text});
        }
        // The paragraph mark has an op of its own beside those of the runs, because a mark can be
        // inserted or deleted apart from the text, and the change list gives it its own row.
        q.break_op = detail::op_from_text(p.break_op);
        out.push_back(std::move(q));
    }
    return out;
}

std::string show(const detail::Paragraph& p) {
    // to_model() works on a list, so the paragraph is wrapped in a list of one. at(0) throws if
    // nothing comes back, where [0] would be undefined.
    return show(detail::to_model({p}).at(0));
}

// Only the one switch differs from the defaults, so a changed outcome can be put down to it.
CompareOptions with_case() {
    CompareOptions o;
    o.ignore_case = true;
    return o;
}

CompareOptions with_punct() {
    CompareOptions o;
    o.ignore_punctuation = true;
    return o;
}

}  // namespace

// The cases fill this aggregate by position: old text comes before new text. Swapping the two
// lists still compiles and turns insertions into deletions. Empty braces for the options mean the
// defaults.
struct PipelineCase {
    const char* name;
    Lines old_paragraphs;
    Lines new_paragraphs;
    CompareOptions options;
    Lines expected;
};

// Test names show the case name, not the bytes of the record.
void PrintTo(const PipelineCase& c, std::ostream* os) {
    *os << c.name;
}

class Pipeline : public ::testing::TestWithParam<PipelineCase> {};

// Text, ops, move numbers and paragraph order are compared in one go. No formats are passed, so
// format assignment has its own test further down.
TEST_P(Pipeline, ResultParagraphs) {
    const auto& c = GetParam();
    EXPECT_EQ(show(compare(c.old_paragraphs, c.new_paragraphs, c.options)), c.expected);
}

// A move needs a word similarity of 0.75, counted as twice the common words over the words of both
// sides. In similar_move_split 6 of 8 words agree, 12 / 16 = 0.75, so the common pieces become
// moves 1 and 2 around the changed words. In similar_below_threshold 6 of 9 agree, 12 / 18 = 0.67,
// and all stays deletion and insertion. The case_differs_no_move example shows that ignore_case
// does not loosen this. Names must be unique and hold only letters, digits and underscores, since
// GoogleTest builds the test names from them.
INSTANTIATE_TEST_SUITE_P(
    Examples, Pipeline,
    ::testing::Values(
        PipelineCase{"identical",
                     {"Eins.", "Zwei."},
                     {"Eins.", "Zwei."},
                     {},
                     {"equal: equal'Eins.'", "equal: equal'Zwei.'"}},
        PipelineCase{"empty_old",
                     {},
                     {"A b.", "C d."},
                     {},
                     {"insert: insert'A b.'", "insert: insert'C d.'"}},
        PipelineCase{"both_empty", {}, {}, {}, {}},
        PipelineCase{"empty_paragraph", {""}, {""}, {}, {"equal:"}},
        PipelineCase{"date_refined",
                     {"Der Vertrag beginnt am 1.1.2020 und endet am 31.12.2024."},
                     {"Der Vertrag beginnt am 1.1.2021 und endet am 31.12.2024."},
                     {},
                     {"equal: equal'Der Vertrag beginnt am 1.1.' delete'2020' insert'2021' "
                      "equal' und endet am 31.12.2024.'"}},
        PipelineCase{"unrelated_between_equals",
                     {"Anfang hier.", "Ganz alter Text hier.", "Ende dort."},
                     {"Anfang hier.", "Voellig neuer Inhalt dort.", "Ende dort."},
                     {},
                     {"equal: equal'Anfang hier.'", "insert: insert'Voellig neuer Inhalt dort.'",
                      "delete: delete'Ganz alter Text hier.'", "equal: equal'Ende dort.'"}},
        PipelineCase{"crossing_pairs",
                     {"Absatz eins ueber die Miete und die Nebenkosten.",
                      "Absatz zwei ueber die Kaution und Zinsen."},
                     {"Absatz zwei ueber die Kaution und die Zinsen.",
                      "Absatz eins ueber die Miete und Nebenkosten."},
                     {},
                     {"equal: equal'Absatz zwei ueber die Kaution und ' insert'die ' "
                      "equal'Zinsen.'",
                      "equal: equal'Absatz eins ueber die Miete und ' delete'die ' "
                      "equal'Nebenkosten.'"}},
        PipelineCase{"ignore_case_equal",
                     {"Der Vertrag gilt."},
                     {"der vertrag gilt."},
                     with_case(),
                     {"equal: equal'der vertrag gilt.'"}},
        PipelineCase{"ignore_punctuation_paragraph",
                     {"Die Frist, die gilt - heute."},
                     {"Die Frist die gilt heute."},
                     with_punct(),
                     {"equal: equal'Die Frist die gilt heute.'"}},
        PipelineCase{
            "double_space_equal", {"Die  Frist"}, {"Die Frist"}, {}, {"equal: equal'Die Frist'"}},
        PipelineCase{"hyphen_compound",
                     {"Gemaess Absatz-3-Regelung gilt."},
                     {"Gemaess Absatz-4-Regelung gilt."},
                     {},
                     {"equal: equal'Gemaess Absatz-' delete'3' insert'4' equal'-Regelung gilt.'"}},
        PipelineCase{"paragraph_separator_in_text",
                     {"Eins\u2029zwei drei."},
                     {"Eins zwei drei."},
                     {},
                     {"equal: equal'Eins zwei drei.'"}},
        // A split paragraph: the first new part pairs (tie to the first), the rest becomes
        // a move from the old paragraph.
        PipelineCase{"split_paragraph",
                     {"Der Mieter zahlt monatlich. Die Zahlung erfolgt im Voraus."},
                     {"Der Mieter zahlt monatlich.", "Die Zahlung erfolgt im Voraus."},
                     {},
                     {"equal: equal'Der Mieter zahlt monatlich.' move_from#1' Die Zahlung "
                      "erfolgt im Voraus.'",
                      "insert: move_to#1'Die Zahlung erfolgt im Voraus.'"}},
        PipelineCase{"verbatim_move_between_paragraphs",
                     {"Erster Absatz mit dem Satz: Die Kosten traegt der Kaeufer allein.",
                      "Zweiter Absatz."},
                     {"Erster Absatz mit dem Satz:",
                      "Zweiter Absatz. Die Kosten traegt der Kaeufer allein."},
                     {},
                     {"equal: equal'Erster Absatz mit dem Satz:' move_from#1' Die Kosten "
                      "traegt der Kaeufer allein.'",
                      "equal: equal'Zweiter Absatz.' move_to#1' Die Kosten traegt der Kaeufer "
                      "allein.'"}},
        PipelineCase{
            "moved_paragraph",
            {"Erster Absatz bleibt.", "Die Kosten traegt der Kaeufer allein.",
             "Dritter Absatz bleibt.", "Vierter Absatz bleibt."},
            {"Erster Absatz bleibt.", "Dritter Absatz bleibt.", "Vierter Absatz bleibt.",
             "Die Kosten traegt der Kaeufer allein."},
            {},
            {"equal: equal'Erster Absatz bleibt.'",
             "delete: move_from#1'Die Kosten traegt der Kaeufer allein.'",
             "equal: equal'Dritter Absatz bleibt.'", "equal: equal'Vierter Absatz bleibt.'",
             "insert: move_to#1'Die Kosten traegt der Kaeufer allein.'"}},
        PipelineCase{
            "first_verbatim_insertion_wins",
            {"Eins zwei drei. Die Kosten traegt der Kaeufer allein.", "Zweiter Absatz hier.",
             "Dritter Absatz dort."},
            {"Eins zwei drei.", "Zweiter Absatz hier. Die Kosten traegt der Kaeufer allein.",
             "Dritter Absatz dort. Die Kosten traegt der Kaeufer allein."},
            {},
            {"equal: equal'Eins zwei drei.' move_from#1' Die Kosten traegt der "
             "Kaeufer allein.'",
             "equal: equal'Zweiter Absatz hier.' move_to#1' Die Kosten traegt der "
             "Kaeufer allein.'",
             "equal: equal'Dritter Absatz dort.' insert' Die Kosten traegt der "
             "Kaeufer allein.'"}},
        PipelineCase{
            "case_differs_no_move",
            {"Eins zwei drei. Die Kosten traegt der Kaeufer allein.", "Zweiter Absatz hier."},
            {"Eins zwei drei.", "Zweiter Absatz hier. die kosten traegt der kaeufer allein."},
            with_case(),
            {"equal: equal'Eins zwei drei.' delete' Die Kosten traegt der Kaeufer "
             "allein.'",
             "equal: equal'Zweiter Absatz hier.' insert' die kosten traegt der "
             "kaeufer allein.'"}},
        PipelineCase{"similar_move_split",
                     {"Erster Absatz. Die Kosten des Verfahrens traegt der Kaeufer allein.",
                      "Zweiter Absatz."},
                     {"Erster Absatz.",
                      "Zweiter Absatz. Die Kosten des Verfahrens traegt die Kaeuferin allein."},
                     {},
                     {"equal: equal'Erster Absatz.' move_from#1' Die Kosten des Verfahrens "
                      "traegt ' delete'der Kaeufer' move_from#2' allein.'",
                      "equal: equal'Zweiter Absatz.' move_to#1' Die Kosten des Verfahrens "
                      "traegt ' insert'die Kaeuferin' move_to#2' allein.'"}},
        PipelineCase{"similar_below_threshold",
                     {"Erster Absatz. Die Kosten des Verfahrens traegt der Kaeufer ganz allein.",
                      "Zweiter Absatz."},
                     {"Erster Absatz.",
                      "Zweiter Absatz. Die Kosten des Gerichts traegt die Kaeuferin ganz allein."},
                     {},
                     {"equal: equal'Erster Absatz.' delete' Die Kosten des Verfahrens traegt "
                      "der Kaeufer ganz allein.'",
                      "equal: equal'Zweiter Absatz.' insert' Die Kosten des Gerichts traegt "
                      "die Kaeuferin ganz allein.'"}},
        // 2 * 3 / (5 + 3) is exactly the least similarity of a move.
        PipelineCase{"similar_move_at_the_threshold",
                     {"Anfang bleibt.", "Alpha beta gamma delta epsilon", "Mitte bleibt."},
                     {"Anfang bleibt.", "Mitte bleibt.", "Alpha beta gamma"},
                     {},
                     {"equal: equal'Anfang bleibt.'",
                      "delete: move_from#1'Alpha beta gamma' delete' delta epsilon'",
                      "equal: equal'Mitte bleibt.'", "insert: move_to#1'Alpha beta gamma'"}},
        PipelineCase{"short_run_never_moves",
                     {"Anfang bleibt. Schluss.", "Mitte bleibt."},
                     {"Anfang bleibt.", "Mitte bleibt. Schluss."},
                     {},
                     {"equal: equal'Anfang bleibt.' delete' Schluss.'",
                      "equal: equal'Mitte bleibt.' insert' Schluss.'"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Checks the numbered rows and the word counts taken from a finished comparison. Rows follow the
// order of the result paragraphs, and paragraph numbers start at 1, so that 0 can stand for no
// source paragraph.
TEST(Schedule, RowsOfTheWorkedExamples) {
    // A new paragraph gives two rows, one for its text and one for its mark. The text row has no
    // context because nothing precedes it in the paragraph; the mark comes after the text and so
    // has that text as context.
    const auto inserted = compare({"Alt bleibt."}, {"Alt bleibt.", "Neu eins."});
    EXPECT_EQ(rows(inserted), (Lines{"1 ins old'' new'Neu eins.' par2 ctx'' from0",
                                     "2 pbreak_ins old'' new'' par2 ctx'Neu eins.' from0"}));

    // par1 counts paragraphs of the result, where the deleted one still has its place, not
    // paragraphs of the new document.
    const auto deleted = compare({"Ganz alter Text hier.", "Bleibt."}, {"Bleibt."});
    EXPECT_EQ(rows(deleted), (Lines{"1 del old'Ganz alter Text hier.' new'' par1 ctx'' from0",
                                    "2 pbreak_del old'' new'' par1 ctx'Ganz alter Text hier.' "
                                    "from0"}));

    // The refinement first splits off the common "1.1.", so only "2020." and "2021." form the
    // replacement. The context is the old text before the change, here cut down to its last six
    // words: "Der Vertrag zwischen" is gone.
    const auto date = compare({"Der Vertrag zwischen den beiden Parteien beginnt am 1.1.2020."},
                              {"Der Vertrag zwischen den beiden Parteien beginnt am 1.1.2021."});
    EXPECT_EQ(rows(date), (Lines{"1 repl old'2020.' new'2021.' par1 ctx'den beiden Parteien "
                                 "beginnt am 1.1.' from0"}));
    // The cut-off "2020." and "2021." each count as one word, although they are only parts of
    // words in the documents. Eight of nine words stay, 8 / 9 = 88.89 percent.
    EXPECT_EQ(date.words_inserted, 1);
    EXPECT_EQ(date.words_deleted, 1);
    EXPECT_EQ(date.words_total_old, 9);
    EXPECT_NEAR(date.similarity(), 88.888888, 1e-4);

    // Both ends of a move share one row, which stands at the destination: par2 is where the text
    // arrives, from1 where it left. The blank in front of the moved text belongs to the segment
    // but is trimmed in the row.
    const auto moved = compare(
        {"Erster Absatz mit dem Satz: Die Kosten traegt der Kaeufer allein.", "Zweiter Absatz."},
        {"Erster Absatz mit dem Satz:", "Zweiter Absatz. Die Kosten traegt der Kaeufer allein."});
    EXPECT_EQ(rows(moved), (Lines{"1 move old'Die Kosten traegt der Kaeufer allein.' new'Die "
                                  "Kosten traegt der Kaeufer allein.' par2 ctx'Zweiter Absatz.' "
                                  "from1"}));
    // The six words count once, not once for each end, and they are kept out of the inserted and
    // deleted words. Counting them there too would lower the similarity for text that is still
    // present.
    EXPECT_EQ(moved.words_moved, 6);
    EXPECT_EQ(moved.words_inserted, 0);
    EXPECT_EQ(moved.words_deleted, 0);

    // The result has five paragraphs: the source stays as paragraph 2 and the destination is added
    // as paragraph 5. The source therefore yields only the row of its deleted mark, and the text
    // is listed once at paragraph 5, between the row of the deleted mark and that of the inserted
    // one.
    const auto para_move =
        compare({"Erster Absatz bleibt.", "Die Kosten traegt der Kaeufer allein.",
                 "Dritter Absatz bleibt.", "Vierter Absatz bleibt."},
                {"Erster Absatz bleibt.", "Dritter Absatz bleibt.", "Vierter Absatz bleibt.",
                 "Die Kosten traegt der Kaeufer allein."});
    EXPECT_EQ(rows(para_move),
              (Lines{"1 pbreak_del old'' new'' par2 ctx'Die Kosten traegt der Kaeufer allein.' "
                     "from0",
                     "2 move old'Die Kosten traegt der Kaeufer allein.' new'Die Kosten traegt der "
                     "Kaeufer allein.' par5 ctx'' from2",
                     "3 pbreak_ins old'' new'' par5 ctx'Die Kosten traegt der Kaeufer allein.' "
                     "from0"}));
}

// Hands made-up segments straight to build_change_list(), which allows patterns and orders that
// would be hard to provoke through compare().
TEST(Schedule, SegmentPatternsAndContext) {
    using detail::build_change_list;
    // Row 0 is the insertion, so at(1) is the deletion. Its context reads "a b c d e" without
    // "neu", because it is taken from the old side, and the blank at its end is trimmed.
    DiffParagraph p;
    p.segments = {
        {"equal", "a b c ", 0}, {"insert", "neu ", 0}, {"equal", "d e ", 0}, {"delete", "f", 0}};
    EXPECT_EQ(show(build_change_list(inner({p})).at(1)),
              "2 del old'f' new'' par1 ctx'a b c d e' from0");

    // A deletion and an insertion side by side make one replacement in either order. Neighbours
    // are paired from the left and each is used once: "a" takes "b", which leaves "c" as a plain
    // deletion. Contexts again follow the old side, so "alt" shows up in them and "neu" does not.
    DiffParagraph q;
    q.segments = {{"equal", "x ", 0},  {"insert", "neu", 0}, {"delete", "alt", 0},
                  {"equal", " y ", 0}, {"delete", "a", 0},   {"insert", "b", 0},
                  {"delete", "c", 0}};
    EXPECT_EQ(rows(CompareResult{{q}, build_change_list(inner({q}))}),
              (Lines{"1 repl old'alt' new'neu' par1 ctx'x' from0",
                     "2 repl old'a' new'b' par1 ctx'x alt y' from0",
                     "3 del old'c' new'' par1 ctx'x alt y a' from0"}));

    // The inserted mark gives the last row, whose context would be the whole text of 40 + 1 + 59 =
    // 100 characters. It is shortened to the last word, with neither the blank before it nor a
    // remnant of the first word.
    DiffParagraph long_mark;
    long_mark.break_op = "insert";
    long_mark.segments = {{"insert", std::string(40, 'a') + " " + std::string(59, 'b'), 0}};
    EXPECT_EQ(build_change_list(inner({long_mark})).back().context, std::string(59, 'b'));

    // The shared id 7 ties the two ends together across the paragraphs between them. The empty
    // paragraphs give no rows but do count as positions, so the ends are 2 and 5.
    DiffParagraph source, dest;
    source.segments = {{"move_from", "weg hier drei", 7}};
    dest.segments = {{"move_to", "weg hier drei", 7}};
    const auto moves =
        build_change_list(inner({DiffParagraph{}, source, DiffParagraph{}, DiffParagraph{}, dest}));
    // An assertion that ends the test, since the lines below would read past the end of an empty
    // list.
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].paragraph_index, 5);
    EXPECT_EQ(moves[0].move_from_par, 2);
}

// Takes one deleted and one inserted text and cuts off what they share at the beginning and end,
// but only where the cut falls on a word boundary and the shared part is long enough.
TEST(Refinement, SplitCommonAtWordBoundaries) {
    using detail::split_common;
    // Leaves a blank after each run, the last one included, which is why every expected string
    // ends in a blank.
    auto render = [](const std::vector<detail::Run>& runs) {
        std::string out;
        for (const auto& r : runs)
            out += std::string(detail::op_text(r.op)) + "'" + r.text + "' ";
        return out;
    };
    // "1.1.2020" and "1.1.2021" share "1.1.202", but the cut moves back to the last boundary,
    // behind "1.1.". "Vertrags" is shared inside a word and gives no cut, while hyphen and
    // underscore do count as boundaries. Short common parts are not split off: the comma after the
    // year, the brackets of "(a)", and even "abc" against "abc", whereas "gleich" is long enough.
    // In "Straße 1" the ß takes two bytes, so cuts have to respect whole characters.
    const std::vector<std::pair<std::pair<const char*, const char*>, const char*>> cases = {
        {{"1.1.2020", "1.1.2021"}, "equal'1.1.' delete'2020' insert'2021' "},
        {{"31.12.2024,", "31.12.2025,"}, "equal'31.12.' delete'2024,' insert'2025,' "},
        {{"Absatz-3-Regelung", "Absatz-4-Regelung"},
         "equal'Absatz-' delete'3' insert'4' equal'-Regelung' "},
        {{"(a)", "(b)"}, "delete'(a)' insert'(b)' "},
        {{"Vertragsstrafe", "Vertragsklausel"}, "delete'Vertragsstrafe' insert'Vertragsklausel' "},
        {{"foo_bar_baz", "foo_bar_qux"}, "equal'foo_bar_' delete'baz' insert'qux' "},
        {{"gleich", "gleich"}, "equal'gleich' "},
        {{"abc", "abc"}, "delete'abc' insert'abc' "},
        {{"Straße 1", "Straße 2"}, "equal'Straße ' delete'1' insert'2' "},
    };
    for (const auto& [in, expected] : cases) {
        EXPECT_EQ(render(split_common(in.first, in.second)), expected) << in.first;
    }
}

// The same two dates as in the first example above, but in reverse order. The step refines a
// deletion followed by an insertion, so the shared "1.1." stays in both texts here.
TEST(Refinement, InsertionBeforeDeletionStaysUnrefined) {
    DiffParagraph p;
    p.segments = {{"insert", "1.1.2021", 0}, {"delete", "1.1.2020", 0}};
    auto ps = inner({p});
    detail::refine_replacements(ps);
    EXPECT_EQ(show(ps[0]), "equal: insert'1.1.2021' delete'1.1.2020'");
}

// An equal run of only white space between two deletions is absorbed, so the reader sees one
// change and not two. The price is a blank that moves to the deleted side: the old text still
// reads "A Haftung gilt.", the new one changes from two blanks before the full stop to one.
TEST(Coalesce, BlankBetweenLikeChangesJoinsThem) {
    DiffParagraph p;
    p.segments = {{"equal", "A ", 0},
                  {"delete", "Haftung", 0},
                  {"equal", " ", 0},
                  {"delete", "gilt", 0},
                  {"equal", ".", 0}};
    auto ps = inner({p});
    detail::coalesce(ps);
    EXPECT_EQ(show(ps[0]), "equal: equal'A ' delete'Haftung gilt' equal'.'");
}

// A paragraph wholly contained in the other scores 1.0 although only 4 of the 9 words of the
// longer one match. A plain ratio would be 2 * 4 / 13 = 0.62. This lets the first part of a split
// paragraph pair with the whole old one.
TEST(Similarity, ContainmentAndTokens) {
    EXPECT_DOUBLE_EQ(detail::para_similarity("Der Mieter zahlt monatlich.",
                                             "Der Mieter zahlt monatlich. Die Zahlung erfolgt im "
                                             "Voraus."),
                     1.0);
    // Without words on either side a ratio would divide by zero, so two empty texts are set to be
    // equal; one empty text against a filled one scores nothing.
    EXPECT_DOUBLE_EQ(detail::para_similarity("", ""), 1.0);
    EXPECT_DOUBLE_EQ(detail::para_similarity("", "a"), 0.0);
    CompareOptions punct;
    punct.ignore_punctuation = true;
    // Punctuation is stripped from a word, but a token that consists of nothing else keeps its
    // text. Otherwise "-" and "§" would both become empty and match each other.
    EXPECT_EQ(detail::norm_token("Frist,", punct), "Frist");
    EXPECT_EQ(detail::norm_token("-", punct), "-");
    EXPECT_EQ(detail::norm_token("\u00A7", punct), "\u00A7");
    // White space shrinks to one blank even with default options, which is what makes the
    // double_space_equal case come out equal.
    EXPECT_EQ(detail::norm_token("  \t", CompareOptions{}), " ");
    EXPECT_EQ(detail::norm_token("\u0130STANBUL", with_case()), "i\u0307stanbul");
    // Runs of white space are tokens of their own, and the no-break space counts as one. Nothing
    // is dropped, so joining the tokens gives the input back. They are string views and own no
    // text.
    EXPECT_EQ(detail::tokenize("a  b\u00A0c"),
              (std::vector<std::string_view>{"a", "  ", "b", "\u00A0", "c"}));
}

TEST(Statistics, SimilarityAndIdentity) {
    // Two empty documents have no words to divide by and count as fully similar.
    EXPECT_DOUBLE_EQ(compare({}, {}).similarity(), 100.0);
    EXPECT_DOUBLE_EQ(compare({}, {"eins zwei drei vier"}).similarity(), 0.0);
    // Filled by hand to test the formula alone: one of 13 words replaced leaves 12 / 13 = 92.31
    // percent.
    CompareResult r;
    r.words_total_old = r.words_total_new = 13;
    r.words_inserted = r.words_deleted = 1;
    EXPECT_NEAR(r.similarity(), 92.3077, 1e-4);
    EXPECT_TRUE(compare({"Gleich."}, {"Gleich."}).identical());
}

// The format lists run parallel to the paragraph lists, four entries for the old document and
// three for the new one. They are handed over as pointers and have to outlive the call.
TEST(Formats, AssignmentAndCount) {
    ParaFormat h1, h2, body, gone;
    h1.heading = 1;
    h2.heading = 2;
    gone.italic = true;
    const Lines old_p{"Titel", "Text eins.", "Weg damit.", ""};
    const Lines new_p{"Titel", "Text eins.", ""};
    const std::vector<ParaFormat> old_f{h1, body, gone, body};
    const std::vector<ParaFormat> new_f{h2, body, body};
    const auto r = compare(old_p, new_p, CompareOptions{}, &old_f, &new_f);
    // The deleted "Weg damit." sits between the kept paragraphs at index 2, so the result has one
    // paragraph more than the new document.
    ASSERT_EQ(r.paragraphs.size(), 4u);
    // A kept paragraph takes its new format, a deleted one has only its old format to show. The
    // last paragraph has default formats on both sides and is left without a value.
    EXPECT_EQ(r.paragraphs[0].fmt, h2);
    EXPECT_EQ(r.paragraphs[2].fmt, gone);
    EXPECT_FALSE(r.paragraphs[3].fmt.has_value());
    // Only the title counts, with its heading level going from 1 to 2. The italic of the deleted
    // paragraph is no format change, since there is no new paragraph to compare it with.
    EXPECT_EQ(r.format_changes, 1);
    // The switch silences the count alone. The paragraphs still carry their formats, so a
    // rendering of the result keeps its headings.
    CompareOptions ignore;
    ignore.ignore_formatting = true;
    const auto quiet = compare(old_p, new_p, ignore, &old_f, &new_f);
    EXPECT_EQ(quiet.format_changes, 0);
    EXPECT_EQ(quiet.paragraphs[0].fmt, h2);

    // identical() speaks of text only. A caller that wants to know whether anything differs has to
    // look at format_changes as well.
    const Lines same{"Gleich."};
    const std::vector<ParaFormat> a{h1}, b{body};
    const auto fmt_only = compare(same, same, CompareOptions{}, &a, &b);
    EXPECT_TRUE(fmt_only.identical());
    EXPECT_EQ(fmt_only.format_changes, 1);
}

TEST(ParaFormatTest, EffectiveValues) {
    ParaFormat f;
    // Neither size nor bold is set, so both come from the heading level: 28 half-points are 14 pt.
    // An explicit size wins over that, as the 20 below shows.
    f.heading = 2;
    EXPECT_EQ(f.effective_size_halfpt(), 28);
    EXPECT_TRUE(f.effective_bold());
    f.size_halfpt = 20;
    EXPECT_EQ(f.effective_size_halfpt(), 20);
    ParaFormat body;
    // Body text falls back to 22 half-points, or 11 pt, unless the caller passes another default.
    EXPECT_EQ(body.effective_size_halfpt(), 22);
    EXPECT_EQ(body.effective_size_halfpt(20), 20);
    ParaFormat arial;
    arial.font = "Arial";
    // The font takes part in the equality, so a change of font alone makes two formats differ.
    EXPECT_FALSE(arial == body);
}
