#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lumenta/engine/model.h"

namespace lumenta::output_docx {

// Writes `result` as a new Word document with tracked changes and the appendix, and returns
// output_path. The file is written under a temporary name in the same folder and renamed into
// place, so a failure never leaves a partial file under output_path. Failures propagate.
std::filesystem::path build_trackchanges_docx(
    const engine::CompareResult& result, const std::filesystem::path& output_path,
    const std::filesystem::path& file_old, const std::filesystem::path& file_new,
    std::string_view author = "", std::string_view lang = "de", bool detail = true,
    const std::optional<engine::CompareOptions>& options = std::nullopt);

}  // namespace lumenta::output_docx
