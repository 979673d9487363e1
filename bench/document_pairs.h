/*
 * Makes paragraphs of German contract-like filler and derives a changed copy from them, so that a
 * comparison gets an old and a new side with known kinds of difference. Words and numbers form
 * paragraphs, paragraphs form a document, and the two pair builders walk the old document,
 * copying, editing, dropping, adding or moving its paragraphs. Every random choice draws from one
 * shared engine, so a result depends on the seed and also on the calls made before it on the same
 * generator.
 */
#pragma once

// Generator of large, contract-like document pairs for the benchmarks. Deterministic for a
// given seed.

#include <random>
#include <string>
#include <vector>

namespace bench {

// The two sides may differ in length, so equal indexes need not mean matching paragraphs.
struct DocumentPair {
    std::vector<std::string> old_paragraphs;
    std::vector<std::string> new_paragraphs;
};

class ContractGenerator {
  public:
    explicit ContractGenerator(unsigned seed) : rng_(seed) {}

    std::string word() {
        static const std::vector<std::string> words = {"der",
                                                       "die",
                                                       "das",
                                                       "und",
                                                       "oder",
                                                       "Vertrag",
                                                       "Auftragnehmer",
                                                       "Auftraggeber",
                                                       "Leistung",
                                                       "Vergütung",
                                                       "gemäß",
                                                       "Absatz",
                                                       "Frist",
                                                       "Kündigung",
                                                       "schriftlich",
                                                       "innerhalb",
                                                       "von",
                                                       "Tagen",
                                                       "nach",
                                                       "Zugang",
                                                       "Rechnung",
                                                       "zuzüglich",
                                                       "Umsatzsteuer",
                                                       "Haftung",
                                                       "für",
                                                       "Schäden",
                                                       "ausgeschlossen",
                                                       "soweit",
                                                       "nicht",
                                                       "vorsätzlich",
                                                       "grob",
                                                       "fahrlässig",
                                                       "verursacht",
                                                       "Gewährleistung",
                                                       "beträgt",
                                                       "Monate",
                                                       "ab",
                                                       "Abnahme",
                                                       "Parteien",
                                                       "vereinbaren",
                                                       "Gerichtsstand",
                                                       "Wien",
                                                       "Vertraulichkeit",
                                                       "Informationen",
                                                       "Dritten",
                                                       "weitergegeben",
                                                       "werden",
                                                       "ist",
                                                       "sind",
                                                       "hat",
                                                       "den",
                                                       "dem",
                                                       "zu",
                                                       "im",
                                                       "mit",
                                                       "auf",
                                                       "bei",
                                                       "eine",
                                                       "einer",
                                                       "Mieter",
                                                       "Vermieter",
                                                       "Miete",
                                                       "monatlich",
                                                       "Voraus",
                                                       "Kaution",
                                                       "Nebenkosten",
                                                       "Zahlung",
                                                       "erfolgt",
                                                       "Konto",
                                                       "Verzug",
                                                       "Zinsen",
                                                       "Prozent",
                                                       "jährlich"};
        // The size of the list enters the index, so adding or removing a word changes the texts
        // that a given seed yields.
        return words[rng_() % words.size()];
    }

    // Picks one of three shapes with equal chance. The amount and the § form hold a space, so they
    // count as two words when a paragraph is later split at spaces.
    std::string number() {
        switch (rng_() % 3) {
            case 0:
                // The day stops at 28 so that the date exists in each month, February included;
                // the years run from 2020 to 2027.
                return std::to_string(1 + rng_() % 28) + "." + std::to_string(1 + rng_() % 12) +
                       "." + std::to_string(2020 + rng_() % 8);
            case 1:
                // Whole euros from 100 to 9999: the remainder is at most 9899, plus 100.
                return "EUR " + std::to_string(100 + rng_() % 9900) + ",00";
            default:
                return "§ " + std::to_string(1 + rng_() % 40);
        }
    }

    // Joins `words` tokens with single spaces and hangs the full stop on the last one. A count of
    // zero or less gives just ".".
    std::string paragraph(int words) {
        std::string p;
        for (int k = 0; k < words; ++k) {
            if (k > 0)
                p += ' ';
            // About one token in twelve is a number, so a paragraph of 33 tokens holds two or
            // three of them on average.
            p += (rng_() % 12 == 0) ? number() : word();
        }
        p += '.';
        return p;
    }

    // Headings count towards `paragraphs`: 60 asked for means 3 headings and 57 body paragraphs.
    std::vector<std::string> document(int paragraphs, int words_per_paragraph) {
        std::vector<std::string> doc;
        // The count must not be negative: the cast would turn -1 into a huge size, and reserve
        // throws length_error for it.
        doc.reserve(static_cast<std::size_t>(paragraphs));
        for (int k = 0; k < paragraphs; ++k) {
            // A heading opens each block of 25: k = 0, 25 and 50 give "§ 1", "§ 2" and "§ 3", each
            // followed by two random words.
            if (k % 25 == 0) {
                doc.push_back("§ " + std::to_string(k / 25 + 1) + " " + word() + " " + word());
            } else {
                // The length varies by five either way: for 33 the draw of 0 to 10 gives 28 to 38
                // tokens.
                doc.push_back(paragraph(words_per_paragraph - 5 + static_cast<int>(rng_() % 11)));
            }
        }
        return doc;
    }

    // One or two words of the paragraph replaced, inserted or removed.
    std::string slight_edit(const std::string& p) {
        // The text is split at spaces, changed as a list of words and joined again, which restores
        // the untouched words exactly because the generator puts one space between them.
        std::vector<std::string> words;
        std::size_t start = 0;
        // The loop runs one step past the last character so that the final word is stored too,
        // although no space follows it. In "ab c." the space at 2 closes "ab" and the end at 5
        // closes "c.".
        for (std::size_t k = 0; k <= p.size(); ++k) {
            if (k == p.size() || p[k] == ' ') {
                words.push_back(p.substr(start, k - start));
                start = k + 1;
            }
        }
        const int edits = 1 + static_cast<int>(rng_() % 2);
        // The size is tested before each edit, so removals cannot shrink a text below two words. A
        // text of two words comes back unchanged; one of three words that loses a word in the
        // first edit gets no second.
        for (int e = 0; e < edits && words.size() > 2; ++e) {
            // Ranges from 1 to the last index, so the first word always stays in place.
            const auto at = 1 + rng_() % (words.size() - 1);
            switch (rng_() % 3) {
                case 0:
                    // The draw can hit the word already there, in which case this edit changes
                    // nothing. The full stop belongs to the last word and goes with it when that
                    // word is replaced.
                    words[at] = rng_() % 2 ? number() : word();
                    break;
                case 1:
                    // Inserts before `at`, hence neither in front of the first word nor after the
                    // last.
                    words.insert(words.begin() + static_cast<long>(at), word());
                    break;
                default:
                    words.erase(words.begin() + static_cast<long>(at));
                    break;
            }
        }
        std::string out;
        for (const auto& w : words)
            out += (out.empty() ? "" : " ") + w;
        return out;
    }

    // A revision with about `rate` of the paragraphs touched: slight edits mostly, some
    // paragraphs inserted, deleted or moved elsewhere.
    DocumentPair revision(int paragraphs, int words_per_paragraph, double rate) {
        DocumentPair pair;
        pair.old_paragraphs = document(paragraphs, words_per_paragraph);
        std::vector<std::string> moved;
        // The rate becomes a count out of 1000: 0.02 gives 20, so the draws 0 to 19 touch a
        // paragraph and 20 to 999 copy it as it is. Fractions below a thousandth are cut off.
        const auto threshold = static_cast<unsigned>(rate * 1000.0);
        for (const auto& p : pair.old_paragraphs) {
            if (rng_() % 1000 >= threshold) {
                pair.new_paragraphs.push_back(p);
                continue;
            }
            // Of eight equal chances, one deletes, one inserts, one moves and five edit. With 1000
            // paragraphs and a rate of 0.2, about 200 are touched: some 25 each deleted, followed
            // by an insertion or moved, and 125 edited.
            switch (rng_() % 8) {
                case 0:
                    break;  // deleted
                case 1:
                    // The old paragraph stays unchanged in front of the new one, so the difference
                    // is a pure insertion.
                    pair.new_paragraphs.push_back(p);
                    pair.new_paragraphs.push_back(paragraph(words_per_paragraph));
                    break;
                case 2:
                    // Held back until the loop is done, since only then can the paragraph land
                    // anywhere in the new document, before or after its old place.
                    moved.push_back(p);
                    break;
                default:
                    pair.new_paragraphs.push_back(slight_edit(p));
                    break;
            }
        }
        for (const auto& p : moved) {
            // The extra 1 allows a place after the last paragraph and keeps the divisor above zero
            // when the new list is empty.
            const auto at = rng_() % (pair.new_paragraphs.size() + 1);
            pair.new_paragraphs.insert(pair.new_paragraphs.begin() + static_cast<long>(at), p);
        }
        return pair;
    }

    // A revision in which every paragraph but the section headings is slightly edited.
    DocumentPair every_paragraph_edited(int paragraphs, int words_per_paragraph) {
        DocumentPair pair;
        pair.old_paragraphs = document(paragraphs, words_per_paragraph);
        for (const auto& p : pair.old_paragraphs) {
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test. One paragraph goes out for each one read, so here both sides keep the
            // same length and order.
            pair.new_paragraphs.push_back(p.rfind("\u00A7 ", 0) == 0 ? p : slight_edit(p));
        }
        return pair;
    }

  private:
    // Each draw advances this state, so an added, removed or reordered draw changes the texts that
    // follow for the same seed.
    std::mt19937 rng_;
};

}  // namespace bench
