#pragma once

// A file that lives only in memory (memfd), for readers that take a path.

#include <filesystem>
#include <string_view>

#include "lumenta/platform/unique_fd.h"

namespace lumenta::fuzz {

class MemoryFile {
  public:
    // Holds a copy of `bytes`; throws std::runtime_error when no memory file can be made.
    explicit MemoryFile(std::string_view bytes);

    // "/proc/self/fd/N": valid in this process while the object lives.
    const std::filesystem::path& path() const { return path_; }

  private:
    platform::detail::UniqueFd fd_;
    std::filesystem::path path_;
};

}  // namespace lumenta::fuzz
