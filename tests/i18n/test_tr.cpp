/*
 * Pins down what tr returns for a key, a language and a set of values. Most rules are rows of
 * TrCase that run through the single body of TrLookup, grouped into fallback, placeholders and
 * stray braces. Rows whose key is missing from the table use the key itself as the text, which
 * allows placeholder rules to be tried on made-up texts. The TrShape tests compare whole texts as
 * they are put together from real entries, and the last test calls tr from several threads at
 * once.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "lumenta/i18n/i18n.h"

namespace lumenta::i18n {
namespace {

// One row of the tables below. `name` becomes part of the test's name, so it must be unique within
// its suite and consist of letters, digits and underscores.
struct TrCase {
    const char* name;
    std::string key;
    std::string lang;
    // The order matters when a name occurs twice: the first value is used.
    TrArgs values;
    std::string expected;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// TrCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const TrCase& c, std::ostream* os) {
    *os << c.name;
}

class TrLookup : public ::testing::TestWithParam<TrCase> {};

// The message repeats key and language because the name of a row alone does not tell which text
// was asked for.
TEST_P(TrLookup, GivesExpectedText) {
    const TrCase& c = GetParam();
    EXPECT_EQ(tr(c.key, c.lang, c.values), c.expected)
        << "key \"" << c.key << "\", language \"" << c.lang << "\"";
}

// Keys that the table lacks come back as themselves, so they double as free-form texts for
// the placeholder rules.
INSTANTIATE_TEST_SUITE_P(
    Fallback, TrLookup,
    ::testing::Values(
        TrCase{"german", "err_title", "de", {}, "Fehler beim Vergleich"},
        TrCase{"english", "err_title", "en", {}, "Comparison error"},
        TrCase{"french", "err_title", "fr", {}, "Erreur lors de la comparaison"},
        TrCase{"unknown_language_gives_english", "err_title", "xx", {}, "Comparison error"},
        TrCase{"empty_language_gives_english", "err_title", "", {}, "Comparison error"},
        TrCase{"codes_are_case_sensitive", "err_title", "DE", {}, "Comparison error"},
        TrCase{"missing_key_gives_key", "no_such_key", "de", {}, "no_such_key"},
        TrCase{"missing_key_keeps_braces", "total {n}", "de", {}, "total {n}"},
        TrCase{"missing_key_is_formatted", "total {n}", "fr", {{"n", 7LL}}, "total 7"}),
    [](const auto& info) { return std::string(info.param.name); });

// Filling is all or nothing: with only i given, res_stats keeps even "{i}", while a value that no
// placeholder asks for does no harm. Inserted values are not scanned again, so braces inside them
// survive. The integer 9007199254740993 is 2^53 + 1, which a double cannot hold, so a detour
// through floating point would change its last digit.
INSTANTIATE_TEST_SUITE_P(
    Placeholders, TrLookup,
    ::testing::Values(
        TrCase{"integer_value", "res_changes", "en", {{"n", 3LL}}, "RESULT: 3 differences found."},
        TrCase{"no_values_keeps_placeholder",
               "res_changes",
               "en",
               {},
               "RESULT: {n} differences found."},
        TrCase{"all_values",
               "res_stats",
               "de",
               {{"i", 12LL}, {"d", 3LL}, {"m", 0LL}, {"s", std::string("87.5")}},
               "Eingefügt: 12 Wörter, gelöscht: 3 Wörter, lediglich verschoben: 0 Wörter, "
               "Übereinstimmung: 87.5 %."},
        TrCase{"missing_value_leaves_text_unformatted",
               "res_stats",
               "de",
               {{"i", 12LL}},
               "Eingefügt: {i} Wörter, gelöscht: {d} Wörter, lediglich verschoben: {m} Wörter, "
               "Übereinstimmung: {s} %."},
        TrCase{"unused_value_changes_nothing", "log_done", "de", {{"n", 3LL}}, "Abgeschlossen."},
        TrCase{"unused_values_beside_used_ones",
               "kind_move",
               "en",
               {{"x", 1LL}, {"p", std::string("?")}, {"y", std::string("{")}},
               "Move (from paragraph ?)"},
        TrCase{"text_value_inserted_verbatim",
               "doc_author_named",
               "en",
               {{"a", std::string("Dr. {Name} & Partner")}},
               "Author of changes: Dr. {Name} & Partner."},
        TrCase{"negative_and_large_integers",
               "{a} {b}",
               "de",
               {{"a", -12LL}, {"b", 9007199254740993LL}},
               "-12 9007199254740993"},
        TrCase{"placeholder_used_twice", "{n}/{n}", "de", {{"n", 4LL}}, "4/4"},
        TrCase{"first_of_duplicate_names_wins", "{n}", "de", {{"n", 1LL}, {"n", 2LL}}, "1"},
        TrCase{"names_with_digits_and_underscores",
               "{file_2}",
               "de",
               {{"file_2", std::string("b.docx")}},
               "b.docx"},
        TrCase{"value_is_not_formatted_again", "{v}", "de", {{"v", std::string("{v}")}}, "{v}"}),
    [](const auto& info) { return std::string(info.param.name); });

// Any brace that is not part of "{name}" makes formatting fail: the text comes back as it is.
INSTANTIATE_TEST_SUITE_P(
    StrayBraces, TrLookup,
    ::testing::Values(TrCase{"lone_open", "a { b {n}", "de", {{"n", 1LL}}, "a { b {n}"},
                      TrCase{"lone_close", "a } b {n}", "de", {{"n", 1LL}}, "a } b {n}"},
                      TrCase{"unclosed_at_end", "{n} {n", "de", {{"n", 1LL}}, "{n} {n"},
                      TrCase{"doubled_braces", "{{n}}", "de", {{"n", 1LL}}, "{{n}}"},
                      TrCase{"doubled_open", "{{ {n}", "de", {{"n", 1LL}}, "{{ {n}"},
                      TrCase{"empty_braces", "{} {n}", "de", {{"n", 1LL}}, "{} {n}"},
                      TrCase{"format_spec", "{n:>3}", "de", {{"n", 1LL}}, "{n:>3}"},
                      TrCase{"space_in_name", "{n }", "de", {{"n", 1LL}}, "{n }"},
                      TrCase{"non_ascii_name", "{ä}", "de", {{"ä", 1LL}}, "{ä}"}),
    [](const auto& info) { return std::string(info.param.name); });

// Compares complete literals, so a lost trailing space or line break shows. Text is appended
// directly to the prefixes "hint" and "created".
TEST(TrShape, LineBreaksAndTrailingSpacesSurvive) {
    EXPECT_EQ(tr("drop_hint", "de"),
              "Datei hierher ziehen\noder klicken zur Auswahl\n(DOCX, DOC, RTF, TXT, PDF)");
    EXPECT_EQ(tr("drop_hint", "en"),
              "Drag file here\nor click to select\n(DOCX, DOC, RTF, TXT, PDF)");
    EXPECT_EQ(tr("hint", "de"), "Hinweis: ");
    EXPECT_EQ(tr("hint", "en"), "Note: ");
    EXPECT_EQ(tr("created", "de"), "Erstellt: ");
    EXPECT_EQ(tr("created", "en"), "Created: ");
}

TEST(TrShape, RevisionQuestionReadsAsOneSentenceInEnglish) {
    // Both names joined into one value, the longest form that the placeholder "docs" takes in this
    // test.
    const std::string both = tr("rev_doc_old", "en") + " / " + tr("rev_doc_new", "en");
    EXPECT_EQ(tr("rev_question", "en", {{"docs", both}}),
              "The source document / comparison document already contains tracked changes. "
              "Which version should the comparison be based on?");
}

// Spells out the German sentence in full; for the other languages it is enough that nothing stays
// unfilled.
TEST(TrShape, MakerLineFillsAllSixParticulars) {
    const TrArgs maker = {{"p", std::string("ParaLoom®")},
                          {"c", std::string("ORVEL Projektentwicklung GmbH")},
                          {"a", std::string("Mustergasse 12, 1010 Wien")},
                          {"f", std::string("FN 512345 k")},
                          {"g", std::string("Handelsgericht Wien")},
                          {"w", std::string("paraloom.example")}};
    EXPECT_EQ(tr("doc_created", "de", maker),
              "Erstellt mit ParaLoom®, einem Produkt der ORVEL Projektentwicklung GmbH, "
              "Mustergasse 12, 1010 Wien, FN 512345 k, Firmenbuchgericht Handelsgericht Wien. "
              "Weitere Informationen unter paraloom.example.");
    for (const auto& [lang, name] : LANGUAGES) {
        const std::string text = tr("doc_created", lang, maker);
        // One missing value would leave the whole text unformatted, so the absence of any opening
        // brace shows that all the names in this language were matched.
        EXPECT_EQ(text.find('{'), std::string::npos) << lang << ": " << text;
        EXPECT_NE(text.find("paraloom.example"), std::string::npos) << lang << ": " << text;
    }
}

// The window thread and the comparison worker look texts up at the same time without a lock.
TEST(TrConcurrency, ParallelLookupsAgree) {
    // One slot per thread, created before the first thread starts. The vector is not resized
    // afterwards and each thread writes only its own slot, so the results need no lock.
    std::vector<std::string> results(8);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < results.size(); ++t) {
        // `t` is captured by value because the loop changes it while the threads run; `results`
        // outlives them and is captured by reference.
        threads.emplace_back([&results, t] {
            std::string last;
            for (int i = 0; i < 2000; ++i) {
                // The remainder spreads the threads over the languages and wraps around if there
                // are fewer languages than threads.
                last = tr("res_changes", LANGUAGES[t % LANGUAGES.size()].first,
                          {{"n", static_cast<long long>(i)}});
            }
            results[t] = last;
        });
    }
    // Every thread must be joined before the results are read, and before the vector is destroyed,
    // since destroying a joinable std::thread ends the program.
    for (auto& thread : threads) {
        thread.join();
    }
    for (std::size_t t = 0; t < results.size(); ++t) {
        // The loop ends with i = 1999. This check is needed beside the next one: if tr left the
        // placeholder unfilled in both calls, the two texts would still be equal.
        EXPECT_NE(results[t].find("1999"), std::string::npos) << results[t];
        EXPECT_EQ(results[t],
                  tr("res_changes", LANGUAGES[t % LANGUAGES.size()].first, {{"n", 1999LL}}));
    }
}

}  // namespace
}  // namespace lumenta::i18n
