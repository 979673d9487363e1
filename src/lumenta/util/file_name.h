#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lumenta::util {

// Longest file name, in bytes, that the file systems we write to accept (NAME_MAX of Linux
// file systems, 255 UTF-16 units on NTFS and SMB shares).
inline constexpr std::size_t MAX_FILE_NAME_BYTES = 255;

// The longest prefix of `utf8` of at most `max_bytes` bytes that ends at a character
// boundary: a multi-byte UTF-8 sequence is kept whole or dropped whole.
std::string cut_to_bytes(std::string_view utf8, std::size_t max_bytes);

// "{base}{ext}" for n <= 1, "{base} ({n}){ext}" for n >= 2 (`ext` with its dot). The base is
// cut (cut_to_bytes) so that the whole name fits MAX_FILE_NAME_BYTES.
std::string numbered_file_name(std::string_view base, unsigned long n, std::string_view ext);

}  // namespace lumenta::util
