/*
 * Gathers the evidence for a comparison and puts the outcome of a check into the appendix of each
 * result. The readings of both inputs feed the coverage in base_proof and the expected paragraphs
 * in prove_docx, while appendix_content turns a proof into the appendix for Word and PDF alike. A
 * Word file is checked first and then stamped in place. A PDF is laid out as if it had passed and
 * checked in a temporary directory; it is laid out anew only when the outcome is not the one it
 * states.
 */
#include "lumenta/verify/proof_run.h"

#include <algorithm>
#include <fstream>
#include <string>

#include "lumenta/output_pdf/redline_pdf.h"
#include "lumenta/platform/temp_dir.h"
#include "lumenta/util/pending_file.h"
#include "lumenta/verify/check.h"
#include "lumenta/verify/coverage.h"
#include "lumenta/verify/evidence.h"
#include "lumenta/verify/stamp.h"

namespace lumenta::verify {

namespace {

bool is_docx(const std::filesystem::path& path) {
    return extract::file_extension(path) == ".docx";
}

// The whole content of `path`, a file this run wrote for `target`. Throws util::WriteError
// (naming `target`) when it cannot be read.
std::string file_bytes(const std::filesystem::path& path, const std::filesystem::path& target) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string bytes;
    // A failed open gives -1 and skips the read, leaving the stream failed for the test below. A
    // short read fails it too, so truncated bytes are never returned; an empty file gives an empty
    // string.
    if (const std::streamoff size = in ? std::streamoff(in.tellg()) : -1; size >= 0) {
        bytes.resize(static_cast<std::size_t>(size));
        in.seekg(0);
        in.read(bytes.data(), static_cast<std::streamsize>(size));
    }
    if (!in) {
        throw util::WriteError("Datei kann nicht geschrieben werden: " + target.string() +
                               " (Lesefehler)");
    }
    return bytes;
}

// Tells whether an appendix stating one outcome may stand for the other. Checks are compared by
// position, and lists of different length differ.
bool same_outcome(const appendix::Verification& a, const appendix::Verification& b) {
    return a.excepted == b.excepted &&
           std::equal(a.checks.begin(), a.checks.end(), b.checks.begin(), b.checks.end(),
                      [](const appendix::CheckResult& x, const appendix::CheckResult& y) {
                          // Two failures never count as the same, even of the same check, so a
                          // failed check always leads to a new stamp.
                          return x.check == y.check && x.ok() && y.ok();
                      });
}

}  // namespace

Readings read_inputs(const ProofJob& job) {
    return {extract::extract(job.old_path), extract::extract(job.new_path)};
}

appendix::Proof base_proof(const ProofJob& job, const Readings& readings, bool native,
                           std::size_t unmarked) {
    appendix::Proof proof;
    // Fingerprints are taken of the files as shown, not of the working copies. It is both or none:
    // if the second throws, the first is cleared as well, and the proof goes on with its coverage
    // alone.
    try {
        proof.inputs.push_back(
            input_evidence(job.old_shown, job.old_shown, readings.old_doc.source_format));
        proof.inputs.push_back(
            input_evidence(job.new_shown, job.new_shown, readings.new_doc.source_format));
    } catch (const std::exception&) {
        proof.inputs.clear();
    }
    CoverageRun run;
    run.old_input = {&readings.old_doc, job.old_path};
    run.new_input = {&readings.new_doc, job.new_path};
    // One input of another format is enough to make this false, even in native mode.
    run.notes_and_headers_compared = native && is_docx(job.old_path) && is_docx(job.new_path);
    run.unmarked_paragraphs = unmarked;
    proof.coverage = coverage_items(run);
    return proof;
}

// The proof needs its verification set before this call, since the appendix is built here from
// what it holds.
appendix::AppendixContent appendix_content(const ProofJob& job, const engine::CompareResult& result,
                                           const appendix::Proof& proof) {
    appendix::AppendixInput in;
    in.result = &result;
    in.file_old = job.old_shown;
    in.file_new = job.new_shown;
    in.author = job.author;
    in.lang = job.lang;
    in.detail = job.detail;
    in.options = job.options;
    in.time = job.time;
    in.proof = proof;
    return appendix::build_appendix(in);
}

appendix::Verification prove_docx(const std::filesystem::path& written,
                                  const engine::CompareResult& result, const ProofJob& job,
                                  const Readings& readings, appendix::Proof proof,
                                  const std::vector<std::size_t>& unmarked,
                                  const appendix::Verification* stated) {
    DocxExpectation expected;
    expected.result = &result;
    expected.old_paragraphs = &readings.old_doc.paragraphs;
    expected.new_paragraphs = &readings.new_doc.paragraphs;
    expected.options = job.options;
    expected.unmarked = unmarked;
    // The check has to read the file before stamp_docx changes it, as its outcome is what gets
    // stamped.
    proof.verification = verify_docx(written, expected);
    // Without `stated` the file is always stamped. With it, a passing check still leads to a stamp
    // if the counts differ, say 2 excepted stated and 3 found.
    if (stated == nullptr || !same_outcome(proof.verification, *stated)) {
        stamp_docx(written, appendix_content(job, result, proof), job.time);
    }
    return proof.verification;
}

PdfProof write_proved_pdf(const engine::CompareResult& result, const std::filesystem::path& path,
                          const ProofJob& job, const appendix::Proof& proof) {
    return write_proved_pdf(result, path, job, proof, [&](const std::filesystem::path& pdf) {
        return verify_pdf(pdf, result, job.lang);
    });
}

PdfProof write_proved_pdf(const engine::CompareResult& result, const std::filesystem::path& path,
                          const ProofJob& job, appendix::Proof proof, const PdfCheck& check) {
    util::PendingFile final_file(path, util::IfTaken::next_number);
    // The PDF stating a passed check, under a PDF name of its own (the check reads it as a
    // PDF); its bytes become the result when the check passes.
    const platform::TempDir work = platform::TempDir::create("paraloom_verify_");
    // A copy carries the assumed pass, so `proof` stays free for the real outcome.
    appendix::Proof assumed = proof;
    assumed.verification = detail::passed_pdf_verification();
    const std::filesystem::path checked = output_pdf::build_redline_pdf(
        result, work.path() / "redline.pdf", appendix_content(job, result, assumed), job.lang,
        job.time, util::IfTaken::replace);
    proof.verification = check(checked);
    // Asks for exactly the outcome the PDF states, not just for a pass: one with excepted 1 is
    // laid out again.
    if (detail::is_passed_pdf_verification(proof.verification)) {
        // The bytes are copied unchanged, so what was checked is what is delivered.
        final_file.write(file_bytes(checked, final_file.target()));
    } else {
        output_pdf::write_redline_pdf(result, final_file, appendix_content(job, result, proof),
                                      job.lang, job.time);
    }
    return {final_file.commit(), proof.verification};
}

namespace detail {

// The order counts when this serves as `stated`: same_outcome matches it only with a check that
// lists accept_all before reject_all.
appendix::Verification passed_docx_verification(std::size_t excepted) {
    appendix::Verification v;
    v.checks.push_back({appendix::Check::accept_all, std::nullopt});
    v.checks.push_back({appendix::Check::reject_all, std::nullopt});
    v.excepted = excepted;
    return v;
}

// Keep in step with is_passed_pdf_verification: this is what the first layout states, and that
// test decides whether the layout can be delivered.
appendix::Verification passed_pdf_verification() {
    appendix::Verification v;
    v.checks.push_back({appendix::Check::pdf_text, std::nullopt});
    return v;
}

// An empty list of checks is no pass, and testing the size first keeps front() from being called
// on it.
bool is_passed_pdf_verification(const appendix::Verification& v) {
    return v.excepted == 0 && v.checks.size() == 1 &&
           v.checks.front().check == appendix::Check::pdf_text && v.checks.front().ok();
}

}  // namespace detail

}  // namespace lumenta::verify
