#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "lumenta/engine/model.h"

namespace lumenta::cli {

// The whole result as UTF-8 JSON, field names as in the comparison model:
// {"paragraphs":[{"break_op","fmt":null|{...},"segments":[{"op","text","move_id"}]}],
//  "changes":[{"number","kind","old_text","new_text","paragraph_index","context",
//  "move_from_par"}], "words_inserted", ..., "format_changes", "similarity", "identical"}
// `extra_members`, when not empty, is JSON text of further members (without braces) that
// follow the result's own.
std::string result_json(const engine::CompareResult& result, std::string_view extra_members = {});

// Writes result_json() to `path` (through a temporary file in the same folder).
void write_result_json(const engine::CompareResult& result, const std::filesystem::path& path,
                       std::string_view extra_members = {});

}  // namespace lumenta::cli
