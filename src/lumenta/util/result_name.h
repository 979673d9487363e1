#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace lumenta::util {

// Bytes a result base name may take, so that "{base} (N){ext}" fits MAX_FILE_NAME_BYTES for
// every number N up to 999999 and the extensions ".docx" and ".pdf".
inline constexpr std::size_t MAX_RESULT_BASE_BYTES = 255 - (sizeof(" (999999)") - 1) - 5;

// "orvel-Compare {old} vs {new}": each name is the file name without folder and last
// extension, cut to 60 characters, without the characters \ / : * ? " < > |. When the
// whole text would pass MAX_RESULT_BASE_BYTES (long names in non-ASCII letters take up to
// four bytes a character), the longer of the two names loses its last character until it
// fits.
std::string result_base_name(const std::filesystem::path& file_old,
                             const std::filesystem::path& file_new);

}  // namespace lumenta::util
