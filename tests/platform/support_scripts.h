#pragma once

#include <filesystem>
#include <string>

namespace lumenta::platform::testing {

// Writes an executable /bin/sh script `name` with `body` into `dir`; returns its path.
std::filesystem::path write_script(const std::filesystem::path& dir, const std::string& name,
                                   const std::string& body);

// The whole content of a file, empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// Writes `text` to `path`, replacing the file.
void write_file(const std::filesystem::path& path, const std::string& text);

// Whether a test that needs LibreOffice must fail (CI=true) instead of skipping.
bool libreoffice_required();

}  // namespace lumenta::platform::testing
