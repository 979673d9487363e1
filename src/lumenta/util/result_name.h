#pragma once

#include <filesystem>
#include <string>

namespace lumenta::util {

// "orvel-Compare {old} vs {new}": each name is the file name without folder and last
// extension, cut to 60 characters; the characters \ / : * ? " < > | are then removed.
std::string result_base_name(const std::filesystem::path& file_old,
                             const std::filesystem::path& file_new);

}  // namespace lumenta::util
