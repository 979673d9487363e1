#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>

#include "lumenta/appendix/content.h"
#include "lumenta/engine/model.h"
#include "lumenta/util/pending_file.h"

namespace lumenta::output_pdf {

// Lays `result` out as a redline PDF with the appendix and writes it to output_path or, when
// that name is taken by the time the file is complete, to the first free numbered name
// ("x (2).pdf", ...); returns the path written. Failures propagate.
std::filesystem::path build_redline_pdf(
    const engine::CompareResult& result, const std::filesystem::path& output_path,
    const std::filesystem::path& file_old, const std::filesystem::path& file_new,
    std::string_view author = "", std::string_view lang = "de", bool detail = true,
    const std::optional<engine::CompareOptions>& options = std::nullopt,
    std::chrono::system_clock::time_point time = std::chrono::system_clock::now());

// The same with the appendix given as a record (see lumenta/appendix/content.h). `time` is the
// creation and modification date of the PDF. With util::IfTaken::replace a file at
// output_path is replaced.
std::filesystem::path build_redline_pdf(const engine::CompareResult& result,
                                        const std::filesystem::path& output_path,
                                        const appendix::AppendixContent& appendix,
                                        std::string_view lang,
                                        std::chrono::system_clock::time_point time,
                                        util::IfTaken if_taken = util::IfTaken::next_number);

// The same PDF written to the temporary file of `file` (replacing what it holds); committing
// it is left to the caller. The bytes are those build_redline_pdf writes for the same
// arguments.
void write_redline_pdf(const engine::CompareResult& result, util::PendingFile& file,
                       const appendix::AppendixContent& appendix, std::string_view lang,
                       std::chrono::system_clock::time_point time);

}  // namespace lumenta::output_pdf
