#pragma once

#include <string>
#include <vector>

namespace lumenta::cli {

// Runs the command line on the arguments after the program name; returns the exit status:
// 0 done, 1 failure, 2 usage error.
int cli(const std::vector<std::string>& args);

}  // namespace lumenta::cli
