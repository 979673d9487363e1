/*
 * Formats a point in time as UTC text.
 */
#include "lumenta/util/utc_time.h"

#include <ctime>

namespace lumenta::util {

std::string utc_timestamp(std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    // Fills the local struct, not a buffer shared between threads.
    gmtime_r(&t, &utc);
    char buffer[32];
    const std::size_t n = std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return std::string(buffer, n);
}

}  // namespace lumenta::util
