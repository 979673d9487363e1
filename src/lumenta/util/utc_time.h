#pragma once

#include <chrono>
#include <string>

namespace lumenta::util {

// `when` in UTC as ISO 8601 / W3CDTF to the second, e.g. "2023-11-14T22:13:20Z".
std::string utc_timestamp(std::chrono::system_clock::time_point when);

}  // namespace lumenta::util
