#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lumenta/package/limits.h"

struct zip;

namespace lumenta::package {

struct ZipEntryInfo {
    std::string name;        // as stored, e.g. "word/document.xml"
    std::uint64_t size = 0;  // declared unpacked size (may lie; reading counts)
    std::uint64_t compressed_size = 0;
    bool is_directory = false;  // the name ends in "/"
    bool is_symlink = false;    // stored with Unix symlink attributes
};

// A ZIP package opened for reading. Every read counts the bytes it inflates and stops at
// the limits, whatever sizes the archive declares. All failures throw PackageError with a
// German message naming the file.
class ZipReader {
  public:
    // Opens the archive; fails when it is no readable ZIP archive, holds more entries than
    // allowed or declares more unpacked bytes than allowed.
    explicit ZipReader(const std::filesystem::path& path, PackageLimits limits = {});
    ~ZipReader();
    ZipReader(ZipReader&&) noexcept;
    ZipReader& operator=(ZipReader&&) noexcept;

    const std::filesystem::path& path() const { return path_; }
    const std::vector<ZipEntryInfo>& entries() const { return entries_; }
    bool contains(std::string_view name) const;
    // The index into entries() (libzip's index) of the entry read() reads for `name`: the
    // exact name, else the first that equals it ignoring ASCII case; nothing when absent.
    std::optional<std::size_t> find(std::string_view name) const;

    // The bytes of the entry; throws when it is missing, damaged or too large.
    std::string read(std::string_view name) const;
    // Same, but an absent entry gives nothing.
    std::optional<std::string> read_if_present(std::string_view name) const;

    // Writes every entry below `folder` (created when missing). All names are checked before
    // anything is written: a name that would leave the folder (see is_safe_entry_name) or a
    // symlink entry makes the whole unpack fail. Total unpacked bytes are counted against
    // the package limit.
    void unpack_to(const std::filesystem::path& folder) const;

  private:
    struct ZipClose {
        void operator()(zip* z) const;
    };
    std::string read_index(std::size_t index, std::uint64_t& total_budget) const;

    std::filesystem::path path_;
    PackageLimits limits_;
    std::unique_ptr<zip, ZipClose> archive_;
    std::vector<ZipEntryInfo> entries_;
};

}  // namespace lumenta::package
