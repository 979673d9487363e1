// Reading a long DOCX: about 300 pages (100,000 words) with headings, emphasis and tables.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "lumenta/extract/extract.h"
#include "lumenta/package/zip_writer.h"

namespace {

// Builds a synthetic contract as a DOCX from random draws on this word list, then times how long
// lumenta::extract::extract takes to read it. make_document assembles the body as one XML string
// out of run and sentence, adds a style sheet and the relationship to it, and zips the three parts
// into the temp folder. read_document has the file made before the timed loop, extracts it once
// per iteration and removes it at the end. The two benchmarks differ only in whether the body
// holds tracked changes.
const char* const WORDS[] = {"Vertrag",     "Leistung", "der",     "die",       "Auftragnehmer",
                             "Vergütung",   "gemäß",    "Absatz",  "Kündigung", "Frist",
                             "und",         "oder",     "Haftung", "Schaden",   "Partei",
                             "schriftlich", "binnen",   "Tagen",   "Gericht",   "zuständig"};

// Draws from the caller's generator, so the order of calls decides the text. Spaces go between
// words only, and a count of 0 gives just the full stop.
std::string sentence(std::mt19937& rng, int words) {
    std::string s;
    for (int i = 0; i < words; ++i) {
        if (i > 0)
            s += ' ';
        s += WORDS[rng() % std::size(WORDS)];
    }
    return s + ".";
}

// The text goes into the XML unescaped, so callers must not pass an ampersand or a less-than sign.
// The space attribute keeps blanks at the ends of a run; without it the blank after the bold
// opening words could be lost and join them to the next run. Sizes are in half points: 22 is 11
// pt.
std::string run(const std::string& text, bool bold = false) {
    return std::string("<w:r><w:rPr>") + (bold ? "<w:b/>" : "") +
           "<w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\"/><w:sz w:val=\"22\"/></w:rPr>"
           "<w:t xml:space=\"preserve\">" +
           text + "</w:t></w:r>";
}

// Writes the document; with_revisions adds an insertion and a deletion every 20 paragraphs.
std::filesystem::path make_document(bool with_revisions) {
    // The fixed seed gives both variants the same base text, since the tracked changes use
    // constant words and draw nothing.
    std::mt19937 rng(42);
    std::string body;
    int words = 0;
    int paragraph = 0;
    while (words < 100000) {
        if (paragraph % 12 == 0) {
            body += "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr>" +
                    run("§ " + std::to_string(paragraph / 12 + 1) + " " + sentence(rng, 3)) +
                    "</w:p>";
            // The section sign, the number and three drawn words; paragraph 24 gets § 3.
            words += 5;
        }
        // Comes before the body text of paragraphs 39, 79 and so on, and adds 6 x 4 x 3 = 72
        // words.
        if (paragraph % 40 == 39) {
            body += "<w:tbl><w:tblPr/>";
            for (int r = 0; r < 6; ++r) {
                body += "<w:tr>";
                for (int c = 0; c < 4; ++c) {
                    body += "<w:tc><w:tcPr/><w:p>" + run(sentence(rng, 3)) + "</w:p></w:tc>";
                    words += 3;
                }
                body += "</w:tr>";
            }
            body += "</w:tbl>";
        }
        std::string p =
            "<w:p><w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/><w:jc w:val=\"both\"/>"
            "</w:pPr>" +
            run(sentence(rng, 4) + " ", true) + run(sentence(rng, 40));
        words += 44;
        if (with_revisions && paragraph % 20 == 0) {
            // Two ids per paragraph number keep them unique: paragraph 20 uses 40 and 41. These
            // words are not added to the count that ends the loop.
            p += "<w:ins w:id=\"" + std::to_string(2 * paragraph) + "\" w:author=\"A\">" +
                 run(" neu eingefügt") + "</w:ins><w:del w:id=\"" +
                 std::to_string(2 * paragraph + 1) +
                 "\" w:author=\"A\"><w:r><w:delText> alt</w:delText></w:r></w:del>";
        }
        body += p + "</w:p>";
        ++paragraph;
    }
    const std::string ns =
        "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    const std::string document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<w:document " +
        ns + "><w:body>" + body + "<w:sectPr/></w:body></w:document>";
    const std::string styles =
        "<w:styles " + ns +
        "><w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name "
        "w:val=\"Normal\"/><w:rPr><w:rFonts w:ascii=\"Arial\"/></w:rPr></w:style><w:style "
        "w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/><w:basedOn "
        "w:val=\"Normal\"/><w:rPr><w:sz w:val=\"32\"/></w:rPr></w:style></w:styles>";
    // The target is relative to the folder of document.xml, so it resolves to word/styles.xml.
    const std::string rels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/styles\" Target=\"styles.xml\"/></Relationships>";
    const auto path = std::filesystem::temp_directory_path() /
                      (with_revisions ? "paraloom_bench_revisions.docx" : "paraloom_bench.docx");
    lumenta::package::write_zip(path, {{"word/document.xml", document},
                                       {"word/styles.xml", styles},
                                       {"word/_rels/document.xml.rels", rels}});
    return path;
}

void read_document(benchmark::State& state, bool with_revisions) {
    const auto path = make_document(with_revisions);
    std::size_t words = 0;
    std::size_t paragraphs = 0;
    for (auto _ : state) {
        const auto doc = lumenta::extract::extract(path, "final");
        words = doc.word_count();
        paragraphs = doc.paragraphs.size();
        benchmark::DoNotOptimize(doc);
    }
    state.counters["words"] = static_cast<double>(words);
    state.counters["paragraphs"] = static_cast<double>(paragraphs);
    // Must run while the file still exists; the integer division drops any part of a kB.
    state.counters["file_kB"] = static_cast<double>(std::filesystem::file_size(path) / 1024);
    std::filesystem::remove(path);
}

void BM_ExtractDocx300Pages(benchmark::State& state) {
    read_document(state, false);
}
void BM_ExtractDocx300PagesWithRevisions(benchmark::State& state) {
    read_document(state, true);
}

BENCHMARK(BM_ExtractDocx300Pages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractDocx300PagesWithRevisions)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
