/*
 * Builds the inputs of the verification tests, runs commands through the shell and reads back the
 * files they wrote. A DOCX is put together as a list of zip entries and handed to write_zip;
 * ZipReader takes it apart again, and editing the main part chains the two. The functions share no
 * state: everything passes through the paths given by the caller, whose folder must exist already.
 */
#include "support_verify.h"

#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

#include "lumenta/package/zip_reader.h"
#include "lumenta/package/zip_writer.h"

namespace verify_test {

lumenta::platform::TempDir temp_dir() {
    return lumenta::platform::TempDir::create("paraloom_verify_test_");
}

fs::path write_text(const fs::path& path, const std::vector<std::string>& lines) {
    // Each line, the last included, ends in a newline, and an empty list gives an empty file. The
    // stream closes on return, so the caller can use the path at once.
    std::ofstream out(path, std::ios::binary);
    for (const auto& line : lines) {
        out << line << "\n";
    }
    return path;
}

// The body goes in unescaped, so it must be well-formed XML and use only the prefixes declared
// here.
fs::path write_docx(const fs::path& path, std::string_view body_xml,
                    const std::vector<std::pair<std::string, std::string>>& extra_parts) {
    const std::string ns =
        "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
        "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\" "
        "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
        "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
        "xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\" "
        "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"";
    std::string rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    const std::string base = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    int id = 1;
    for (const auto& [name, bytes] : extra_parts) {
        // Without a slash rfind gives npos, and npos + 1 wraps to 0, which keeps the whole name.
        // "word/header1.xml" becomes "header1.xml", is declared as type header with the Id rIdX1
        // if it comes first, and is a target relative to word/.
        const std::string local = name.substr(name.rfind('/') + 1);
        // rfind with position 0 can match only at the start, so this is a prefix test.
        const std::string type = local.rfind("comments", 0) == 0    ? "comments"
                                 : local.rfind("footnotes", 0) == 0 ? "footnotes"
                                 : local.rfind("header", 0) == 0    ? "header"
                                                                    : "";
        // A part with another name still goes into the package, but without a relationship, and
        // uses up no id.
        if (!type.empty()) {
            rels += "<Relationship Id=\"rIdX" + std::to_string(id++) + "\" Type=\"" + base + type +
                    "\" Target=\"" + local + "\"/>";
        }
    }
    rels += "</Relationships>";
    // Extra parts ending in .xml get their content type from the Default entry; only the main part
    // has an Override.
    std::vector<lumenta::package::ZipEntry> entries = {
        {"[Content_Types].xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
         "Extension=\"rels\" ContentType=\"application/"
         "vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
         "ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
         "ContentType=\"application/"
         "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
        {"_rels/.rels",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
         "Id=\"rId1\" Type=\"" +
             base + "officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
        {"word/_rels/document.xml.rels", rels},
        {"word/document.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document " + ns +
                                  "><w:body>" + std::string(body_xml) + "</w:body></w:document>"},
    };
    // Nothing is replaced here, so an extra part must not carry one of the four names above.
    for (const auto& [name, bytes] : extra_parts) {
        entries.push_back({name, bytes});
    }
    lumenta::package::write_zip(path, entries);
    return path;
}

void edit_main_part(const fs::path& docx, const std::function<std::string(std::string)>& edit) {
    std::vector<lumenta::package::ZipEntry> entries;
    {
        // The block destroys the reader before write_zip writes to the same path. By then the
        // entries hold their own copies of the data, in the package's order.
        const lumenta::package::ZipReader zip(docx);
        for (const auto& info : zip.entries()) {
            std::string data = zip.read(info.name);
            if (info.name == "word/document.xml") {
                data = edit(std::move(data));
            }
            entries.push_back({info.name, std::move(data)});
        }
    }
    lumenta::package::write_zip(docx, entries);
}

std::string read_entry(const fs::path& zip, const std::string& name) {
    return lumenta::package::ZipReader(zip).read(name);
}

// Gives an empty string for a file that cannot be opened, so a caller comparing two files should
// first check that one is not empty.
std::string file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string run_command(const std::string& command, int* status) {
    struct PipeClose {
        void operator()(FILE* f) const { pclose(f); }
    };
    // The redirection binds to the last command of the string: in "a; b" only the errors of b are
    // captured.
    FILE* raw = popen((command + " 2>&1").c_str(), "r");
    // The status is left untouched here, so callers start it at a value other than 0, such as -1,
    // to tell this from success.
    if (raw == nullptr) {
        return {};
    }
    std::string out;
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    // Reads to the end before closing, as a command still writing could otherwise be stopped by a
    // closed pipe. Appending by length keeps zero bytes.
    while ((n = fread(buffer.data(), 1, buffer.size(), raw)) > 0) {
        out.append(buffer.data(), n);
    }
    const int rc = pclose(raw);
    // An exit code exists only after a normal end: exit 3 gives 3, while a shell ended by a signal
    // gives -1.
    if (status != nullptr) {
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
    return out;
}

std::optional<fs::path> shared_dir() {
    const fs::path dir = PARALOOM_SHARED_DIR;
    std::error_code ec;
    // With an error code, a path that cannot be examined counts as absent instead of throwing.
    if (fs::is_directory(dir, ec)) {
        return dir;
    }
    return std::nullopt;
}

}  // namespace verify_test
