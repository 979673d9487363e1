#pragma once

#include <filesystem>

namespace lumenta::util {

// A hidden, not yet used name beside `target` (".<name>.<random>.part") under which a result
// is written before it is renamed to `target`, so that a failed write never leaves a partial
// file under the final name.
std::filesystem::path temporary_sibling(const std::filesystem::path& target);

}  // namespace lumenta::util
