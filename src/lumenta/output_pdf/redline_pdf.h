#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "lumenta/engine/model.h"

namespace lumenta::output_pdf {

// Lays `result` out as a redline PDF with the appendix and writes it to output_path, which it
// returns. Failures propagate.
std::filesystem::path build_redline_pdf(
    const engine::CompareResult& result, const std::filesystem::path& output_path,
    const std::filesystem::path& file_old, const std::filesystem::path& file_new,
    std::string_view author = "", std::string_view lang = "de", bool detail = true,
    const std::optional<engine::CompareOptions>& options = std::nullopt);

}  // namespace lumenta::output_pdf
