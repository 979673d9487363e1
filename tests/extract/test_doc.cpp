/*
 * Tests reading of old DOC files, which are converted to DOCX first and then read. A DOCX with
 * tracked changes is built from small XML helpers, turned into a DOC by LibreOffice once, and both
 * files must yield the same paragraphs in each revision mode. Two further tests need no
 * LibreOffice: one searches for a converter where there is none, the other plants a shell script
 * in its place. ScopedTmpdir redirects the temporary folder so that the tests can look for files
 * left behind.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "lumenta/extract/doc_reader.h"
#include "lumenta/extract/extract.h"
#include "lumenta/extract/readers.h"
#include "lumenta/platform/office.h"
#include "lumenta/platform/temp_dir.h"
#include "support_docx_package.h"
#include "support/require_tool.h"

namespace lumenta::extract {
namespace {

using namespace std::chrono_literals;

const std::string DOC_MESSAGE =
    "Die DOC-Datei konnte nicht konvertiert werden. Bitte installieren Sie Microsoft Word oder "
    "LibreOffice, oder speichern Sie die Datei als DOCX.";

// A minimal DOCX package (no styles part) whose body holds `body_xml`.
void write_docx(const std::filesystem::path& path, const std::string& body_xml) {
    // w:sectPr must be the last child of the body, hence it is appended after the paragraphs.
    docx_testing::write_docx(path, body_xml + "<w:sectPr/>", "");
}

// Without xml:space="preserve" the spaces at the edges of a run could be lost, such as the one
// between "betraegt" and the amount. The text is not escaped, so it must hold no XML special
// characters.
std::string run(const std::string& text) {
    return "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
}
std::string ins(int id, const std::string& text) {
    return "<w:ins w:id=\"" + std::to_string(id) +
           "\" w:author=\"Pruefer\" w:date=\"2024-01-01T00:00:00Z\">" + run(text) + "</w:ins>";
}
// Deleted text stands in w:delText, not w:t, so the shared run() cannot be used here.
std::string del(int id, const std::string& text) {
    return "<w:del w:id=\"" + std::to_string(id) +
           "\" w:author=\"Pruefer\" w:date=\"2024-01-01T00:00:00Z\"><w:r><w:delText "
           "xml:space=\"preserve\">" +
           text + "</w:delText></w:r></w:del>";
}
std::string para(const std::string& content) {
    return "<w:p>" + content + "</w:p>";
}

// With the changes accepted, the second paragraph reads 200 and the third ends in "Skonto 2 %.";
// with them rejected, it reads 100 and the third ends after "Tagen.". The expectations of the
// first test repeat these texts.
const std::string TRACKED_BODY =
    para(run("Kaufvertrag")) +
    para(run("Der Kaufpreis betraegt ") + del(1, "100") + ins(2, "200") + run(" EUR.")) +
    para(run("Zahlung binnen 14 Tagen.") + ins(3, " Skonto 2 %.")) +
    para(run("Gerichtsstand ist Berlin."));

// The DOCX with tracked changes and, made from it by LibreOffice, Vertrag.DOC (upper-case
// extension on purpose). Built once per test program: every LibreOffice run costs seconds.
struct DocFixture {
    // Must stay the first member: the two paths below are initialised from it, and members are
    // initialised in order of declaration.
    platform::TempDir folder = platform::TempDir::create("lumenta_doctest_");
    std::filesystem::path docx = folder.path() / "Vertrag.docx";
    std::filesystem::path doc = folder.path() / "Vertrag.DOC";
};

// The static is initialised on the first call only. A failed conversion is remembered as null, so
// later calls return null at once instead of starting LibreOffice again.
const DocFixture* doc_fixture() {
    static const std::unique_ptr<DocFixture> fixture = []() -> std::unique_ptr<DocFixture> {
        auto f = std::make_unique<DocFixture>();
        write_docx(f->docx, TRACKED_BODY);
        const auto made_dir = f->folder.path() / "made";
        std::filesystem::create_directory(made_dir);
        const auto made = platform::detail::convert_via_soffice(f->docx, "doc", made_dir);
        if (!made) {
            return nullptr;
        }
        std::filesystem::rename(*made, f->doc);
        return f;
    }();
    return fixture.get();
}

#define REQUIRE_LIBREOFFICE() \
    PARALOOM_REQUIRE_INSTALLED(platform::detail::find_soffice(), "LibreOffice (soffice)")

std::vector<std::string> entries_of(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        names.push_back(e.path().filename().string());
    }
    return names;
}

// Points the system's temporary folder at a fresh one for the lifetime of the object.
class ScopedTmpdir {
  public:
    ScopedTmpdir() : dir_(platform::TempDir::create("lumenta_tmpdir_")) {
        // The value is copied because the pointer from getenv may become invalid once setenv
        // changes the variable.
        if (const char* old = std::getenv("TMPDIR")) {
            old_ = old;
        }
        ::setenv("TMPDIR", dir_.path().c_str(), 1);
    }
    // Runs before dir_ is destroyed, so TMPDIR no longer names the folder when it is removed.
    ~ScopedTmpdir() {
        if (old_) {
            ::setenv("TMPDIR", old_->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }
    const std::filesystem::path& path() const { return dir_.path(); }

  private:
    platform::TempDir dir_;
    // Empty when TMPDIR was not set, which differs from being set to an empty string: the first is
    // undone by unsetenv, the second by restoring the value.
    std::optional<std::string> old_;
};

TEST(DocReader, ReadsLikeTheDocxInBothRevisionModes) {
    REQUIRE_LIBREOFFICE();
    const DocFixture* f = doc_fixture();
    ASSERT_NE(f, nullptr) << "LibreOffice could not make the DOC fixture";
    struct Case {
        const char* mode;
        std::vector<std::string> paragraphs;
    };
    const Case cases[] = {
        {"final",
         {"Kaufvertrag", "Der Kaufpreis betraegt 200 EUR.", "Zahlung binnen 14 Tagen. Skonto 2 %.",
          "Gerichtsstand ist Berlin."}},
        {"original",
         {"Kaufvertrag", "Der Kaufpreis betraegt 100 EUR.", "Zahlung binnen 14 Tagen.",
          "Gerichtsstand ist Berlin."}},
    };
    for (const auto& c : cases) {
        // Fresh for each mode and created after doc_fixture() has run, so the long-lived fixture
        // folder is not among the entries checked below.
        const ScopedTmpdir tmp;
        const ExtractedDocument from_doc = extract(f->doc, c.mode);
        const ExtractedDocument from_docx = extract(f->docx, c.mode);
        EXPECT_EQ(from_doc.paragraphs, c.paragraphs) << c.mode;
        EXPECT_EQ(from_doc.paragraphs, from_docx.paragraphs) << c.mode;
        EXPECT_EQ(from_doc.formats.size(), from_doc.paragraphs.size()) << c.mode;
        EXPECT_TRUE(from_doc.has_revisions) << c.mode;
        EXPECT_EQ(from_doc.source_format, "DOC (ueber LibreOffice konvertiert)");
        EXPECT_EQ(from_doc.source_path, f->doc.string());
        // The converted copy and the LibreOffice profile were removed again.
        for (const auto& name : entries_of(tmp.path())) {
            // rfind with position 0 matches only at the start, so this rejects names beginning
            // with "lumenta_" and ignores files that other programs put there.
            EXPECT_NE(name.rfind("lumenta_", 0), 0u) << name << " left behind";
        }
    }
}

TEST(DocReader, WithoutAConverterFailsWithTheConversionMessage) {
    const platform::TempDir dir = platform::TempDir::create("lumenta_doctest_");
    const auto doc = dir.path() / "Vertrag.doc";
    std::ofstream(doc) << "irrelevant";
    platform::OfficeSearch nothing;
    // The folder "empty" is never created, so the search path leads nowhere.
    nothing.search_path = (dir.path() / "empty").string();
    const ScopedTmpdir tmp;
    try {
        detail::extract_doc_with(doc, "final", nothing);
        ADD_FAILURE() << "no exception";
    } catch (const ExtractError& e) {
        // DOC_MESSAGE is a std::string, so the texts are compared, not pointers.
        EXPECT_EQ(e.what(), DOC_MESSAGE);
    }
    EXPECT_TRUE(entries_of(tmp.path()).empty());
}

TEST(DocReader, AFailureReadingTheCopyIsNotAConversionFailure) {
    // A converter that "succeeds" with a file that is no DOCX: the reader's own error comes
    // back, and there is no second conversion.
    const platform::TempDir dir = platform::TempDir::create("lumenta_doctest_");
    const auto fake = dir.path() / "soffice";
    // The script logs each call beside itself before anything else, so the version probe counts
    // too. On a conversion it takes the folder after --outdir and the last other argument as
    // input: for Vertrag.doc it strips the extension and writes "no zip" to Vertrag.docx.
    std::ofstream(fake) << "#!/bin/sh\n"
                           "echo call >> \"${0%/*}/calls.log\"\n"
                           "[ \"$1\" = --version ] && exit 0\n"
                           "while [ $# -gt 0 ]; do case \"$1\" in --outdir) out=$2; shift;; *) "
                           "in=$1;; esac; shift; done\n"
                           "b=${in##*/}; printf 'no zip' > \"$out/${b%.*}.docx\"\n";
    // A newly written file has no execute permission, and without it the script could not be
    // started as a converter.
    std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
    const auto doc = dir.path() / "Vertrag.doc";
    std::ofstream(doc) << "irrelevant";
    platform::OfficeSearch search;
    search.search_path = dir.path().string();
    try {
        detail::extract_doc_with(doc, "final", search);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        // Any text but the conversion message will do, as long as it is not empty; the exact
        // wording belongs to the DOCX reader.
        EXPECT_NE(e.what(), DOC_MESSAGE);
        EXPECT_NE(std::string(e.what()), "");
    }
    std::ifstream log(dir.path() / "calls.log");
    std::stringstream calls;
    calls << log.rdbuf();
    EXPECT_EQ(calls.str(), "call\ncall\n");  // one probe, one conversion
}

}  // namespace
}  // namespace lumenta::extract
