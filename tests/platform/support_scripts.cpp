/*
 * Creates small text files and shell scripts for the platform tests, reads files back byte for
 * byte, and tells from the environment whether the run is a CI run.
 */
#include "support_scripts.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace lumenta::platform::testing {

std::filesystem::path write_script(const std::filesystem::path& dir, const std::string& name,
                                   const std::string& body) {
    const auto path = dir / name;
    write_file(path, "#!/bin/sh\n" + body + "\n");
    // Replaces the whole mode with 0700. A freshly written file has no execute bit, so the script
    // could not be started without this step.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

bool libreoffice_required() {
    const char* ci = std::getenv("CI");
    // Only the exact text "true" counts; "1" or "TRUE" gives false, as does an unset variable.
    return ci != nullptr && std::string(ci) == "true";
}

}  // namespace lumenta::platform::testing
