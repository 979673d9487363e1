#pragma once

#include <filesystem>

namespace lumenta::extract {

// True when the document holds tracked changes. ".docx" files are scanned for revision
// marks in their main part, ".doc" files the same way after conversion to DOCX (Word, else
// LibreOffice); every other format gives false, also a PDF with rendered mark-up. Never
// throws: any problem, or no converter for a DOC, gives false.
bool has_tracked_changes(const std::filesystem::path& path);

}  // namespace lumenta::extract
