#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lumenta/appendix/content.h"
#include "lumenta/engine/model.h"

namespace lumenta::output_docx {

// Writes `result` as a new Word document with tracked changes and the appendix at output_path
// or, when that name is taken by the time the file is complete, at the first free numbered
// name ("x (2).docx", ...); returns the path written. The file is written under a temporary
// name in the same folder and moved into place, so a failure never leaves a partial file
// under output_path. Failures propagate.
std::filesystem::path build_trackchanges_docx(
    const engine::CompareResult& result, const std::filesystem::path& output_path,
    const std::filesystem::path& file_old, const std::filesystem::path& file_new,
    std::string_view author = "", std::string_view lang = "de", bool detail = true,
    const std::optional<engine::CompareOptions>& options = std::nullopt,
    std::chrono::system_clock::time_point time = std::chrono::system_clock::now());

// The same with the appendix given as a record (see lumenta/appendix/content.h). `time` is
// the date of every revision, of the core properties and of the ZIP entries.
std::filesystem::path build_trackchanges_docx(const engine::CompareResult& result,
                                              const std::filesystem::path& output_path,
                                              const appendix::AppendixContent& appendix,
                                              std::string_view author,
                                              std::chrono::system_clock::time_point time);

}  // namespace lumenta::output_docx
