#pragma once

// The proof of one run, for any front end: fingerprints and coverage gathered once, then each
// written result checked and its appendix made to say so.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "lumenta/appendix/content.h"
#include "lumenta/engine/model.h"
#include "lumenta/extract/extract.h"

namespace lumenta::verify {

struct ProofJob {
    std::filesystem::path old_shown, new_shown;  // as the user named them
    std::filesystem::path old_path, new_path;    // the files read (working copies of DOC files)
    engine::CompareOptions options;
    std::string author;  // empty: the product name
    std::string lang = "de";
    bool detail = true;
    std::chrono::system_clock::time_point time;  // the run's time (run_time())
};

// The readings of both inputs the comparison used.
struct Readings {
    extract::ExtractedDocument old_doc;
    extract::ExtractedDocument new_doc;
};

// Reads both working paths with extract(), as the standard comparison does.
Readings read_inputs(const ProofJob& job);

// Fingerprints of the inputs as the user named them and the coverage of the comparison.
// `native` says that the native Word mode made the result (it compares headers, footers and
// notes when both inputs are DOCX); `unmarked` are its changed paragraphs left unmarked.
// A fingerprint that cannot be taken is left out.
appendix::Proof base_proof(const ProofJob& job, const Readings& readings, bool native,
                           std::size_t unmarked);

// The appendix of `result` with `proof`.
appendix::AppendixContent appendix_content(const ProofJob& job, const engine::CompareResult& result,
                                           const appendix::Proof& proof);

// Checks the Word result at `written` and stamps the outcome (with the rest of `proof`) into
// its appendix. `unmarked` as in NativeOutcome. Returns the verification; a file whose
// appendix carries no marked regions keeps its appendix as it is. With `stated`, the file was
// written with `proof` and that outcome already: it is stamped only when the check differs.
appendix::Verification prove_docx(const std::filesystem::path& written,
                                  const engine::CompareResult& result, const ProofJob& job,
                                  const Readings& readings, appendix::Proof proof,
                                  const std::vector<std::size_t>& unmarked = {},
                                  const appendix::Verification* stated = nullptr);

struct PdfProof {
    std::filesystem::path path;  // the file written
    appendix::Verification verification;
};

// Writes the standard redline PDF of `result` at `path` (the next free numbered name when it
// is taken) with a checked appendix. The PDF is laid out once, its appendix stating a passed
// check, and that file itself is checked (verify_pdf): when the check passes, the file
// checked is the file delivered. Only a failed check lays the PDF out again, its appendix
// stating the failure; the layout does not depend on the outcome before the appendix, so
// the check holds for that file too. Either way the file is the one laid out after the
// check with its outcome. No file but the finished one is left under its name or beside it,
// also on failure.
PdfProof write_proved_pdf(const engine::CompareResult& result, const std::filesystem::path& path,
                          const ProofJob& job, const appendix::Proof& proof);

// The check of a written PDF (verify_pdf by default; another for tests). The path ends in
// ".pdf".
using PdfCheck = std::function<appendix::Verification(const std::filesystem::path& pdf)>;

// The same with `check` in place of verify_pdf.
PdfProof write_proved_pdf(const engine::CompareResult& result, const std::filesystem::path& path,
                          const ProofJob& job, appendix::Proof proof, const PdfCheck& check);

namespace detail {

// The outcome of a PDF check that passed, as verify_pdf gives it.
appendix::Verification passed_docx_verification(std::size_t excepted);
appendix::Verification passed_pdf_verification();
bool is_passed_pdf_verification(const appendix::Verification& v);

}  // namespace detail

}  // namespace lumenta::verify
