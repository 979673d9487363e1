#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lumenta/util/pending_file.h"

namespace lumenta::package {

struct ZipEntry {
    std::string name;  // package-relative, forward slashes, e.g. "word/document.xml"
    std::string data;  // the bytes of the entry
    // The entry's modification time (stored as local DOS time, 2-second steps); none: the
    // time of writing.
    std::optional<std::chrono::system_clock::time_point> mtime = std::nullopt;
};

// Writes the entries, Deflate-compressed and in the given order, as a ZIP file at `path`, and
// returns the path written. The archive is written under a temporary name in the same folder
// and moved into place when complete (util::PendingFile), so a failure never leaves a partial
// file under `path`. With IfTaken::next_number an existing file is kept and the archive takes
// the first free numbered name ("x (2).docx", ...). Throws PackageError on failure.
std::filesystem::path write_zip(const std::filesystem::path& path,
                                const std::vector<ZipEntry>& entries,
                                util::IfTaken if_taken = util::IfTaken::replace);

// Replaces the entry named `entry.name` of the ZIP file at `path` by `entry` (Deflate, its
// time), in its place; every other entry is copied as it is stored, without
// inflating it. The file is replaced as write_zip replaces one. Throws PackageError when the file
// cannot be read, holds no such entry or cannot be written.
void replace_zip_entry(const std::filesystem::path& path, const ZipEntry& entry);

// An entry whose bytes are made while the archive is written, so that they are never held
// whole: exactly `size` bytes, handed out in order by `read`, which puts up to `len` bytes at
// `out` and returns how many (0 only once all are given). `read` is called once over the entry,
// from within the call that writes the archive, and may throw; the write then fails with that
// exception. The archive is byte for byte the one a ZipEntry holding the same bytes gives.
struct StreamedEntry {
    std::string name;
    std::uint64_t size = 0;
    std::function<std::size_t(char* out, std::size_t len)> read;
    std::optional<std::chrono::system_clock::time_point> mtime = std::nullopt;
};

// A StreamedEntry that gives the bytes of `entry.data` (borrowed: they must outlive the write).
StreamedEntry streamed(const ZipEntry& entry);

// write_zip with every entry's bytes streamed (see StreamedEntry); the same file as write_zip
// of the same bytes. Throws PackageError as write_zip does, and when an entry's `read` gives
// more or fewer than its `size` bytes.
std::filesystem::path write_zip(const std::filesystem::path& path,
                                const std::vector<StreamedEntry>& entries,
                                util::IfTaken if_taken = util::IfTaken::replace);

// replace_zip_entry with the new entry's bytes streamed. Throws PackageError as the other
// form does, and when `read` gives more or fewer than `size` bytes.
void replace_zip_entry(const std::filesystem::path& path, const StreamedEntry& entry);

// Writes every regular file below `folder` into a ZIP file at `path` (as write_zip does),
// named by its path relative to the folder with "/" as separator. "[Content_Types].xml"
// comes first, the other files follow in sorted name order. Symbolic links are not followed
// and not stored. Returns the path written. Throws PackageError when the folder cannot be read
// or the file written. `mtime`, when given, is every entry's modification time. The bytes of
// `in_memory` (their names in the same form) take the place of the files of those names, which
// need not exist and are not read.
std::filesystem::path zip_folder(
    const std::filesystem::path& folder, const std::filesystem::path& path,
    util::IfTaken if_taken = util::IfTaken::replace,
    std::optional<std::chrono::system_clock::time_point> mtime = std::nullopt,
    std::vector<ZipEntry> in_memory = {});

}  // namespace lumenta::package
