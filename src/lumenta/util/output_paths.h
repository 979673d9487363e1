#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace lumenta::util {

// The first usable folder of ~/Documents/ParaLoom, ~/Dokumente/ParaLoom, ~/ParaLoom (each
// created when missing), else the system's temporary folder.
std::filesystem::path fallback_dir();

// True when a probe file could be written into the folder and removed again.
bool is_writable(const std::filesystem::path& folder);

// (folder to use, fell back): the wanted folder, created if missing, when it is writable;
// otherwise (fallback_dir(), true).
std::pair<std::filesystem::path, bool> resolve_output_dir(const std::filesystem::path& wanted);

// folder/base+ext, or folder/"base (N)"+ext for the first N = 2, 3, ... under which nothing
// exists (names as numbered_file_name forms them). `ext` includes its dot. The answer is free
// only at the moment of asking: a writer that must not replace a file claims its name with
// PendingFile and IfTaken::next_number instead.
std::filesystem::path unique_path(const std::filesystem::path& folder, std::string_view base,
                                  std::string_view ext);

}  // namespace lumenta::util
