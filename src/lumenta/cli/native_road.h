#pragma once

// The command line's native road: DOC inputs converted to DOCX working copies, the Word
// result written into a copy of the new DOCX, and the redline PDF printed from such a copy.
// Each attempt that fails prints its note and leaves the standard road to the caller.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "lumenta/cli/proof.h"
#include "lumenta/engine/model.h"
#include "lumenta/native_docx/native_docx.h"
#include "lumenta/platform/doc_conversion.h"

namespace lumenta::cli {

using Say = std::function<void(const std::string&)>;

// The documents to read: the typed paths, or DOCX copies of DOC inputs (kept alive here).
struct WorkingPaths {
    platform::DocxWorkingCopy old_copy;
    platform::DocxWorkingCopy new_copy;
};

// Converts a DOC old document, then a DOC new document. A failed conversion prints
// "Hinweis: <message>" and stops converting: the paths stay as they are at that moment.
WorkingPaths convert_doc_inputs(const std::filesystem::path& alt, const std::filesystem::path& neu,
                                const Say& say);

// True when the path names a DOCX (by its extension, case ignored).
bool is_docx(const std::filesystem::path& path);

// The native Word result at job.output_path; nothing (after the fallback note) when the
// native mode failed.
std::optional<native_docx::NativeOutcome> try_native_word(native_docx::NativeJob job,
                                                          const Say& say);

// Announces a native Word result under its final name: the "Erstellt:" line and the notes of
// the build.
void announce_native_word(const std::filesystem::path& path,
                          const native_docx::NativeOutcome& outcome, const Say& say);

// The native redline PDF at job.output_path, proved by `proof` and announced (with the
// check's note when it failed); false (after the fallback note) when it could not be made.
bool try_native_pdf(const native_docx::NativeJob& job, ProofSession& proof, const Say& say);

}  // namespace lumenta::cli
