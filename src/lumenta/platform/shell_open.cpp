/*
 * Hands a web address unchanged, or a file path made absolute, to the desktop's opener (open on
 * macOS, xdg-open elsewhere) as a detached process, so a true result says nothing about whether
 * the target opened.
 */
#include "lumenta/platform/shell_open.h"

#include <filesystem>
#include <system_error>

#include "lumenta/platform/process.h"

namespace lumenta::platform {

namespace {

bool looks_like_url(const std::string& target) {
    const auto colon = target.find("://");
    if (colon == std::string::npos || colon == 0) {
        return false;
    }
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = target[i];
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
        if (!ok) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool shell_open(const std::string& target) {
    if (target.empty() || target.front() == '-') {
        return false;
    }
    std::string argument = target;
    if (!looks_like_url(target)) {
        std::error_code ec;
        const auto absolute = std::filesystem::absolute(target, ec);
        if (ec) {
            return false;
        }
        argument = absolute.string();
    }
#if defined(__APPLE__)
    return spawn_detached({"open", argument});
#else
    return spawn_detached({"xdg-open", argument});
#endif
}

}  // namespace lumenta::platform
