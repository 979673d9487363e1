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

// Writes every regular file below `folder` into a ZIP file at `path` (as write_zip does),
// named by its path relative to the folder with "/" as separator. "[Content_Types].xml"
// comes first, the other files follow in sorted name order. Symbolic links are not followed
// and not stored. Throws PackageError when the folder cannot be read or the file written.
void zip_folder(const std::filesystem::path& folder, const std::filesystem::path& path);

}  // namespace lumenta::package
