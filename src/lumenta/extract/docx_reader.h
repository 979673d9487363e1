#pragma once

#include <filesystem>

namespace lumenta::extract {

// True when the document holds tracked changes. ".docx" files are scanned for revision
// marks in their main part; every other format gives false. Never throws: any problem
// reading the file gives false.
bool has_tracked_changes(const std::filesystem::path& path);

}  // namespace lumenta::extract
