/*
 * Builds the imprint line from the header's constants and finds asset files at run time: first in
 * the folders that belong to the running executable, then in the source tree's folder, whose path
 * is fixed when compiling.
 */
#include "lumenta/branding/branding.h"

#include <system_error>

#ifndef PARALOOM_ASSET_SOURCE_DIR
#error "PARALOOM_ASSET_SOURCE_DIR must name the source tree's assets folder"
#endif

namespace lumenta::branding {

namespace {

// Follows Linux's /proc/self/exe link, so neither the working directory nor argv[0] matters. Empty
// when the link cannot be read; asset_path then goes straight to the source tree.
std::filesystem::path executable_dir() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return {};
    }
    return exe.parent_path();
}

}  // namespace

const std::string& COMPANY_LINE() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const std::string line = std::string(COMPANY) + " \u00B7 " +
                                    std::string(COMPANY_ADDRESS) + " \u00B7 " +
                                    std::string(COMPANY_FN) + ", " + std::string(COMPANY_COURT) +
                                    " \u00B7 " + std::string(COMPANY_WEB);
    return line;
}

std::filesystem::path asset_path(std::string_view name) {
    const auto install = executable_dir();
    if (!install.empty()) {
        // Beside the executable (the build tree), then the installed data folder
        // (<prefix>/bin/paraloom with <prefix>/share/paraloom/assets).
        for (const auto& folder : {install / "lumenta" / "assets",
                                   install.parent_path() / "share" / "paraloom" / "assets"}) {
            auto candidate = folder / std::filesystem::path(name);
            // With an error code, a folder that cannot be examined counts as lacking the file
            // instead of throwing.
            std::error_code ec;
            if (std::filesystem::exists(candidate, ec)) {
                return candidate;
            }
        }
    }
    return std::filesystem::path(PARALOOM_ASSET_SOURCE_DIR) / std::filesystem::path(name);
}

}  // namespace lumenta::branding
