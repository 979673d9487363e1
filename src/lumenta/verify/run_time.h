#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace lumenta::verify {

// The time of a run, read once by a front end and passed to every writer: the value of the
// environment variable SOURCE_DATE_EPOCH (whole seconds since 1970-01-01 UTC) when it is
// set to a plain non-negative decimal number, else the time now. Writers show it as local
// time, so two runs with the same SOURCE_DATE_EPOCH and time zone write the same bytes.
std::chrono::system_clock::time_point run_time();

// The time that a SOURCE_DATE_EPOCH value stands for; nothing for a null, empty, signed,
// fractional, non-numeric or out-of-range value.
std::optional<std::chrono::system_clock::time_point> source_date_epoch(const char* value);

}  // namespace lumenta::verify
