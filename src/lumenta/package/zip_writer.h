#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace lumenta::package {

struct ZipEntry {
    std::string name;  // package-relative, forward slashes, e.g. "word/document.xml"
    std::string data;  // the bytes of the entry
};

// Writes the entries, Deflate-compressed and in the given order, as a ZIP file at `path`.
// The archive is written under a temporary name in the same folder and renamed into place,
// so a failure never leaves a partial file under `path`. Throws PackageError on failure.
void write_zip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries);

}  // namespace lumenta::package
