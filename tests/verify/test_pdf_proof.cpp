// The proved PDF: written while its draft is checked, it is byte for byte the file of the
// plain order (draft, check, then the PDF with the outcome), whatever the check gives, and
// nothing but that file is left in the output folder.

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <stdexcept>

#include "lumenta/engine/compare.h"
#include "lumenta/output_pdf/redline_pdf.h"
#include "lumenta/verify/check.h"
#include "lumenta/verify/proof_run.h"
#include "support_verify.h"

namespace {

namespace fs = std::filesystem;
using namespace lumenta;

// The comparison and the job are shared by both ways of writing the PDF, so a byte that differs
// comes from the order of steps and not from the input. The second text moves the rent paragraph
// behind "Ende." and changes 500 to 550 in it, and it changes the year in the first paragraph.
struct ProvedPdf : ::testing::Test {
    platform::TempDir dir = verify_test::temp_dir();
    engine::CompareResult result = engine::compare(
        {"Der Vertrag beginnt am 1.1.2020.", "Die Miete betraegt 500 Euro.", "Ende."},
        {"Der Vertrag beginnt am 1.1.2021.", "Ende.", "Die Miete betraegt 550 Euro."});
    verify::ProofJob job;

    ProvedPdf() {
        job.old_shown = "alt.txt";
        job.new_shown = "neu.txt";
        // A fixed time, because job.time goes into the PDFs built below; with a clock reading per
        // build, equal bytes could not be expected.
        job.time = std::chrono::system_clock::time_point(std::chrono::seconds(1700000000));
    }

    fs::path folder(const char* name) const {
        const fs::path f = dir.path() / name;
        fs::create_directories(f);
        return f;
    }

    // The plain order: the draft written and checked first, then the PDF with the outcome.
    std::string sequential(const verify::PdfCheck& check) const {
        // The folder is the same at each call, and a test calls this once per case, so the files
        // of the case before are still there. Both builds therefore have to replace a taken name.
        const fs::path work = folder("sequential");
        appendix::Proof proof;
        const fs::path draft = output_pdf::build_redline_pdf(
            result, work / "draft.pdf", verify::appendix_content(job, result, proof), job.lang,
            job.time, util::IfTaken::replace);
        proof.verification = check(draft);
        const fs::path written = output_pdf::build_redline_pdf(
            result, work / "final.pdf", verify::appendix_content(job, result, proof), job.lang,
            job.time, util::IfTaken::replace);
        return verify_test::file_bytes(written);
    }
};

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

TEST_F(ProvedPdf, SameBytesAsTheSequentialOrderWhenTheCheckPassesOrFails) {
    const verify::PdfCheck real = [&](const fs::path& draft) {
        return verify::verify_pdf(draft, result, job.lang);
    };
    // Ignores the draft and reports a difference whatever was written, so the failing outcome is
    // reached with the same input as the passing one.
    const verify::PdfCheck failing = [](const fs::path&) {
        appendix::Verification v;
        v.checks.push_back({appendix::Check::pdf_text, appendix::Difference{2, "Vertrag", "x"}});
        return v;
    };
    struct Case {
        const char* name;
        const verify::PdfCheck* check;
        bool passes;
    };
    for (const Case& c : {Case{"passing", &real, true}, Case{"failing", &failing, false}}) {
        SCOPED_TRACE(c.name);
        const fs::path out = folder(c.name);
        const verify::PdfProof proved =
            verify::write_proved_pdf(result, out / "r.pdf", job, appendix::Proof{}, *c.check);
        EXPECT_EQ(proved.path, out / "r.pdf");
        EXPECT_EQ(proved.verification.passed(), c.passes);
        // Compared inside EXPECT_TRUE, since EXPECT_EQ would print the bytes of both PDFs on a
        // mismatch.
        EXPECT_TRUE(verify_test::file_bytes(proved.path) == sequential(*c.check))
            << "the PDF differs from the one written after the check";
        EXPECT_EQ(names_in(out), std::set<std::string>{"r.pdf"});
    }
}

TEST_F(ProvedPdf, TakenNameGivesTheNextNumberAndAFailureLeavesNothing) {
    const fs::path out = folder("out");
    verify_test::write_text(out / "r.pdf", {"kept"});
    const verify::PdfProof proved =
        verify::write_proved_pdf(result, out / "r.pdf", job, appendix::Proof{});
    EXPECT_EQ(proved.path, out / "r (2).pdf");
    EXPECT_TRUE(proved.verification.passed());
    EXPECT_EQ(verify_test::file_bytes(out / "r.pdf"), "kept\n");

    // The return type is spelled out because a body that only throws would be deduced as void,
    // which does not convert to a PdfCheck. r.pdf and r (2).pdf are taken by now, so a leftover
    // draft or an r (3).pdf would show up in the listing below.
    const verify::PdfCheck throwing = [](const fs::path&) -> appendix::Verification {
        throw std::runtime_error("check failed");
    };
    EXPECT_THROW(verify::write_proved_pdf(result, out / "r.pdf", job, appendix::Proof{}, throwing),
                 std::runtime_error);
    EXPECT_EQ(names_in(out), (std::set<std::string>{"r.pdf", "r (2).pdf"}));
}

}  // namespace
