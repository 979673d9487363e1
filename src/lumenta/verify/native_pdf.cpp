/*
 * Builds the flat document in a working folder, stamps its appendix, prints it and checks the
 * print, all before anything is placed at the output path. The appendix has to state an outcome
 * before there is a print to check, so the first stamp assumes success, and a failed check costs a
 * second stamp and print.
 */
#include "lumenta/verify/native_pdf.h"

#include <set>

#include "lumenta/platform/temp_dir.h"
#include "lumenta/verify/check.h"
#include "lumenta/verify/stamp.h"

namespace lumenta::verify {

namespace {

namespace fs = std::filesystem;

// The outcome of a passing check of the flat build `flat`.
appendix::Verification passing(const native_docx::NativeOutcome& flat) {
    appendix::Verification v;
    v.checks.push_back({appendix::Check::pdf_text, std::nullopt});
    const std::set<std::size_t> unmarked(flat.unmarked_paragraphs.begin(),
                                         flat.unmarked_paragraphs.end());
    // Counts distinct indices below body_paragraphs: with unmarked 2, 5, 5, 9 and body_paragraphs
    // 7, the set is 2, 5, 9, lower_bound(7) stops at 9 and excepted is 2.
    v.excepted = static_cast<std::size_t>(
        std::distance(unmarked.begin(), unmarked.lower_bound(flat.body_paragraphs)));
    return v;
}

}  // namespace

PdfProof write_proved_native_pdf(const native_docx::NativeJob& job, const ProofJob& proof_job,
                                 const NativeBaseProof& base) {
    const platform::TempDir work = platform::TempDir::create("paraloom_pdf_");
    const native_docx::NativeOutcome flat = native_docx::build_flat_docx(job, work.path());
    appendix::Proof proof = base(flat.unmarked_paragraphs.size());
    int prints = 0;
    // Captures `proof` by reference, so a second call replaces just the verification and keeps the
    // rest of the base proof.
    const auto print = [&](const appendix::Verification& outcome) {
        proof.verification = outcome;
        stamp_docx(flat.path, appendix_content(proof_job, flat.result, proof), proof_job.time);
        // Each print gets its own folder (print1, print2), so the second cannot collide with the
        // first one's file.
        const fs::path dir = work.path() / ("print" + std::to_string(++prints));
        fs::create_directory(dir);
        return native_docx::print_to_pdf(flat.path, dir);
    };
    fs::path pdf = print(passing(flat));
    PdfProof out;
    out.verification = verify_native_pdf(pdf, flat.result, flat.body_shown,
                                         flat.unmarked_paragraphs, proof_job.lang);
    if (!out.verification.passed()) {
        pdf = print(out.verification);
    }
    // The returned path is kept because it may differ from job.output_path when that name is
    // taken.
    out.path = native_docx::place_copy(pdf, job.output_path);
    return out;
}

}  // namespace lumenta::verify
