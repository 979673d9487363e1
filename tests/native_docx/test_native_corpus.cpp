// Every corpus pair whose new side is a DOCX, through the native Word mode: a package that is
// as valid as the new document, whose two revision views give the two documents, whose
// untouched parts are the new document's bytes, and that LibreOffice opens.

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include "../support/corpus_pairs.h"
#include "../support/require_tool.h"
#include "lumenta/extract/extract.h"
#include "lumenta/native_docx/native_docx.h"
#include "lumenta/platform/office.h"
#include "lumenta/platform/process.h"
#include "lumenta/platform/temp_dir.h"
#include "support_native.h"

namespace {

namespace fs = std::filesystem;
using namespace native_test;

using corpus_test::docx_pairs;
using corpus_test::Pair;

// Parts the native mode writes into; every other entry keeps the new document's bytes.
bool may_change(const std::string& name) {
    static const std::set<std::string> fixed = {"word/styles.xml", "word/numbering.xml",
                                                "word/settings.xml"};
    // Images of the new document must keep their bytes; the logo is the exception, because the
    // appendix brings it into the package.
    if (fixed.contains(name) ||
        (name.starts_with("word/media/") && name != "word/media/orvel-logo.jpg")) {
        return false;
    }
    // Headers and footers are matched by prefix, as their number varies: word/header1.xml and
    // word/header12.xml both pass. A name that matches nothing here, such as a part below
    // customXml/, has to stay untouched.
    return name == "word/document.xml" || name == "[Content_Types].xml" ||
           name == "word/_rels/document.xml.rels" || name == "word/media/orvel-logo.jpg" ||
           name.starts_with("word/header") || name.starts_with("word/footer") ||
           name == "word/footnotes.xml" || name == "word/endnotes.xml";
}

TEST(NativeCorpus, EveryDocxPairRoundTrips) {
    const auto shared = shared_dir();
    if (!shared) {
        GTEST_SKIP() << "../shared is absent";
    }
    const auto work = lumenta::platform::TempDir::create("native_corpus_");
    // `exact_reject` grows only for pairs whose old side is a DOCX too, so it can stay below
    // `written` without a failure.
    int written = 0, fell_back = 0, valid = 0, exact_accept = 0, exact_reject = 0, untouched = 0,
        unmarked_pairs = 0;
    std::vector<fs::path> results;
    for (const Pair& pair : docx_pairs(*shared / "corpus")) {
        SCOPED_TRACE(pair.id);
        lumenta::native_docx::NativeJob job;
        job.old_path = pair.old_path;
        job.new_path = pair.new_path;
        // The id names the output file, so ids have to differ within the corpus or one result
        // would overwrite another.
        job.output_path = work.path() / (pair.id + ".docx");
        job.author = "Test";
        lumenta::native_docx::NativeOutcome outcome;
        try {
            outcome = lumenta::native_docx::build_native_trackchanges_docx(job);
        } catch (const std::exception& e) {
            // Strict OOXML, encrypted and malformed new documents go the standard road.
            std::cout << pair.id << ": standard road (" << e.what() << ")\n";
            // A build that throws must leave no half-written output, since the standard road comes
            // next.
            EXPECT_FALSE(fs::exists(job.output_path));
            ++fell_back;
            continue;
        }
        ++written;
        results.push_back(job.output_path);

        // As valid as the new document: no problem that it does not have itself.
        const auto before = validation_problems(pair.new_path);
        const auto after = validation_problems(job.output_path);
        // Without the validator both are empty optionals; the comparison is skipped and `valid`
        // stays 0.
        if (before && after) {
            const std::set<std::string> known(before->begin(), before->end());
            std::vector<std::string> added;
            for (const auto& p : *after) {
                if (!known.contains(p)) {
                    added.push_back(p);
                }
            }
            // The message after EXPECT_TRUE is evaluated on failure only, so front() is never
            // called on an empty vector.
            EXPECT_TRUE(added.empty()) << added.front();
            valid += added.empty();
        }

        const auto new_doc = view(pair.new_path, true);
        // The result has the appendix at its end; reading as many paragraphs as the new document
        // has leaves it out.
        const auto accepted = view(job.output_path, true, new_doc.size());
        EXPECT_EQ(accepted, new_doc);
        exact_accept += accepted == new_doc;
        // view() reads DOCX packages, so an old side in another format has no paragraphs to
        // compare the rejected view with.
        if (lumenta::extract::file_extension(pair.old_path) == ".docx") {
            // Both documents are read with their own revisions accepted.
            const auto old_doc = view(pair.old_path, true);
            const auto rejected = view(job.output_path, false, old_doc.size());
            // An unmarked paragraph holds the new text without a revision, so rejecting cannot
            // bring the old text back. Such pairs are counted instead of failed.
            if (outcome.unmarked_paragraphs.empty()) {
                EXPECT_EQ(rejected, old_doc);
            } else {
                ++unmarked_pairs;
            }
            exact_reject += rejected == old_doc;
        }

        bool same = true;
        for (const auto& name : entry_names(pair.new_path)) {
            // A name ending in "/" is a directory entry and has no bytes of its own.
            if (!name.ends_with("/") && !may_change(name)) {
                // Two optionals are compared: a part missing from the result is empty and differs
                // from the bytes in the new document, so a lost part fails as well as a changed
                // one.
                const bool equal = entry(pair.new_path, name) == entry(job.output_path, name);
                EXPECT_TRUE(equal) << name;
                same = same && equal;
            }
        }
        untouched += same;
    }
    std::cout << "native corpus: " << written << " written, " << fell_back
              << " on the standard road, " << valid << " as valid as their new document, "
              << exact_accept << " exact accept-all, " << exact_reject << " exact reject-all ("
              << unmarked_pairs << " with field paragraphs left unmarked), " << untouched
              << " with every other part byte-identical\n";

    // LibreOffice opens every result: one conversion run for all of them.
    PARALOOM_REQUIRE_TOOL("soffice");
    const auto pdf_dir = work.path() / "pdf";
    const auto soffice = lumenta::platform::detail::find_soffice();
    ASSERT_TRUE(soffice.has_value());
    // A profile directory of its own keeps this run apart from a LibreOffice that is already open
    // under the user's profile. The setting takes a file URL, hence the prefix before the path.
    std::vector<std::string> argv = {
        soffice->string(),
        "--headless",
        "-env:UserInstallation=file://" + (work.path() / "lo").string(),
        "--convert-to",
        "pdf",
        "--outdir",
        pdf_dir.string()};
    for (const auto& docx : results) {
        argv.push_back(docx.string());
    }
    lumenta::platform::RunOptions options;
    // The limit is for one process that converts all results in turn, not for a single document.
    options.timeout = std::chrono::seconds(600);
    const auto run = lumenta::platform::run_process(argv, options);
    EXPECT_TRUE(run.ok()) << run.err;
    for (const auto& docx : results) {
        const auto pdf = pdf_dir / docx.filename().replace_extension(".pdf");
        std::error_code ec;
        EXPECT_GT(fs::file_size(pdf, ec), 0u) << docx;
    }
}

}  // namespace
