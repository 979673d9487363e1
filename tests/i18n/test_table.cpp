// Checks every text of the translation table against the rules its callers rely on.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "lumenta/i18n/i18n.h"
#include "lumenta/i18n/table.h"

namespace lumenta::i18n::detail {
namespace {

// Copies the entries of the five groups into one new list. A key defined in two groups stays in it
// twice, and the test of the key list relies on that to notice duplicates.
std::vector<Entry> all_entries() {
    std::vector<Entry> all;
    for (const auto group :
         {window_entries(), run_entries(), update_entries(), document_entries(), proof_entries()}) {
        all.insert(all.end(), group.begin(), group.end());
    }
    return all;
}

// Placeholder names in order of appearance; `stray` is set when a brace is not part of one.
struct Placeholders {
    // A multiset, so that repetition counts: a text with "{n}/{n}" holds n twice and does not
    // equal one that holds it once.
    std::multiset<std::string> names;
    // Once set it stays set, but the scan goes on, so the names behind a stray brace are still
    // collected.
    bool stray = false;
};

// Scans the text once from left to right. In "Move {p}" the brace is at 5, `end` runs from 6 to 7,
// the name "p" is stored, and `pos` jumps to 7 so that the loop goes on behind the closing brace.
Placeholders placeholders_of(std::string_view text) {
    Placeholders found;
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        // The closing brace of a complete placeholder is jumped over below, so one that is met
        // here has no opening partner.
        if (text[pos] == '}') {
            found.stray = true;
        } else if (text[pos] == '{') {
            std::size_t end = pos + 1;
            // Only a to z and the underscore count as parts of a name. This is narrower than what
            // tr fills: "{file_2}" works there, but here its digit ends the name and makes both
            // braces stray.
            while (end < text.size() &&
                   ((text[end] >= 'a' && text[end] <= 'z') || text[end] == '_')) {
                ++end;
            }
            // Three cases end here: an empty name, a text that stops inside the name, and a
            // foreign character. The length is tested before text[end] is read. Scanning resumes
            // right behind the opening brace, so "{a{n}" is marked stray and still yields n.
            if (end == pos + 1 || end == text.size() || text[end] != '}') {
                found.stray = true;
                continue;
            }
            found.names.insert(std::string(text.substr(pos + 1, end - pos - 1)));
            pos = end;
        }
    }
    return found;
}

// Walks from lead byte to lead byte. Each step takes the length from the lead byte and then
// requires that many bytes less one of the continuation form. An empty text passes.
bool is_valid_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        // The cast matters where char is signed: a byte from 0x80 up would be negative there and
        // pass the test for ASCII.
        const auto b = static_cast<unsigned char>(s[i]);
        // The top bits of the lead byte give the length: for "ü", bytes C3 BC, 0xC3 >> 5 is 6,
        // hence two bytes. A continuation byte in lead position, such as BC, matches no row and
        // gives 0.
        const std::size_t len = b < 0x80           ? 1
                                : (b >> 5) == 0x6  ? 2
                                : (b >> 4) == 0xE  ? 3
                                : (b >> 3) == 0x1E ? 4
                                                   : 0;
        // This must come before the loop below, which reads up to s[i + len - 1]. A character cut
        // off at the end of the text is refused here.
        if (len == 0 || i + len > s.size()) {
            return false;
        }
        for (std::size_t k = 1; k < len; ++k) {
            // Continuation bytes have the form 10xxxxxx, so the two top bits kept by the mask must
            // give 0x80.
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += len;
    }
    return true;
}

// Needs a non-empty text: with size 0, s.size() - 1 wraps around and substr throws. The no-break
// space takes two bytes in UTF-8, so pieces of one and of two bytes are compared at both ends.
bool starts_or_ends_with_space(std::string_view s) {
    const auto is_space = [](std::string_view piece) {
        return piece == " " || piece == "\n" || piece == "\t" || piece == "\u00A0";
    };
    // The size test in front of the two-byte pieces keeps s.size() - 2 from wrapping around for a
    // text of one byte.
    return is_space(s.substr(0, 1)) || is_space(s.substr(s.size() - 1)) ||
           (s.size() >= 2 && (is_space(s.substr(0, 2)) || is_space(s.substr(s.size() - 2))));
}

// The city's name by language code. CITY.at throws for a code without a row, so a language added
// to LANGUAGES needs one here too.
const std::map<std::string_view, std::string_view> CITY = {
    {"de", "Wien"},  {"en", "Vienna"}, {"fr", "Vienne"}, {"it", "Vienna"}, {"es", "Viena"},
    {"pt", "Viena"}, {"nl", "Wenen"},  {"pl", "Wiedeń"}, {"tr", "Viyana"},
};

// Calls `check(key, lang, text)` for every text of the table.
template <typename Check>
void for_each_text(Check check) {
    for (const Entry& entry : all_entries()) {
        for (const auto& [lang, name] : LANGUAGES) {
            check(entry.key, lang, text_for(entry.texts, lang));
        }
    }
}

// Compares the list with the table in both directions, so adding or removing a key means changing
// the list and the three counts below it.
TEST(Table, HoldsTheKeysCallersLookUp) {
    const std::set<std::string_view> expected = {
        "author_label",
        "author_ph",
        "btn_compare",
        "btn_open",
        "btn_reset",
        "col_kind",
        "col_new",
        "col_nr",
        "col_old",
        "col_par",
        "created",
        "disclaimer",
        "disclaimer_title",
        "doc_appendix",
        "doc_author_named",
        "doc_author_none",
        "doc_changes",
        "doc_created",
        "doc_fmt_changes",
        "doc_new",
        "doc_old",
        "doc_scope",
        "doc_scope_identical",
        "doc_summary",
        "doc_time",
        "doc_version",
        "drop_hint",
        "drop_new",
        "drop_old",
        "err_msg",
        "err_title",
        "filter_docx",
        "filter_pdf",
        "fmt_both",
        "fmt_docx",
        "fmt_pdf",
        "format",
        "hint",
        "ignore_case",
        "ignore_format",
        "ignore_punct",
        "kind_del",
        "kind_ins",
        "kind_move",
        "kind_pbreak_del",
        "kind_pbreak_ins",
        "kind_repl",
        "language",
        "legend",
        "legend_deleted",
        "legend_inserted",
        "legend_moved",
        "legend_title",
        "legend_word_deleted",
        "legend_word_inserted",
        "legend_word_moved",
        "link_imprint",
        "link_opensource",
        "link_privacy",
        "link_terms",
        "log_compare",
        "log_docx",
        "log_done",
        "log_pdf",
        "log_read_new",
        "log_read_old",
        "ocr_result_hint",
        "opt_case",
        "opt_format",
        "opt_off",
        "opt_on",
        "opt_punct",
        "options",
        "options_title",
        "os_intro",
        "os_lgpl_note",
        "os_outro",
        "out_fallback",
        "page",
        "pbreak_del_marker",
        "pbreak_ins_marker",
        "report_detail",
        "report_label",
        "report_summary",
        "res_changes",
        "res_identical",
        "res_stats",
        "rev_cancel",
        "rev_doc_new",
        "rev_doc_old",
        "rev_note_final",
        "rev_note_original",
        "rev_pdf_notice",
        "rev_question",
        "rev_title",
        "rev_use_final",
        "rev_use_original",
        "save_as",
        "subtitle",
        "summary_deleted",
        "summary_format",
        "summary_inserted",
        "summary_moved",
        "summary_similarity",
        "summary_title",
        "swap",
        "target_choose",
        "target_fixed",
        "target_label",
        "target_new",
        "target_old",
        "upd_available_auto",
        "upd_available_manual",
        "upd_check_now",
        "upd_failed",
        "upd_mode_auto",
        "upd_mode_label",
        "upd_mode_manual",
        "upd_none",
        "upd_title",
        // the proof in the result documents
        "verify_label",
        "verify_none",
        "verify_done",
        "verify_failed",
        "verify_both_ok",
        "verify_accept_ok",
        "verify_reject_ok",
        "verify_accept_bad",
        "verify_reject_bad",
        "verify_accept_order",
        "verify_reject_order",
        "verify_pdf_ok",
        "verify_pdf_bad",
        "verify_excepted",
        "verify_end",
        "verify_empty",
        "evidence_label",
        "evidence_value",
        "cov_title",
        "cov_none",
        "cov_side",
        "cov_note",
        "cov_headers_footers",
        "cov_notes",
        "cov_comments",
        "cov_text_boxes",
        "cov_images",
        "cov_charts",
        "cov_objects",
        "cov_formulas",
        "cov_unmarked",
        "cov_pdf_pages",
        "cov_pdf_pages_count",
        "cov_pdf_repeated",
    };
    // The set swallows a name that is listed twice, so its size shows a slip in the list itself.
    // ASSERT stops here, before the table is measured against a wrong list.
    ASSERT_EQ(expected.size(), 154u);

    const std::vector<Entry> entries = all_entries();
    // A multiset, because a plain set would hide a key that two entries share.
    std::multiset<std::string_view> keys;
    for (const Entry& entry : entries) {
        keys.insert(entry.key);
    }
    EXPECT_EQ(entries.size(), 154u);
    EXPECT_EQ(size(), 154u);
    for (const std::string_view key : expected) {
        // Each key must stand in the groups exactly once and must also be reachable through find,
        // the way the other tests get at single texts.
        EXPECT_EQ(keys.count(key), 1u) << key;
        EXPECT_NE(find(key), nullptr) << key;
    }
    // The opposite direction names the surplus key, where the counts above would only say that
    // there is one.
    for (const std::string_view key : keys) {
        EXPECT_TRUE(expected.count(key)) << "unexpected key " << key;
    }
}

// Digits are refused as well as capitals, so "page2" would fail.
TEST(Table, KeysAreLowerCaseWordsJoinedByUnderscores) {
    for (const Entry& entry : all_entries()) {
        const std::string_view key = entry.key;
        const bool chars_ok = std::all_of(
            key.begin(), key.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; });
        // The empty test comes first because front() and back() need at least one character. It
        // also catches the empty key, for which all_of above is true.
        const bool joins_ok = !key.empty() && key.front() != '_' && key.back() != '_' &&
                              key.find("__") == std::string_view::npos;
        EXPECT_TRUE(chars_ok && joins_ok) << key;
    }
}

TEST(Table, EveryTextIsNonEmptyUtf8WithoutStrayWhiteSpace) {
    for_each_text([](std::string_view key, std::string_view lang, std::string_view text) {
        // ASSERT leaves only the lambda, so the remaining texts are still checked. It has to come
        // first, since starts_or_ends_with_space needs a non-empty text.
        ASSERT_FALSE(text.empty()) << key << "/" << lang;
        EXPECT_TRUE(is_valid_utf8(text)) << key << "/" << lang;
        EXPECT_EQ(text.find("  "), std::string_view::npos) << key << "/" << lang << ": " << text;
        // These two are prefixes that end with a space on purpose. PrefixesEndWithExactlyOneSpace
        // checks them instead.
        if (key != "hint" && key != "created") {
            EXPECT_FALSE(starts_or_ends_with_space(text))
                << key << "/" << lang << ": [" << text << "]";
        }
        // The only text that may contain line breaks; DropHintHasThreeLines fixes how many.
        if (key != "drop_hint") {
            EXPECT_EQ(text.find('\n'), std::string_view::npos) << key << "/" << lang;
        }
    });
}

// Ties the German texts to the names listed here. The next test ties every other language to the
// German text, so the two together cover the whole table.
TEST(Table, GermanPlaceholdersAreTheOnesCallersFill) {
    const std::map<std::string_view, std::multiset<std::string>> expected = {
        {"res_changes", {"n"}},
        {"res_stats", {"i", "d", "m", "s"}},
        {"out_fallback", {"d"}},
        {"rev_question", {"docs"}},
        {"upd_available_auto", {"v"}},
        {"upd_available_manual", {"v"}},
        {"doc_created", {"p", "c", "a", "f", "g", "w"}},
        {"doc_author_named", {"a"}},
        {"kind_move", {"p"}},
        {"summary_similarity", {"s"}},
        {"verify_accept_bad", {"n", "e", "f"}},
        {"verify_reject_bad", {"n", "e", "f"}},
        {"verify_pdf_bad", {"n", "e", "f"}},
        {"verify_accept_order", {"n", "e", "f"}},
        {"verify_reject_order", {"n", "e", "f"}},
        {"verify_excepted", {"n"}},
        {"evidence_label", {"d"}},
        {"evidence_value", {"h", "b", "f"}},
        {"cov_side", {"d", "l"}},
        {"cov_note", {"d", "t"}},
        {"cov_headers_footers", {"n"}},
        {"cov_notes", {"n"}},
        {"cov_comments", {"n"}},
        {"cov_text_boxes", {"n"}},
        {"cov_images", {"n"}},
        {"cov_charts", {"n"}},
        {"cov_objects", {"n"}},
        {"cov_formulas", {"n"}},
        {"cov_unmarked", {"n"}},
        {"cov_pdf_pages", {"n", "p"}},
        {"cov_pdf_pages_count", {"n"}},
    };
    for (const Entry& entry : all_entries()) {
        const auto it = expected.find(entry.key);
        // A key without a row must have no placeholder at all, so a new placeholder fails until
        // its key is listed above.
        const std::multiset<std::string> want =
            it == expected.end() ? std::multiset<std::string>{} : it->second;
        EXPECT_EQ(placeholders_of(entry.texts.de).names, want) << entry.key;
    }
}

// Comparing multisets leaves the order free, so a translation may move its placeholders, but it
// may not drop, add or repeat one.
TEST(Table, EveryLanguageHasTheGermanPlaceholdersAndNoStrayBraces) {
    for_each_text([](std::string_view key, std::string_view lang, std::string_view text) {
        const Placeholders german = placeholders_of(find(key)->de);
        const Placeholders found = placeholders_of(text);
        // A single stray brace makes tr return the whole text unformatted, with every placeholder
        // still visible, so none is allowed in any language.
        EXPECT_FALSE(found.stray) << key << "/" << lang << ": " << text;
        EXPECT_EQ(found.names, german.names) << key << "/" << lang << ": " << text;
    });
}

TEST(Table, PrefixesEndWithExactlyOneSpace) {
    for (const std::string_view key : {"hint", "created"}) {
        for (const auto& [lang, name] : LANGUAGES) {
            const std::string_view text = text_for(*find(key), lang);
            // Two bytes at least, so that `body` below keeps one character for back() to read.
            ASSERT_GE(text.size(), 2u);
            EXPECT_EQ(text.back(), ' ') << key << "/" << lang;
            // With one space cut off, what is left must not end in another: "Note: " becomes
            // "Note:" and passes, while a text with two spaces at the end would fail.
            const std::string_view body = text.substr(0, text.size() - 1);
            EXPECT_FALSE(body.back() == ' ' || body.ends_with("\u00A0")) << key << "/" << lang;
        }
    }
}

TEST(Table, DropHintHasThreeLines) {
    for (const auto& [lang, name] : LANGUAGES) {
        const std::string_view text = text_for(*find("drop_hint"), lang);
        // Two line breaks make three lines. Since they may not be adjacent, the middle line cannot
        // be empty, and the last must be the same list of formats in every language.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << lang;
        EXPECT_EQ(text.find("\n\n"), std::string_view::npos) << lang;
        EXPECT_TRUE(text.ends_with("\n(DOCX, DOC, RTF, TXT, PDF)")) << lang;
    }
}

// The names are put into the middle of the English rev_question, as in "The source document /
// comparison document already contains", so they must start with a small letter.
TEST(Table, EnglishDocumentNamesFitInsideTheRevisionQuestion) {
    for (const std::string_view key : {"rev_doc_old", "rev_doc_new"}) {
        const std::string_view text = find(key)->en;
        EXPECT_TRUE(text.front() >= 'a' && text.front() <= 'z') << key << ": " << text;
    }
}

// A text that names the maker's city names it in its own language; no other text names it (the
// address placeholder of the maker line brings its own).
TEST(Table, CityIsNamedInTheTextsLanguage) {
    for (const Entry& entry : all_entries()) {
        // The German text decides for all languages whether the entry has to name the city.
        const bool german_names_city = entry.texts.de.find("Wien") != std::string_view::npos;
        for (const auto& [lang, name] : LANGUAGES) {
            const std::string_view text = text_for(entry.texts, lang);
            // Postcode and city together, for example "1010 Vienna" for English.
            const std::string address = "1010 " + std::string(CITY.at(lang));
            if (german_names_city) {
                EXPECT_NE(text.find(address), std::string_view::npos) << entry.key << "/" << lang;
                // German is left out because "1010 Wien" is its own address. The search is for the
                // postcode with the city, not for "Wien" alone, because the court in the
                // disclaimer keeps its German name in every language.
                if (lang != "de") {
                    EXPECT_EQ(text.find("1010 Wien"), std::string_view::npos)
                        << entry.key << "/" << lang;
                }
            } else {
                // Tries every spelling, not just that of the text's language, so an untranslated
                // "Wien" in a French text is found as well.
                for (const auto& [other, city] : CITY) {
                    EXPECT_EQ(text.find(city), std::string_view::npos)
                        << entry.key << "/" << lang << " names " << city;
                }
            }
        }
    }
}

TEST(Table, DisclaimerCarriesTheMakersParticularsInEveryLanguage) {
    for (const auto& [lang, name] : LANGUAGES) {
        const std::string_view text = text_for(*find("disclaimer"), lang);
        // The street part stops behind the postcode because the city after it differs by language.
        // The court is expected in German everywhere, and the last part includes the closing
        // bracket.
        for (const std::string_view part :
             {"ParaLoom", "ORVEL Projektentwicklung GmbH", "Mustergasse 12, 1010 ", "FN 512345 k",
              "Handelsgericht Wien, paraloom.example)"}) {
            EXPECT_NE(text.find(part), std::string_view::npos) << lang << " lacks " << part;
        }
    }
}

TEST(Table, ProductNameStaysPlainText) {
    for (const Entry& entry : all_entries()) {
        // The German text again sets the rule: only where it has the name must the other languages
        // have it, in the same spelling.
        if (entry.texts.de.find("ParaLoom") == std::string_view::npos) {
            continue;
        }
        for (const auto& [lang, name] : LANGUAGES) {
            EXPECT_NE(text_for(entry.texts, lang).find("ParaLoom"), std::string_view::npos)
                << entry.key << "/" << lang;
        }
    }
    // This text must carry the sign directly behind the name, which the loop above does not ask
    // for.
    for (const auto& [lang, name] : LANGUAGES) {
        EXPECT_NE(text_for(*find("author_ph"), lang).find("ParaLoom®"), std::string_view::npos)
            << lang;
    }
}

// French sets a no-break space before : ; ? ! and %, so that the sign never starts a line.
TEST(Table, FrenchHighPunctuationUsesNoBreakSpace) {
    for (const Entry& entry : all_entries()) {
        const std::string_view text = entry.texts.fr;
        // Each pattern starts with an ordinary space. A no-break space consists of other bytes and
        // does not match, so "Note" followed by one and a colon passes.
        for (const std::string_view bad : {" :", " ;", " ?", " !", " %"}) {
            EXPECT_EQ(text.find(bad), std::string_view::npos) << entry.key << ": " << text;
        }
    }
}

}  // namespace
}  // namespace lumenta::i18n::detail
