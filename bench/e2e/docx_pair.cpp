// Writes a generated contract pair as two DOCX packages, for the end-to-end timings:
//
//   e2e_docx_pair OUT_DIR PARAGRAPHS PROFILE [SEED]
//
// PROFILE is "2" or "20" (per cent of paragraphs touched: edits, insertions, deletions,
// moves; document_pairs.h), "block" (every paragraph slightly edited) or "structured" (the
// structured contract of structured_pair.h: headings, a list, tables, header and footer). Writes
// OUT_DIR/alt.docx and OUT_DIR/neu.docx, the same texts as OUT_DIR/alt.txt and neu.txt (one
// paragraph a line, for the standard road), and prints the paragraph and word counts.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "document_pairs.h"
#include "lumenta/package/zip_writer.h"
#include "structured_pair.h"

namespace {

// A mean, not a fixed length: the body paragraphs of the old document get 28 to 38 tokens, while
// those inserted by a revision get exactly 33.
constexpr int WORDS_PER_PARAGRAPH = 33;

// Makes text fit for XML element content. It goes through the input once and appends to a separate
// string, so the & of a replacement is not escaped again: "a<b" becomes "a&lt;b". Quotes stay as
// they are, which rules the result out for attribute values.
std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Section headings ("§ n ...") in the heading style, the rest justified body text in Arial.
std::string paragraph_xml(const std::string& text) {
    const bool heading = text.rfind("\u00A7 ", 0) == 0;
    std::string p = heading ? "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr>"
                            : "<w:p><w:pPr><w:jc w:val=\"both\"/></w:pPr>";
    // The whole paragraph is one run, so no run boundary falls between its words.
    p += "<w:r><w:rPr><w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\"/></w:rPr>"
         "<w:t xml:space=\"preserve\">" +
         escaped(text) + "</w:t></w:r></w:p>";
    return p;
}

// Builds the five parts in memory and zips them. They depend on each other by name: the package
// relationships lead to word/document.xml, its own relationships lead to the styles, and those
// define the Heading1 that paragraph_xml refers to.
void write_docx(const std::filesystem::path& path, const std::vector<std::string>& paragraphs) {
    const std::string w =
        "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    std::string body;
    for (const auto& p : paragraphs) {
        body += paragraph_xml(p);
    }
    // The section properties have to come last in the body. Their sizes are twentieths of a point,
    // so 11906 by 16838 is an A4 page.
    const std::string document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document " + w +
        "><w:body>" + body +
        "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1417\" "
        "w:right=\"1417\" w:bottom=\"1134\" w:left=\"1417\" w:header=\"708\" w:footer=\"708\" "
        "w:gutter=\"0\"/></w:sectPr></w:body></w:document>";
    // Font sizes are in half points: 22 is 11 pt for body text and 32 is 16 pt for headings.
    const std::string styles =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:styles " + w +
        "><w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name "
        "w:val=\"Normal\"/><w:rPr><w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\"/><w:sz "
        "w:val=\"22\"/></w:rPr></w:style><w:style w:type=\"paragraph\" "
        "w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/><w:basedOn w:val=\"Normal\"/>"
        "<w:pPr><w:outlineLvl w:val=\"0\"/></w:pPr><w:rPr><w:b/><w:sz w:val=\"32\"/></w:rPr>"
        "</w:style></w:styles>";
    // The default for the extension would make every .xml part plain XML; the two overrides mark
    // which part is the main document and which the styles.
    const std::string content_types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
        "<Override PartName=\"/word/styles.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/></Types>";
    const std::string package_rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>";
    // The target is relative to the folder of the main part, so styles.xml means word/styles.xml.
    const std::string document_rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/styles\" Target=\"styles.xml\"/></Relationships>";
    lumenta::package::write_zip(path, {{"[Content_Types].xml", content_types},
                                       {"_rels/.rels", package_rels},
                                       {"word/document.xml", document},
                                       {"word/_rels/document.xml.rels", document_rels},
                                       {"word/styles.xml", styles}});
}

void write_txt(const std::filesystem::path& path, const std::vector<std::string>& paragraphs) {
    // Binary mode keeps the line end a single '\n' on each platform, so the files are the same
    // everywhere.
    std::ofstream out(path, std::ios::binary);
    for (const auto& p : paragraphs) {
        out << p << '\n';
    }
}

// Counts one word per paragraph plus one per space: "§ 5 Frist" is 3. An empty paragraph still
// counts as 1.
std::size_t words(const std::vector<std::string>& paragraphs) {
    std::size_t n = 0;
    for (const auto& p : paragraphs) {
        n += 1;
        for (const char c : p) {
            n += c == ' ' ? 1 : 0;
        }
    }
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s OUT_DIR PARAGRAPHS 2|20|block|structured [SEED]\n",
                     argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    // Text that is no number gives 0, and with it two documents without paragraphs.
    const int paragraphs = std::atoi(argv[2]);
    const std::string profile = argv[3];
    // Used by the generator only; the structured contract has a fixed seed of its own.
    const unsigned seed = argc > 4 ? static_cast<unsigned>(std::atoi(argv[4])) : 7u;
    // Comes before the writers, which put their files into this directory. Missing parents are
    // created too, and a directory that exists already is no error.
    std::filesystem::create_directories(dir);
    bench::DocumentPair pair;
    if (profile == "structured") {
        // The writer returns the texts it has put into the package, so the text files below match
        // it without reading it back.
        pair.old_paragraphs = bench::write_structured_docx(dir / "alt.docx", paragraphs, false);
        pair.new_paragraphs = bench::write_structured_docx(dir / "neu.docx", paragraphs, true);
    } else {
        bench::ContractGenerator gen(seed);
        // Any profile other than the two names is read as a percentage: "20" gives a rate of 0.2.
        // Text that is no number gives 0, and so two equal documents.
        pair = profile == "block" ? gen.every_paragraph_edited(paragraphs, WORDS_PER_PARAGRAPH)
                                  : gen.revision(paragraphs, WORDS_PER_PARAGRAPH,
                                                 std::atof(profile.c_str()) / 100.0);
        write_docx(dir / "alt.docx", pair.old_paragraphs);
        write_docx(dir / "neu.docx", pair.new_paragraphs);
    }
    write_txt(dir / "alt.txt", pair.old_paragraphs);
    write_txt(dir / "neu.txt", pair.new_paragraphs);
    std::printf("%zu %zu %zu %zu\n", pair.old_paragraphs.size(), pair.new_paragraphs.size(),
                words(pair.old_paragraphs), words(pair.new_paragraphs));
    return 0;
}
