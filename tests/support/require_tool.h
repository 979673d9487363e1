#pragma once

// Tests that need an outside program or an installed package (LibreOffice, poppler-utils,
// fonts, Xvfb, python3 modules): without it they skip with a message locally, and fail
// under CI=true, where scripts/install-deps.sh installs all of them, so that a missing
// install step cannot pass as a green run.
//
// Both macros return from the calling function (as GTEST_SKIP and FAIL do): use them in a
// TEST body, in SetUp, or in a helper returning void.
//
//   PARALOOM_REQUIRE_TOOL("pdftotext");                          // an executable on PATH
//   PARALOOM_REQUIRE_INSTALLED(has_font("dejavusans"), "fonts-dejavu");
//
// Skips that do not concern an installation (no ../shared corpus, running as root) stay
// plain GTEST_SKIP.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace lumenta::test_support {

// True when the environment variable CI is "true".
inline bool tools_required() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string_view(ci) == "true";
}

// True when `name` is an executable file in a folder of PATH (or, with a slash, that file).
inline bool tool_on_path(std::string_view name) {
    if (name.find('/') != std::string_view::npos) {
        return ::access(std::string(name).c_str(), X_OK) == 0;
    }
    const char* path = std::getenv("PATH");
    std::string_view dirs = path != nullptr ? path : "";
    while (true) {
        const auto colon = dirs.find(':');
        const std::string_view dir = dirs.substr(0, colon);
        const std::string file = std::string(dir.empty() ? "." : dir) + "/" + std::string(name);
        if (::access(file.c_str(), X_OK) == 0) {
            return true;
        }
        if (colon == std::string_view::npos) {
            return false;
        }
        dirs.remove_prefix(colon + 1);
    }
}

}  // namespace lumenta::test_support

// Skips (locally) or fails (CI=true) the current test unless `available` holds; `what` names
// the missing program or package.
#define PARALOOM_REQUIRE_INSTALLED(available, what)                                      \
    do {                                                                                 \
        if (!(available)) {                                                              \
            if (::lumenta::test_support::tools_required()) {                             \
                FAIL() << (what) << " is not installed, but CI=true requires it";        \
            }                                                                            \
            GTEST_SKIP() << (what) << " is not installed (CI=true would fail the test)"; \
        }                                                                                \
    } while (false)

// PARALOOM_REQUIRE_INSTALLED for an executable found on PATH.
#define PARALOOM_REQUIRE_TOOL(name) \
    PARALOOM_REQUIRE_INSTALLED(::lumenta::test_support::tool_on_path(name), name)
