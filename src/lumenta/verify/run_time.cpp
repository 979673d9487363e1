/*
 * Picks the time of a run: a fixed one when the environment gives a usable value, else the system
 * clock. A value that fails the parse counts as unset and raises no error.
 */
#include "lumenta/verify/run_time.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace lumenta::verify {

namespace {

// Larger values would overflow the clock's nanosecond count (year 2262).
constexpr long long MAX_EPOCH_SECONDS = 9'000'000'000LL;

}  // namespace

std::optional<std::chrono::system_clock::time_point> source_date_epoch(const char* value) {
    if (value == nullptr) {
        return std::nullopt;
    }
    const std::string_view text(value);
    long long seconds = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // from_chars stops at the first character that does not fit, so "12x" yields 12 and only the
    // end check rejects it. The sign test catches "-0", which would otherwise pass as 0.
    if (text.empty() || text.front() == '-' || ec != std::errc() ||
        end != text.data() + text.size() || seconds > MAX_EPOCH_SECONDS) {
        return std::nullopt;
    }
    return std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
}

std::chrono::system_clock::time_point run_time() {
    if (const auto fixed = source_date_epoch(std::getenv("SOURCE_DATE_EPOCH"))) {
        return *fixed;
    }
    return std::chrono::system_clock::now();
}

}  // namespace lumenta::verify
