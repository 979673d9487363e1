#pragma once

// The natively printed redline PDF with a checked appendix.

#include <cstddef>
#include <functional>

#include "lumenta/native_docx/native_docx.h"
#include "lumenta/verify/proof_run.h"

namespace lumenta::verify {

// The run's base proof for a native result that left `unmarked` paragraphs unmarked.
using NativeBaseProof = std::function<appendix::Proof(std::size_t unmarked)>;

// Prints the flat build of `job` to job.output_path (the first free numbered name when it is
// taken) with the proof in its appendix. The print's text layer is checked
// (verify_native_pdf); the appendix is stamped with a passing check before the first print,
// and when the check fails the document is stamped with the actual outcome and printed again.
// The pages before the appendix do not depend on the stamp, so the check holds for the file
// written. Throws what native_docx::build_native_redline_pdf throws; job.output_path is then
// untouched.
PdfProof write_proved_native_pdf(const native_docx::NativeJob& job, const ProofJob& proof_job,
                                 const NativeBaseProof& base);

}  // namespace lumenta::verify
