#pragma once

#include <stdexcept>

namespace lumenta::package {

// A package or XML part that cannot be read or written; what() is the message for the user.
class PackageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace lumenta::package
