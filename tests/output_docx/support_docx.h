#pragma once

// Helpers for the writer's tests: reading a written package back (libzip, libxml2), the
// tracked-change walk, the schema validator and LibreOffice.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lumenta/engine/model.h"

namespace docx_test {

namespace fs = std::filesystem;

// A fresh folder below the system's temporary folder, removed with everything in it.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// The entry names of a ZIP file, in archive order.
std::vector<std::string> entry_names(const fs::path& zip);
// The bytes of one entry; fails the test (and returns empty) when it is missing.
std::string read_entry(const fs::path& zip, const std::string& name);

// Every w:date="..." replaced by w:date="D", so exact XML can be compared.
std::string strip_dates(std::string xml);

// The texts of the paragraphs of a document body after accepting, or rejecting, every
// tracked change: w:ins/w:moveTo runs kept on accept and dropped on reject, w:del/w:moveFrom
// (w:delText) the other way round, and a paragraph whose mark is an inserted (rejected) or
// deleted (accepted) revision joined with the next. Only the paragraphs before the
// appendix's page-break paragraph (or, in a file another program saved, its first table)
// count; a last paragraph that joins it and brings no text
// of its own is no paragraph of the body.
struct Resolved {
    std::vector<std::string> accepted;
    std::vector<std::string> rejected;
};
Resolved resolve_revisions(const std::string& document_xml);

// The visible text of every w:p of the part, in document order (w:t only).
std::vector<std::string> paragraph_texts(const std::string& xml);

// The paragraphs a result describes on each side.
std::vector<std::string> new_side(const lumenta::engine::CompareResult& result);
std::vector<std::string> old_side(const lumenta::engine::CompareResult& result);

// ../shared when present.
std::optional<fs::path> shared_dir();

// Runs argv (no shell) with stdout/stderr into `output`; the exit status, or -1 when it could
// not start or ran past `timeout_seconds` (it is then killed).
int run_program(const std::vector<std::string>& argv, std::string& output,
                int timeout_seconds = 240);

// The schema validator's report on a package: empty when it is valid.
std::string validation_problems(const fs::path& docx);

}  // namespace docx_test
