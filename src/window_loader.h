#pragma once

// The program loads its desktop window (Qt and the libraries it needs) only when it starts
// without arguments, so that a run of the command line does not pay for loading them.

#include <filesystem>
#include <vector>

namespace paraloom {

// The entry the window module exports under WINDOW_ENTRY: runs the window until it closes and
// returns the process's exit code.
using WindowEntry = int (*)(int argc, char** argv);
inline constexpr const char* WINDOW_ENTRY = "paraloom_window_main";

// Where the module may be, in this order: beside the executable (the build tree), then
// <prefix>/lib/paraloom/ for <prefix>/bin/paraloom. Both are fixed relative to the executable's
// own file; neither the working folder nor the environment has a say.
std::vector<std::filesystem::path> window_module_candidates(const std::filesystem::path& exe);

// Loads the module from the first candidate that exists and runs its entry. Without a module,
// or when it cannot be loaded, says so on standard error and returns 1.
int run_window(int argc, char** argv);

}  // namespace paraloom
