#pragma once

#include <string_view>

namespace lumenta::package {

// True when a ZIP entry name can be unpacked below a folder without leaving it: not empty,
// no leading "/" or "\", no drive letter or other ":", no backslash, no NUL, no ".." segment.
bool is_safe_entry_name(std::string_view name);

}  // namespace lumenta::package
