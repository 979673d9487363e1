#pragma once

#include <string>

namespace lumenta::platform {

// Opens a file (by path) or a web address with the program the desktop associates with it,
// without waiting for that program. Returns false when no opener could be started. A target
// that begins with '-' is refused, so it can never be read as an option of the opener.
bool shell_open(const std::string& target);

}  // namespace lumenta::platform
