#pragma once

#include <chrono>
#include <filesystem>

#include "lumenta/appendix/content.h"

namespace lumenta::verify {

// Replaces the proof lines and the coverage block of a written Word result's appendix (the
// regions that output_docx marks with PROOF_BOOKMARK and COVERAGE_BOOKMARK) by those of
// `content`, and writes the package back in place with `mtime` as the main part's time and
// every other entry copied as it is stored. Only the bytes of the two regions in the main part
// change, so a read-back made before the stamp holds for the stamped file. Returns false, leaving
// the file as it was, when the main part lacks either region. Throws package::PackageError when the
// file cannot be read or written.
bool stamp_docx(const std::filesystem::path& docx, const appendix::AppendixContent& content,
                std::chrono::system_clock::time_point mtime);

}  // namespace lumenta::verify
