/*
 * Builds minimal DOCX files for tests by assembling the package parts as strings and handing them
 * to the zip writer. write_docx wraps a body snippet in a document element and passes it to
 * write_docx_raw, which adds the content types and relationships that let a reader find the main
 * part. The XML given by the caller goes in unescaped and unchecked, so tests can also write
 * unusual documents. TempFolder supplies a place for such files and deletes it at the end of its
 * life.
 */
#include "support_docx_package.h"

#include <random>
#include <system_error>
#include <vector>

#include "lumenta/package/zip_writer.h"

namespace lumenta::docx_testing {

TempFolder::TempFolder() {
    std::random_device rd;
    // create_directories reports no error for a folder that already exists, so the two random
    // numbers in the name are what keeps folders of parallel tests apart.
    path_ = std::filesystem::temp_directory_path() /
            ("paraloom_test_" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
    // With an error code remove_all reports a failed removal instead of throwing; an exception
    // leaving a destructor would end the test program.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

// w:sz counts half-points, so the 32 of Heading1 means 16 pt. Heading1 names no font and inherits
// Calibri through w:basedOn.
std::string default_styles_xml() {
    return std::string(
               "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:styles ") +
           std::string(W_NS_DECL) +
           ">"
           "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\">"
           "<w:name w:val=\"Normal\"/><w:rPr><w:rFonts w:ascii=\"Calibri\" "
           "w:hAnsi=\"Calibri\"/></w:rPr></w:style>"
           "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
           "<w:basedOn w:val=\"Normal\"/><w:rPr><w:sz w:val=\"32\"/></w:rPr></w:style>"
           "</w:styles>";
}

std::filesystem::path write_docx_raw(const std::filesystem::path& path,
                                     std::string_view document_xml, std::string_view styles_xml) {
    std::vector<package::ZipEntry> entries;
    std::string types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>";
    // A styles part needs three entries that agree: this content type, the relationship below and
    // the part itself. All three hang on the same condition, so an empty styles_xml leaves no
    // dangling reference.
    if (!styles_xml.empty()) {
        types +=
            "<Override PartName=\"/word/styles.xml\" "
            "ContentType=\"application/"
            "vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>";
    }
    types += "</Types>";
    entries.push_back({"[Content_Types].xml", types});
    entries.push_back(
        {"_rels/.rels",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
         "officeDocument\" Target=\"word/document.xml\"/></Relationships>"});
    entries.push_back({"word/document.xml", std::string(document_xml)});
    std::string rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    if (!styles_xml.empty()) {
        // rId1 is also used in _rels/.rels; ids need to be unique only within one relationships
        // part. The target is relative to the folder of document.xml, so styles.xml means
        // word/styles.xml.
        rels +=
            "<Relationship Id=\"rId1\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
            "Target=\"styles.xml\"/>";
        entries.push_back({"word/styles.xml", std::string(styles_xml)});
    }
    // Without styles this part is still written, with an empty Relationships element.
    rels += "</Relationships>";
    entries.push_back({"word/_rels/document.xml.rels", rels});
    package::write_zip(path, entries);
    return path;
}

std::filesystem::path write_docx(const std::filesystem::path& path, std::string_view body_xml,
                                 std::string_view styles_xml) {
    const std::string document =
        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document ") +
        std::string(W_NS_DECL) + "><w:body>" + std::string(body_xml) + "</w:body></w:document>";
    return write_docx_raw(path, document, styles_xml);
}

}  // namespace lumenta::docx_testing
