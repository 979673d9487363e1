#pragma once

#include <filesystem>
#include <string>

namespace lumenta::extract::detail {

// The whole content of a file. Throws ExtractError with the message
// "Datei kann nicht gelesen werden: <path> (<cause>)" when the file is missing, is a folder,
// a device or a pipe, or cannot be opened or read.
std::string read_file_bytes(const std::filesystem::path& path);

// The path as UTF-8 text, for messages.
std::string path_text(const std::filesystem::path& path);

}  // namespace lumenta::extract::detail
