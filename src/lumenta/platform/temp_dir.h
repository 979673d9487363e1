#pragma once

#include <filesystem>
#include <string_view>

#include "lumenta/util/cleanup_registry.h"

namespace lumenta::platform {

// A fresh private folder (mode 0700) named `prefix` plus random characters. The folder and
// everything in it are removed when the TempDir is destroyed, unless release() was called;
// until then it is also recorded for clean-up when a signal ends the process
// (util/cleanup_registry.h). Move-only; a moved-from or default-constructed TempDir owns
// nothing.
class TempDir {
  public:
    TempDir() = default;
    // Creates the folder inside `parent` (the system's temporary folder when empty).
    // `prefix` must not contain a slash. Throws PlatformError when the folder cannot be made.
    static TempDir create(std::string_view prefix, const std::filesystem::path& parent = {});

    TempDir(TempDir&& other) noexcept;
    TempDir& operator=(TempDir&& other) noexcept;
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    const std::filesystem::path& path() const { return path_; }
    bool empty() const { return path_.empty(); }
    // Gives up ownership: the folder stays on disk; returns its path.
    std::filesystem::path release();
    // Removes the folder now (errors ignored); the TempDir then owns nothing.
    void remove() noexcept;

  private:
    TempDir(std::filesystem::path path, util::LeftoverTicket ticket)
        : path_(std::move(path)), ticket_(std::move(ticket)) {}
    std::filesystem::path path_;
    util::LeftoverTicket ticket_;
};

}  // namespace lumenta::platform
