#pragma once

// Helpers of the verification tests: temporary folders, package surgery on written files,
// and small inputs written by code.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumenta/engine/model.h"
#include "lumenta/platform/temp_dir.h"

namespace verify_test {

namespace fs = std::filesystem;

lumenta::platform::TempDir temp_dir();

// Lines as a text file.
fs::path write_text(const fs::path& path, const std::vector<std::string>& lines);

// A DOCX whose main part's body is `body_xml` (prefix w declared), with `extra_parts`
// (name, bytes) added to the package as they are; relationships for the parts named
// word/comments.xml, word/footnotes.xml and word/header1.xml are declared.
fs::path write_docx(const fs::path& path, std::string_view body_xml,
                    const std::vector<std::pair<std::string, std::string>>& extra_parts = {});

// Replaces the main part of a written DOCX by `edit` of it.
void edit_main_part(const fs::path& docx, const std::function<std::string(std::string)>& edit);
std::string read_entry(const fs::path& zip, const std::string& name);

// The file's bytes.
std::string file_bytes(const fs::path& path);

// The standard output (and error) of a command run through the shell; nothing when it could
// not be started. `status` receives the exit status.
std::string run_command(const std::string& command, int* status = nullptr);

// ../shared when present.
std::optional<fs::path> shared_dir();

}  // namespace verify_test
