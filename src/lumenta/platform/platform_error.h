#pragma once

#include <stdexcept>

namespace lumenta::platform {

// A failure of the operating system underneath (a folder that cannot be made, a process that
// cannot be prepared); what() is the message for the user.
class PlatformError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace lumenta::platform
