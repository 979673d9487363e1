/*
 * Assembles the XML of a Word document from strings, zips it with its header and footer, and hands
 * back the paragraph texts so that a caller has them beside the file. Small helpers produce filler
 * sentences, wrap a text as a paragraph and wrap content as a whole part. Each call starts a new
 * engine with the same seed, and the `edited` flag uses up no draw, so two calls with the same
 * count give the same texts except for the marked changes.
 */
#pragma once

// A structured contract as a DOCX package, for the benchmarks of the native Word mode
// (bench_native) and the end-to-end timings (e2e_docx_pair "structured"): headings, a numbered
// list, tables, a header and a footer; about 146 pages for 3,000 paragraphs.

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "lumenta/package/zip_writer.h"

namespace bench {

namespace structured_detail {

// Words go into the XML without escaping, so none may contain & or <.
inline const char* const WORDS[] = {
    "Vertrag", "Leistung",    "der",    "die",   "Auftragnehmer", "Vergütung", "gemäß",
    "Absatz",  "Kündigung",   "Frist",  "und",   "oder",          "Haftung",   "Schaden",
    "Partei",  "schriftlich", "binnen", "Tagen", "Gericht",       "zuständig"};

// The caller's engine is passed by reference and moves on by one draw per word, so the number of
// words asked for affects all later text.
inline std::string sentence(std::mt19937& rng, int words) {
    std::string s;
    for (int i = 0; i < words; ++i) {
        s += (i > 0 ? " " : "") + std::string(WORDS[rng() % std::size(WORDS)]);
    }
    return s + ".";
}

// Puts `text` and `ppr` into the XML as they are: `text` must be free of markup characters, and
// `ppr` is itself markup for the paragraph properties. Those have to stand before the run, and the
// element is left out when `ppr` is empty.
inline std::string p(const std::string& text, const std::string& ppr = "", bool bold = false) {
    return "<w:p>" + (ppr.empty() ? "" : "<w:pPr>" + ppr + "</w:pPr>") + "<w:r>" +
           (bold ? "<w:rPr><w:b/></w:rPr>" : "") + "<w:t xml:space=\"preserve\">" + text +
           "</w:t></w:r></w:p>";
}

// `root` is the element name without its prefix and serves both tags: "hdr" opens <w:hdr> and
// closes it. The r namespace is declared for the r:id attributes of the header and footer
// references.
inline std::string part(const char* root, const std::string& inner) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:") +
           root +
           " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">" +
           inner + "</w:" + root + ">";
}

}  // namespace structured_detail

// Writes the structured document of `paragraphs` paragraphs to `path`; `edited` changes one
// word in every 50th, and the header. Returns the texts of its paragraphs in order (table
// cells one after the other).
inline std::vector<std::string> write_structured_docx(const std::filesystem::path& path,
                                                      int paragraphs, bool edited) {
    using namespace structured_detail;
    std::mt19937 rng(7);
    std::vector<std::string> texts;
    std::string body;
    for (int i = 0; i < paragraphs; ++i) {
        // Drawn for each i, even for a heading, which does not use it. Drawing it only where
        // needed would shift the texts that follow. The length is 20 to 49 words.
        std::string text = sentence(rng, 20 + static_cast<int>(rng() % 30));
        // Hits i = 25, 75, 125 and so on. These are odd, so neither a heading (remainder 0) nor a
        // table (remainder 30) is changed: 25 and 75 are body text, and 125 is a list item, as 125
        // % 40 = 5.
        if (edited && i % 50 == 25) {
            text = "Geändert " + text;
        }
        // The layout repeats every 40 paragraphs: a heading, five list items, then body text with
        // one table at position 30. The heading at i = 80 is "§ 3".
        if (i % 40 == 0) {
            texts.push_back("§ " + std::to_string(i / 40 + 1) + " " + sentence(rng, 4));
            body += p(texts.back(), "<w:pStyle w:val=\"Heading1\"/>", true);
        } else if (i % 40 < 6) {
            texts.push_back(text);
            body += p(text, "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>");
        } else if (i % 40 == 30) {
            // A table adds two texts for one i, so 3,000 paragraphs with 75 tables return 3,075
            // texts. The short cell is stored first, as the row below reads it from the last place
            // but one.
            texts.push_back(sentence(rng, 5));
            texts.push_back(text);
            body +=
                "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"4500\"/><w:gridCol "
                "w:w=\"4500\"/></w:tblGrid><w:tr><w:tc>" +
                p(texts[texts.size() - 2]) + "</w:tc><w:tc>" + p(text) + "</w:tc></w:tr></w:tbl>";
        } else {
            texts.push_back(text);
            body += p(text);
        }
    }
    // rIdH and rIdF have to match the ids in word/_rels/document.xml.rels below, which lead to the
    // header and footer parts.
    body +=
        "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH\"/><w:footerReference "
        "w:type=\"default\" r:id=\"rIdF\"/></w:sectPr>";
    // Common beginnings of the relationship and content types; the ending that names the kind of
    // part is added at each use.
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    const std::string ct = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
    lumenta::package::write_zip(
        path,
        {{"[Content_Types].xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Types "
          "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
          "Extension=\"rels\" "
          "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
          "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Override "
          "PartName=\"/word/document.xml\" ContentType=\"" +
              ct +
              "document.main+xml\"/><Override "
              "PartName=\"/word/header1.xml\" ContentType=\"" +
              ct +
              "header+xml\"/><Override "
              "PartName=\"/word/footer1.xml\" ContentType=\"" +
              ct + "footer+xml\"/></Types>"},
         {"_rels/.rels",
          "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships "
          "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
          "Id=\"rId1\" Type=\"" +
              rel + "officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
         {"word/document.xml", part("document", "<w:body>" + body + "</w:body>")},
         {"word/_rels/document.xml.rels",
          "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships "
          "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
          "Id=\"rIdH\" Type=\"" +
              rel +
              "header\" Target=\"header1.xml\"/><Relationship Id=\"rIdF\" "
              "Type=\"" +
              rel + "footer\" Target=\"footer1.xml\"/></Relationships>"},
         {"word/header1.xml", part("hdr", p(edited ? "Rahmenvertrag 2025" : "Rahmenvertrag 2024"))},
         {"word/footer1.xml", part("ftr", p("Vertraulich"))}});
    // Header and footer are not in the list, so the changed year in the header does not show in
    // it.
    return texts;
}

}  // namespace bench
