// The proved PDF is laid out once and that very file is checked: a passing check delivers the
// bytes it read, a failing one is stated in a PDF laid out again; the check runs once either
// way and always reads a file with a PDF name.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "lumenta/appendix/content.h"
#include "lumenta/engine/compare.h"
#include "lumenta/extract/extract.h"
#include "lumenta/verify/check.h"
#include "lumenta/verify/proof_run.h"
#include "support_verify.h"

namespace {

namespace fs = std::filesystem;
using namespace lumenta;

// The text layer of a PDF as one string, paragraphs joined by spaces.
std::string pdf_text(const fs::path& pdf) {
    std::string text;
    for (const auto& p : extract::extract(pdf).paragraphs) {
        text += p + " ";
    }
    return text;
}

// The outcome line the appendix gives for `v`, in German.
std::string outcome_line(const appendix::Verification& v) {
    return appendix::proof_lines(appendix::Proof{v, std::nullopt, {}}, "de").front().value;
}

// A check that records what it was given, then answers as `answer` does.
struct RecordingCheck {
    verify::PdfCheck answer;
    int calls = 0;
    std::string extension;
    std::string bytes;

    verify::PdfCheck check() {
        return [this](const fs::path& pdf) {
            ++calls;
            extension = pdf.extension().string();
            bytes = verify_test::file_bytes(pdf);
            return answer(pdf);
        };
    }
};

TEST(ProofRun, TheCheckedFileIsDeliveredAndAFailureIsLaidOutAgainWithItsWording) {
    const platform::TempDir dir = verify_test::temp_dir();
    const engine::CompareResult result =
        engine::compare({"Der Vertrag beginnt am 1.1.2020.", "Die Miete betraegt 500 Euro."},
                        {"Der Vertrag beginnt am 1.1.2021.", "Die Miete betraegt 550 Euro."});
    verify::ProofJob job;
    job.old_shown = "alt.txt";
    job.new_shown = "neu.txt";
    job.time = std::chrono::system_clock::time_point(std::chrono::seconds(1700000000));

    appendix::Verification failed;
    failed.checks.push_back(
        {appendix::Check::pdf_text, appendix::Difference{2, "Vertrag", "Vortrag"}});
    struct Case {
        const char* name;
        verify::PdfCheck answer;
        bool passes;
    };
    const Case cases[] = {
        {"passing", [&](const fs::path& pdf) { return verify::verify_pdf(pdf, result, job.lang); },
         true},
        {"failing", [&](const fs::path&) { return failed; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path out = dir.path() / c.name;
        fs::create_directories(out);
        RecordingCheck recorder;
        recorder.answer = c.answer;
        const verify::PdfProof proved = verify::write_proved_pdf(
            result, out / "r.pdf", job, appendix::Proof{}, recorder.check());
        EXPECT_EQ(recorder.calls, 1);
        EXPECT_EQ(recorder.extension, ".pdf");
        EXPECT_EQ(proved.verification.passed(), c.passes);
        const std::string delivered = verify_test::file_bytes(proved.path);
        const std::string text = pdf_text(proved.path);
        if (c.passes) {
            EXPECT_TRUE(delivered == recorder.bytes) << "the file delivered is not the one checked";
            EXPECT_NE(text.find(outcome_line(verify::detail::passed_pdf_verification())),
                      std::string::npos)
                << text;
        } else {
            EXPECT_FALSE(delivered == recorder.bytes)
                << "the file checked (stating a passed check) was delivered";
            EXPECT_NE(text.find(outcome_line(failed)), std::string::npos) << text;
        }
    }
}

}  // namespace
