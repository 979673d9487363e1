/*
 * Collects where LibreOffice may be installed, without checking that any of the places holds a
 * working program. The search path comes from the environment, the fixed locations depend on the
 * platform, and on systems other than macOS the matching folders under /opt are added between the
 * library folders and the snap.
 */
#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "lumenta/platform/office.h"

namespace lumenta::platform {

namespace {

// /opt/libreoffice<version>/program/soffice, newest version first.
std::vector<std::filesystem::path> opt_installs() {
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    // A missing or unreadable /opt sets ec, which ends the loop and leaves what was found so far.
    for (std::filesystem::directory_iterator it("/opt", ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("libreoffice", 0) == 0) {
            found.push_back(it->path() / "program" / "soffice");
        }
    }
    std::sort(found.begin(), found.end(), std::greater<>());
    return found;
}

}  // namespace

OfficeSearch default_office_search() {
    OfficeSearch search;
    if (const char* path = std::getenv("PATH")) {
        search.search_path = path;
    }
#if defined(__APPLE__)
    search.install_candidates = {"/Applications/LibreOffice.app/Contents/MacOS/soffice"};
#else
    search.install_candidates = {"/usr/lib/libreoffice/program/soffice",
                                 "/usr/local/lib/libreoffice/program/soffice"};
    for (auto& p : opt_installs()) {
        search.install_candidates.push_back(std::move(p));
    }
    search.install_candidates.push_back("/snap/bin/libreoffice");
#endif
    return search;
}

}  // namespace lumenta::platform
