#pragma once

#include <filesystem>

namespace lumenta::util {

// A hidden, random name beside `target` (".paraloom-<16 hex digits>.part", 31 bytes whatever
// the length of the target's name) under which a result is written before it is moved to
// its final name. PendingFile creates and owns such a file; use it rather than this name.
std::filesystem::path temporary_sibling(const std::filesystem::path& target);

}  // namespace lumenta::util
