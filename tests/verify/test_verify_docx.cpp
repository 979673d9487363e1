// Reading a written Word redline back: accepting every revision must give the new document,
// rejecting every revision the old one; a broken result is caught and named.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iostream>
#include <sstream>

#include "lumenta/engine/compare.h"
#include "lumenta/extract/extract.h"
#include "lumenta/output_docx/trackchanges.h"
#include "lumenta/verify/check.h"
#include "lumenta/verify/proof_run.h"
#include "lumenta/verify/readback.h"
#include "support_verify.h"

namespace {

namespace fs = std::filesystem;
using lumenta::appendix::Check;
using lumenta::engine::CompareOptions;
using lumenta::engine::CompareResult;

// A comparison together with everything needed to judge its written file: both paragraph lists,
// the options, the result and the path of the Word file. The file lies inside `dir`, so the
// directory has to live as long as the file is used, which is why both sit in one object. Tests
// alter the file at `docx` between writing and verifying; the lists and the result stay as the
// comparison saw them.
struct Written {
    lumenta::platform::TempDir dir = verify_test::temp_dir();
    std::vector<std::string> old_paragraphs, new_paragraphs;
    CompareOptions options;
    CompareResult result;
    fs::path docx;

    // Hands the checker pointers to this object's own members, built afresh on each call, so they
    // stay right after a Written has been returned or moved. The same options go in as were used
    // to compare; otherwise a pair that ignores case or punctuation would be judged by other rules
    // than it was written by.
    lumenta::appendix::Verification verify() const {
        lumenta::verify::DocxExpectation e;
        e.result = &result;
        e.old_paragraphs = &old_paragraphs;
        e.new_paragraphs = &new_paragraphs;
        e.options = options;
        return lumenta::verify::verify_docx(docx, e);
    }
};

// Runs the road from two paragraph lists to a file on disk: keep the inputs, compare them, write
// the redline. The comparison reads the lists already moved into `w`, since the parameters are
// empty shells by then.
Written write(std::vector<std::string> old_paragraphs, std::vector<std::string> new_paragraphs,
              CompareOptions options = {}) {
    Written w;
    w.old_paragraphs = std::move(old_paragraphs);
    w.new_paragraphs = std::move(new_paragraphs);
    w.options = options;
    w.result = lumenta::engine::compare(w.old_paragraphs, w.new_paragraphs, options);
    w.docx = lumenta::output_docx::build_trackchanges_docx(w.result, w.dir.path() / "r.docx",
                                                           "alt.txt", "neu.txt", "Prüfer");
    return w;
}

// Text for assertion messages: one piece for each check that carries a difference, with the
// check's enum number, the position and both texts. It is empty when no check has a difference.
std::string failures(const lumenta::appendix::Verification& v) {
    std::ostringstream out;
    for (const auto& c : v.checks) {
        if (c.difference) {
            out << static_cast<int>(c.check) << "@" << c.difference->position << " expected ["
                << c.difference->expected << "] found [" << c.difference->found << "]; ";
        }
    }
    return out.str();
}

// One row of the table below. `options` has a default so that rows which compare with the standard
// rules can leave it out.
struct Pair {
    const char* name;
    std::vector<std::string> old_paragraphs, new_paragraphs;
    CompareOptions options = {};
};

// Small pairs, each aimed at one shape of change: at the start or the end, moved, joined, split,
// beside an empty paragraph, or with nothing changed at all. The last row puts characters that XML
// must escape into the text, so writing and reading have to undo each other's escaping.
const std::vector<Pair> PAIRS = {
    {"word replaced", {"Der Vertrag beginnt am 1.1.2020."}, {"Der Vertrag beginnt am 1.1.2021."}},
    {"paragraph inserted first", {"Zwei.", "Drei."}, {"Eins.", "Zwei.", "Drei."}},
    {"paragraph removed last", {"Eins.", "Zwei.", "Drei."}, {"Eins.", "Zwei."}},
    {"paragraph removed first", {"Eins.", "Zwei.", "Drei."}, {"Zwei.", "Drei."}},
    {"text moved",
     {"Alpha beta gamma delta epsilon.", "Mitte bleibt.", "Zeta eta theta iota kappa lambda."},
     {"Zeta eta theta iota kappa lambda.", "Mitte bleibt.", "Alpha beta gamma delta epsilon."}},
    {"empty paragraph inside", {"Oben.", "", "Unten."}, {"Oben.", "", "Unten neu."}},
    {"paragraphs joined",
     {"Der erste Satz", "geht hier weiter."},
     {"Der erste Satz geht hier weiter."}},
    {"paragraph split",
     {"Der erste Satz geht hier weiter."},
     {"Der erste Satz", "geht hier weiter."}},
    {"case ignored", {"DER Vertrag."}, {"der Vertrag neu."}, CompareOptions{true, false}},
    {"punctuation ignored",
     {"Der Vertrag, neu"},
     {"Der Vertrag neu."},
     CompareOptions{false, true}},
    {"identical", {"Gleich."}, {"Gleich."}},
    {"markup characters", {"a < b & c"}, {"a > b & \"c\""}},
};

// Both checks must be present as well as passed, so a verification that lost one of them would not
// slip through. The row's name goes into each message because all pairs share this one loop.
TEST(VerifyDocx, StandardResultsReadBackAsBothDocuments) {
    for (const auto& p : PAIRS) {
        const Written w = write(p.old_paragraphs, p.new_paragraphs, p.options);
        const auto v = w.verify();
        ASSERT_EQ(v.checks.size(), 2u) << p.name;
        EXPECT_TRUE(v.passed()) << p.name << ": " << failures(v);
    }
}

// The lists are compared whole, so a single appendix paragraph leaking into either reading would
// fail here. The rejected reading must also lose the inserted paragraph "Zwei." entirely, without
// an empty paragraph left in its place.
TEST(VerifyDocx, ReadBackStopsAtTheAppendix) {
    const Written w = write({"Eins alt."}, {"Eins neu.", "Zwei."});
    const auto back = lumenta::verify::read_back_docx(w.docx);
    EXPECT_TRUE(back.appendix_found);
    EXPECT_EQ(back.accepted, (std::vector<std::string>{"Eins neu.", "Zwei."}));
    EXPECT_EQ(back.rejected, (std::vector<std::string>{"Eins alt."}));
}

// The first run-level w:del element removed with its content.
std::string drop_first_deletion(std::string xml) {
    // The blank after the name matters: without it the search would also hit "<w:delText", which
    // stands inside a deletion.
    for (std::size_t at = xml.find("<w:del "); at != std::string::npos;
         at = xml.find("<w:del ", at + 1)) {
        const std::size_t tag_end = xml.find('>', at);
        // An element closed within its own tag has no "</w:del>" of its own. Cutting from here to
        // the next closing tag would take unrelated content along.
        if (xml[tag_end - 1] == '/') {
            continue;  // a paragraph mark's revision
        }
        // The 8 is the length of "</w:del>", so the closing tag goes too and the XML stays well
        // formed.
        const std::size_t end = xml.find("</w:del>", at) + 8;
        return xml.erase(at, end - at);
    }
    ADD_FAILURE() << "no deletion to drop";
    return xml;
}

// The first and the last top-level run of the first paragraph that has two, swapped.
std::string swap_runs(std::string xml) {
    // Swapping needs a paragraph that starts and ends with a plain run, as "Der Mieter zahlt alte
    // Miete sofort." does with its change in the middle. A paragraph consisting of one run is
    // passed over.
    std::size_t p = 0;
    while ((p = xml.find("<w:p>", p)) != std::string::npos) {
        const std::size_t end = xml.find("</w:p>", p);
        // Accepts the paragraph only if a run follows its opening tag directly; the run then
        // starts 5 characters on, after "<w:p>".
        const std::size_t first = xml.find("<w:p><w:r>", p) == p ? p + 5 : std::string::npos;
        // Searching backwards from the paragraph's end may land in an earlier paragraph when this
        // one has no plain run, hence the test `last > p` below.
        const std::size_t last = xml.rfind("<w:r>", end);
        if (first != std::string::npos && last != first && last > p) {
            const std::size_t first_end = xml.find("</w:r>", first) + 6;
            const std::size_t last_end = xml.find("</w:r>", last) + 6;
            // The runs must not overlap, and the last one must be followed directly by the
            // paragraph's end. A run wrapped in an insertion is followed by that element's closing
            // tag instead and is not taken.
            if (first_end <= last && xml.compare(last - 1, 1, ">") == 0 &&
                xml.compare(last_end, 6, "</w:p>") == 0) {
                const std::string a = xml.substr(first, first_end - first);
                const std::string b = xml.substr(last, last_end - last);
                // The later run is replaced first. The two differ in length, so replacing the
                // earlier one first would shift the text and make `last` point to the wrong place.
                xml.replace(last, last_end - last, a);
                xml.replace(first, first_end - first, b);
                return xml;
            }
        }
        p = end;
    }
    ADD_FAILURE() << "no two runs to swap";
    return xml;
}

// Each block writes its own file, so one block's damage cannot reach the next. Positions count
// paragraphs from 1: the changed second paragraph is reported as 2.
TEST(VerifyDocx, BrokenResultsAreReportedWithTheFirstDifference) {
    const std::vector<std::string> old_p = {"Erster Absatz bleibt.",
                                            "Der Mieter zahlt alte Miete sofort."};
    const std::vector<std::string> new_p = {"Erster Absatz bleibt.",
                                            "Der Mieter zahlt neue Miete sofort."};
    {
        // The untouched file has to pass, so that the failures below can be put down to the edits
        // alone.
        const Written w = write(old_p, new_p);
        EXPECT_TRUE(w.verify().passed()) << failures(w.verify());
    }
    {
        Written w = write(old_p, new_p);
        verify_test::edit_main_part(w.docx, drop_first_deletion);
        const auto v = w.verify();
        EXPECT_FALSE(v.passed());
        // Deleted text is not part of the new document, so losing the deletion leaves accepting
        // intact. Only rejecting, which should bring "alte" back, comes out short.
        EXPECT_TRUE(v.find(Check::accept_all)->ok()) << failures(v);
        const auto& d = v.find(Check::reject_all)->difference;
        // Ends the test here if there is no difference, since the next lines dereference it.
        ASSERT_TRUE(d);
        EXPECT_EQ(d->position, 2u);
        EXPECT_EQ(d->expected, "Der Mieter zahlt alte Miete sofort.");
        EXPECT_EQ(d->found, "Der Mieter zahlt Miete sofort.");
    }
    {
        Written w = write(old_p, new_p);
        verify_test::edit_main_part(w.docx, swap_runs);
        const auto v = w.verify();
        // The swapped runs hold text common to both documents, so this damage shows whichever way
        // the revisions are resolved.
        EXPECT_FALSE(v.find(Check::accept_all)->ok());
        EXPECT_FALSE(v.find(Check::reject_all)->ok());
        EXPECT_EQ(v.find(Check::accept_all)->difference->position, 2u) << failures(v);
    }
}

TEST(VerifyDocx, ParagraphsInAnotherOrderAreNamedSo) {
    // Identical sides give a file without revisions, so accepting and rejecting read the same and
    // both must report the changed order.
    Written w = write({"Eins.", "Zwei."}, {"Eins.", "Zwei."});
    verify_test::edit_main_part(w.docx, [](std::string xml) {
        const std::size_t first = xml.find("<w:p>");
        const std::size_t second = xml.find("<w:p>", first + 1);
        const std::size_t end = xml.find("</w:p>", second) + 6;
        // Takes everything up to the start of the second paragraph, so whatever stands between the
        // two moves along and nothing is lost.
        const std::string a = xml.substr(first, second - first);
        const std::string b = xml.substr(second, end - second);
        return xml.replace(first, end - first, b + a);
    });
    const auto v = w.verify();
    ASSERT_FALSE(v.passed());
    EXPECT_TRUE(v.find(Check::reject_all)->difference->reordered);
    EXPECT_TRUE(v.find(Check::accept_all)->difference->reordered);
}

TEST(VerifyDocx, AFileThatIsNoPackageFailsBothChecks) {
    Written w = write({"a"}, {"b"});
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before `verify()` opens the file.
    std::ofstream(w.docx, std::ios::binary | std::ios::trunc) << "not a zip";
    // The unreadable file must come back as two failed checks; an exception escaping from here
    // would fail the test.
    const auto v = w.verify();
    ASSERT_EQ(v.checks.size(), 2u);
    EXPECT_FALSE(v.checks[0].ok());
    EXPECT_FALSE(v.checks[1].ok());
}

TEST(VerifyDocx, UnmarkedParagraphsAreExcepted) {
    Written w = write({"Feld alt.", "Rest."}, {"Feld neu.", "Rest."});
    // As if the first paragraph had been left unmarked: it reads as the new text both ways.
    verify_test::edit_main_part(w.docx, [](std::string xml) {
        const std::size_t at = xml.find("<w:del ");
        return xml.erase(at, xml.find("</w:del>", at) + 8 - at);
    });
    // Filled by hand because `Written::verify()` does not set `unmarked`. The options stay at
    // their defaults, as they were in `write` above.
    lumenta::verify::DocxExpectation e;
    e.result = &w.result;
    e.old_paragraphs = &w.old_paragraphs;
    e.new_paragraphs = &w.new_paragraphs;
    // First without the exception: the edit must be noticed, or the pass further down would prove
    // nothing.
    EXPECT_FALSE(lumenta::verify::verify_docx(w.docx, e).passed());
    // Entries count from 0, unlike the positions in a difference, so 0 names the first paragraph.
    e.unmarked = {0};
    const auto v = lumenta::verify::verify_docx(w.docx, e);
    EXPECT_TRUE(v.passed()) << failures(v);
    EXPECT_EQ(v.excepted, 1u);
}

// Every pair of the shared corpus through the standard road: read, compare, write, read back.
TEST(VerifyDocx, CorpusPairsVerifyOrExplainEachFailure) {
    const auto shared = verify_test::shared_dir();
    const fs::path list = shared ? *shared / "corpus" / "pairs" / "pairs.tsv" : fs::path();
    if (!shared || !fs::exists(list)) {
        GTEST_SKIP() << "shared corpus not present";
    }
    std::ifstream in(list);
    std::string line;
    // Drops the first line of the table, which is not treated as a pair.
    std::getline(in, line);
    int checked = 0;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream row(line);
        for (std::string field; std::getline(row, field, '\t');) {
            fields.push_back(field);
        }
        // Columns 2 and 3, counted from 0, hold the two paths, so a shorter row, such as an empty
        // line, cannot be used.
        if (fields.size() < 4) {
            continue;
        }
        const fs::path old_path = *shared / "corpus" / fields[2];
        const fs::path new_path = *shared / "corpus" / fields[3];
        if (lumenta::extract::file_extension(old_path) == ".doc" ||
            lumenta::extract::file_extension(new_path) == ".doc") {
            continue;  // needs a converter; the DOCX road is the same after conversion
        }
        // Assembled step by step instead of through `write`, which has no way to pass the formats
        // that extraction delivers. `options` keeps its default, matching the empty options given
        // to the comparison.
        Written w;
        try {
            const auto o = lumenta::extract::extract(old_path);
            const auto n = lumenta::extract::extract(new_path);
            w.old_paragraphs = o.paragraphs;
            w.new_paragraphs = n.paragraphs;
            w.result =
                lumenta::engine::compare(o.paragraphs, n.paragraphs, {}, &o.formats, &n.formats);
        } catch (const std::exception& e) {
            continue;  // unreadable inputs are the readers' tests' business
        }
        w.docx = lumenta::output_docx::build_trackchanges_docx(w.result, w.dir.path() / "r.docx",
                                                               old_path, new_path);
        const auto v = w.verify();
        ++checked;
        for (const auto& c : v.checks) {
            if (c.difference) {
                // The one failure the standard road may show: inside a block of differing
                // paragraphs whose similar pairs cross, the old paragraphs stand in the order of
                // their new partners, so rejecting everything gives them in another order.
                EXPECT_GT(c.difference->position, 0u) << fields[0];
                EXPECT_TRUE(c.difference->reordered) << fields[0] << ": " << failures(v);
                // Prints tolerated differences too, so that they remain visible in the log of a
                // passing run.
                std::cout << "[ note ] " << fields[0] << ": " << failures(v) << "(reordered)\n";
            }
        }
    }
    // Guards against a list in which each row was skipped, which would otherwise pass without a
    // single file verified.
    EXPECT_GT(checked, 0);
}

// A result written with its appendix already stating a passed check keeps every byte when the
// check passes, and gets the real outcome stamped in when it does not.
TEST(ProveDocx, StatedOutcomeIsStampedOnlyWhenTheCheckDiffers) {
    namespace verify = lumenta::verify;
    const std::vector<std::string> old_paragraphs = {"Eins zwei drei.", "Vier fuenf."};
    const std::vector<std::string> new_paragraphs = {"Eins zwei vier.", "Vier fuenf."};
    const CompareResult result = lumenta::engine::compare(old_paragraphs, new_paragraphs);
    verify::ProofJob job;
    // Job, result and stated outcome are shared by both rounds; only the readings differ. The
    // fixed time keeps the clock out of the written content.
    job.old_shown = job.old_path = "alt.txt";
    job.new_shown = job.new_path = "neu.txt";
    job.author = "Prüfer";
    job.time = std::chrono::system_clock::time_point(std::chrono::seconds(1700000000));
    const lumenta::appendix::Verification stated = verify::detail::passed_docx_verification(0);
    lumenta::appendix::Proof proof;
    proof.verification = stated;
    for (const bool matches : {true, false}) {
        SCOPED_TRACE(matches ? "check passes" : "check fails");
        const auto dir = verify_test::temp_dir();
        const fs::path docx = lumenta::output_docx::build_trackchanges_docx(
            result, dir.path() / "r.docx", verify::appendix_content(job, result, proof), job.author,
            job.time);
        const std::string written = verify_test::file_bytes(docx);
        // A stamp writes a new file in the old one's place: another inode, even with the same
        // bytes.
        const auto inode = [&docx] {
            struct stat st {};
            // Gives 0 when the file cannot be queried.
            return ::stat(docx.c_str(), &st) == 0 ? st.st_ino : 0;
        };
        const auto before = inode();
        verify::Readings readings;
        readings.old_doc.paragraphs = old_paragraphs;
        readings.new_doc.paragraphs = new_paragraphs;
        if (!matches) {
            // The file still says "Eins zwei vier.", so accepting its revisions no longer gives
            // the new document expected here, and the outcome stated in the appendix stops being
            // true.
            readings.new_doc.paragraphs.front() = "Eins zwei fuenf.";
        }
        const auto v = verify::prove_docx(docx, result, job, readings, {}, {}, &stated);
        EXPECT_EQ(v.passed(), matches);
        // In the passing round both the bytes and the inode must be unchanged. In the failing
        // round it is enough that one of them differs.
        EXPECT_EQ(verify_test::file_bytes(docx) == written && inode() == before, matches);
    }
}

}  // namespace
