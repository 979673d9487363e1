#include <system_error>

#include "lumenta/updater/updater.h"

namespace lumenta::updater {

bool launch_installer_and_exit(const std::filesystem::path& installer, bool silent) {
    (void)silent;
    std::error_code ec;
    if (installer.empty() || !std::filesystem::is_regular_file(installer, ec)) {
        return false;
    }
    // The download is a Windows installer with Windows switches ("/VERYSILENT",
    // "/NORESTART"). Here it is never executed: this build is installed and updated by the
    // system's package manager, so starting the installer is not available.
    return false;
}

}  // namespace lumenta::updater
