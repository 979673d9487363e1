// The native Word mode on a structured contract: headings, a numbered list, tables, a header
// and a footer; 3,000 paragraphs (about 146 pages) and 20,000 (about 1,000 pages), 2 % of the
// paragraphs edited. Reading both packages, comparing and writing the marked-up copy.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "lumenta/native_docx/native_docx.h"
#include "lumenta/package/zip_writer.h"

namespace {

namespace fs = std::filesystem;

const char* const WORDS[] = {"Vertrag", "Leistung",  "der",    "die",     "Auftragnehmer",
                             "Vergütung", "gemäß",   "Absatz", "Kündigung", "Frist",
                             "und",     "oder",      "Haftung", "Schaden", "Partei",
                             "schriftlich", "binnen", "Tagen", "Gericht", "zuständig"};

std::string sentence(std::mt19937& rng, int words) {
    std::string s;
    for (int i = 0; i < words; ++i) {
        s += (i > 0 ? " " : "") + std::string(WORDS[rng() % std::size(WORDS)]);
    }
    return s + ".";
}

std::string p(const std::string& text, const std::string& ppr = "", bool bold = false) {
    return "<w:p>" + (ppr.empty() ? "" : "<w:pPr>" + ppr + "</w:pPr>") + "<w:r>" +
           (bold ? "<w:rPr><w:b/></w:rPr>" : "") + "<w:t xml:space=\"preserve\">" + text +
           "</w:t></w:r></w:p>";
}

std::string part(const char* root, const std::string& inner) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:") +
           root +
           " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">" +
           inner + "</w:" + root + ">";
}

// The document of `paragraphs` paragraphs; `edited` changes one word in every 50th.
fs::path make(const fs::path& dir, const char* name, int paragraphs, bool edited) {
    std::mt19937 rng(7);
    std::string body;
    for (int i = 0; i < paragraphs; ++i) {
        std::string text = sentence(rng, 20 + static_cast<int>(rng() % 30));
        if (edited && i % 50 == 25) {
            text = "Geändert " + text;
        }
        if (i % 40 == 0) {
            body += p("§ " + std::to_string(i / 40 + 1) + " " + sentence(rng, 4),
                      "<w:pStyle w:val=\"Heading1\"/>", true);
        } else if (i % 40 < 6) {
            body += p(text, "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>");
        } else if (i % 40 == 30) {
            body += "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"4500\"/><w:gridCol "
                    "w:w=\"4500\"/></w:tblGrid><w:tr><w:tc>" +
                    p(sentence(rng, 5)) + "</w:tc><w:tc>" + p(text) + "</w:tc></w:tr></w:tbl>";
        } else {
            body += p(text);
        }
    }
    body += "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH\"/><w:footerReference "
            "w:type=\"default\" r:id=\"rIdF\"/></w:sectPr>";
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    const std::string ct = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
    const fs::path path = dir / name;
    lumenta::package::write_zip(
        path,
        {{"[Content_Types].xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Types "
          "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
          "Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
          "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Override "
          "PartName=\"/word/document.xml\" ContentType=\"" + ct + "document.main+xml\"/><Override "
          "PartName=\"/word/header1.xml\" ContentType=\"" + ct + "header+xml\"/><Override "
          "PartName=\"/word/footer1.xml\" ContentType=\"" + ct + "footer+xml\"/></Types>"},
         {"_rels/.rels",
          "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships "
          "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
          "Id=\"rId1\" Type=\"" + rel + "officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
         {"word/document.xml", part("document", "<w:body>" + body + "</w:body>")},
         {"word/_rels/document.xml.rels",
          "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships "
          "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
          "Id=\"rIdH\" Type=\"" + rel + "header\" Target=\"header1.xml\"/><Relationship Id=\"rIdF\" "
          "Type=\"" + rel + "footer\" Target=\"footer1.xml\"/></Relationships>"},
         {"word/header1.xml", part("hdr", p(edited ? "Rahmenvertrag 2025" : "Rahmenvertrag 2024"))},
         {"word/footer1.xml", part("ftr", p("Vertraulich"))}});
    return path;
}

void BM_NativeBuild(benchmark::State& state) {
    const int paragraphs = static_cast<int>(state.range(0));
    const fs::path dir = fs::temp_directory_path() / ("bench_native_" + std::to_string(paragraphs));
    fs::create_directories(dir);
    lumenta::native_docx::NativeJob job;
    job.old_path = make(dir, "alt.docx", paragraphs, false);
    job.new_path = make(dir, "neu.docx", paragraphs, true);
    job.output_path = dir / "out.docx";
    job.author = "Bench";
    for (auto _ : state) {
        fs::remove(job.output_path);
        auto outcome = lumenta::native_docx::build_native_trackchanges_docx(job);
        benchmark::DoNotOptimize(outcome);
    }
    state.counters["paragraphs"] = paragraphs;
    fs::remove_all(dir);
}
BENCHMARK(BM_NativeBuild)->Arg(3000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
