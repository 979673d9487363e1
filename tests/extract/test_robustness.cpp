// Damaged and hostile inputs through extract(): each ends in a clear error or, for formats
// that never fail on content, in a sensible reading; nothing is written outside temporary
// folders.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "lumenta/extract/extract.h"
#include "lumenta/package/zip_writer.h"
#include "lumenta/platform/temp_dir.h"
#include "lumenta/text/unicode.h"

namespace lumenta::extract {
namespace {

// The temporary stream is closed at the end of the statement, so the bytes are on file before a
// reader opens it. Binary mode keeps line ends as they are.
void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The fixed seed gives the same bytes on every run with the same standard library, so a failure
// can be repeated. The distribution draws int because the standard does not allow char as its
// type.
std::string random_bytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string out(n, '\0');
    for (auto& c : out) {
        c = static_cast<char>(byte(gen));
    }
    return out;
}

// The default for xml is generic, so the override is what marks word/document.xml as the main
// document part. The part name here, the target in RELS and the entry name given to write_zip have
// to agree.
const std::string CONTENT_TYPES =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
    R"(</Types>)";
const std::string RELS =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
    R"(</Relationships>)";

// The count sets the size of the part: 200 paragraphs leave plenty to cut off, 2 are enough where
// the content does not matter.
std::string document_xml(int paragraphs) {
    std::string body;
    for (int i = 0; i < paragraphs; ++i) {
        body += "<w:p><w:r><w:t>Absatz " + std::to_string(i) +
                " mit etwas Text, damit das Paket nicht zu klein ist.</w:t></w:r></w:p>";
    }
    return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
           R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)" +
           body + "<w:sectPr/></w:body></w:document>";
}

// A one-page PDF with a text layer; offsets of the cross-reference table computed here.
std::string small_pdf() {
    const std::string stream = "BT /F1 12 Tf 72 720 Td (Vertrag ueber den Kauf) Tj ET";
    // Position gives the object number: index 0 is object 1. References such as "4 0 R" rely on
    // this order, so inserting an object in the middle means renumbering them.
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so it points at the first byte of its number. The
        // first offset is 9, the length of the header line.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    // The table has one entry more than there are objects, 6 for 5, because entry 0 is the head of
    // the free list.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const auto off : offsets) {
        char line[32];
        // Each entry has to be exactly 20 bytes, line end included, since PDF readers find an
        // entry by its number times 20. The zero padding keeps the width fixed.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// Says which outcomes pass: error demands an exception, reading forbids one, and error_or_reading
// accepts both. Whenever a document comes back, it also has to pass expect_sensible.
enum class Expect { error, error_or_reading, reading };

struct Input {
    std::string name;
    Expect expect;
};

// The record keeps the invariants every reader promises.
void expect_sensible(const ExtractedDocument& doc, const std::string& name) {
    // ASSERT leaves this helper only, so the caller goes on with the next input. It also requires
    // the function to return void.
    ASSERT_EQ(doc.paragraphs.size(), doc.formats.size()) << name;
    // Empty paragraphs are stripped at both ends, so the outer two must have text. A document
    // without any text has no paragraphs at all, and front() must not be called then.
    if (!doc.paragraphs.empty()) {
        EXPECT_FALSE(doc.paragraphs.front().empty()) << name;
        EXPECT_FALSE(doc.paragraphs.back().empty()) << name;
    }
    for (const auto& p : doc.paragraphs) {
        // Checked before decoding, so to_u32 below is given valid UTF-8 only.
        ASSERT_TRUE(text::is_valid_utf8(p)) << name;
        for (const char32_t c : text::to_u32(p)) {
            // Cleaning replaces or removes these four characters, so finding one means that some
            // text reached the record without it.
            EXPECT_TRUE(c != 0x2029 && c != 0x2028 && c != 0xA0 && c != 0xFEFF) << name;
        }
    }
    EXPECT_FALSE(doc.source_format.empty()) << name;
}

TEST(Robustness, DamagedAndHostileInputsFailCleanly) {
    // outer/ holds work/ (the inputs) and tmp/ (the system temporary folder for this test),
    // so anything written beside the inputs or escaping from them shows up.
    const platform::TempDir outer = platform::TempDir::create("lumenta_robust_");
    const auto work = outer.path() / "work";
    const auto tmp = outer.path() / "tmp";
    std::filesystem::create_directory(work);
    std::filesystem::create_directory(tmp);
    // Keeps a copy, because the pointer from getenv may become invalid once setenv changes the
    // variable. The optional tells an unset variable from an empty one. The outer folder already
    // exists at this point, so it lies in the usual temporary folder and not in its own tmp.
    std::optional<std::string> old_tmpdir;
    if (const char* t = std::getenv("TMPDIR")) {
        old_tmpdir = t;
    }
    ::setenv("TMPDIR", tmp.c_str(), 1);

    std::vector<Input> inputs;
    // Built in outer and not in work, and deleted once its bytes are read, since both folders are
    // compared with exact lists at the end.
    const auto good_docx = outer.path() / "good.docx";
    package::write_zip(good_docx, {{"[Content_Types].xml", CONTENT_TYPES},
                                   {"_rels/.rels", RELS},
                                   {"word/document.xml", document_xml(200)}});
    const std::string docx_bytes = read_bytes(good_docx);
    std::filesystem::remove(good_docx);
    // A ZIP file has its central directory at the end, so the first half holds entries but no
    // index to them.
    write_bytes(work / "truncated.docx", docx_bytes.substr(0, docx_bytes.size() / 2));
    inputs.push_back({"truncated.docx", Expect::error});

    const std::string pdf = small_pdf();
    // The first half ends before the cross-reference table, so the table, the trailer and the
    // startxref offset are all gone.
    write_bytes(work / "halved.pdf", pdf.substr(0, pdf.size() / 2));
    inputs.push_back({"halved.pdf", Expect::error});

    unsigned seed = 1;
    for (const char* ext : {".docx", ".doc", ".rtf", ".txt", ".pdf"}) {
        const std::string name = std::string("random") + ext;
        // The seed grows with each format, from 1 for .docx to 5 for .pdf, so no two files hold
        // the same bytes.
        write_bytes(work / name, random_bytes(4096, seed++));
        const std::string e = ext;
        // LibreOffice may take random bytes for plain text and convert them.
        inputs.push_back({name, e == ".rtf" || e == ".txt" ? Expect::reading
                                : e == ".doc"              ? Expect::error_or_reading
                                                           : Expect::error});
    }

    // Entry names that point out of the folder they are unpacked to. From a folder directly under
    // tmp, "../../x" would land in outer, and the absolute name outside of both; the checks at the
    // end look in these places. Refusing the package and reading its two paragraphs are both
    // accepted.
    const auto evil = work / "escape.docx";
    package::write_zip(evil, {{"[Content_Types].xml", CONTENT_TYPES},
                              {"_rels/.rels", RELS},
                              {"../x", "escaped"},
                              {"../../x", "escaped"},
                              {"/tmp/lumenta_robust_abs_x", "escaped"},
                              {"word/document.xml", document_xml(2)}});
    inputs.push_back({"escape.docx", Expect::error_or_reading});

    std::set<std::string> made;
    for (const auto& in : inputs) {
        made.insert(in.name);
    }

    for (const auto& in : inputs) {
        SCOPED_TRACE(in.name);
        try {
            const ExtractedDocument doc = extract(work / in.name);
            EXPECT_NE(in.expect, Expect::error) << "read without error";
            expect_sensible(doc, in.name);
        } catch (const std::runtime_error& e) {
            // This handler has to come before the one for std::exception, its base class. Errors
            // outside std::runtime_error, such as std::out_of_range or std::bad_alloc, fall
            // through to the next handler and count as failures for every input.
            EXPECT_NE(in.expect, Expect::reading) << e.what();
            EXPECT_STRNE(e.what(), "");
            EXPECT_TRUE(text::is_valid_utf8(e.what()));
        } catch (const std::exception& e) {
            ADD_FAILURE() << "not a user-facing error: " << e.what();
        } catch (...) {
            ADD_FAILURE() << "unknown exception";
        }
    }

    // The environment belongs to the whole process, so later tests would otherwise use a folder
    // that is gone. The loop above catches every exception, so a failing input cannot skip this
    // step.
    if (old_tmpdir) {
        ::setenv("TMPDIR", old_tmpdir->c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }

    std::set<std::string> in_work;
    for (const auto& e : std::filesystem::directory_iterator(work)) {
        in_work.insert(e.path().filename().string());
    }
    // Equality works in both directions: a file left beside the inputs fails the test, and so does
    // an input that was deleted or renamed.
    EXPECT_EQ(in_work, made);
    std::set<std::string> in_outer;
    for (const auto& e : std::filesystem::directory_iterator(outer.path())) {
        in_outer.insert(e.path().filename().string());
    }
    EXPECT_EQ(in_outer, (std::set<std::string>{"tmp", "work"}));
    EXPECT_FALSE(std::filesystem::exists("/tmp/lumenta_robust_abs_x"));
    for (const auto& e : std::filesystem::directory_iterator(tmp)) {
        // Entries whose names begin with "lumenta_" count as leftovers; other names in tmp are
        // tolerated.
        EXPECT_NE(e.path().filename().string().rfind("lumenta_", 0), 0u)
            << e.path() << " left behind";
    }
}

}  // namespace
}  // namespace lumenta::extract
