#include "lumenta/util/output_paths.h"

namespace lumenta::util {

std::filesystem::path fallback_dir() { return std::filesystem::temp_directory_path(); }
bool is_writable(const std::filesystem::path&) { return true; }
std::pair<std::filesystem::path, bool> resolve_output_dir(const std::filesystem::path& wanted) {
    std::filesystem::create_directories(wanted);
    return {wanted, false};
}
std::filesystem::path unique_path(const std::filesystem::path& folder, std::string_view base,
                                  std::string_view ext) {
    return folder / (std::string(base) + std::string(ext));
}

}  // namespace lumenta::util
