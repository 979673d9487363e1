#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lumenta/updater/updater.h"

namespace lumenta::updater::detail {

// A version text as numbers: white space at both ends removed, split at every "."; each piece
// is the decimal number of its digits in order (other characters dropped), 0 without digits.
// Never empty: "" gives {0}; "3.7.5-beta2" gives {3, 7, 52}; "v3.8" gives {3, 8}. A piece
// whose digits exceed 64 bits is held at the largest value.
std::vector<std::uint64_t> parse_version(std::string_view text);

// The manifest's "version" as text: a JSON text as it is, a number by its text form,
// anything else (or missing) empty.
std::string manifest_version(const Manifest& manifest);

// SHA-256 of the file, read in blocks of 65,536 bytes, as 64 lower-case hexadecimal digits;
// empty when the file cannot be read.
std::string sha256_file(const std::filesystem::path& path);

// True when the file's SHA-256 equals `expected` (blanks at both ends removed, case
// ignored). An empty expected digest or a file that cannot be read fails the check.
bool verify_sha256(const std::filesystem::path& path, std::string_view expected);

// The installer's file name: the last path component of the address cut at its first "?";
// DEFAULT_INSTALLER_NAME when that is empty, "." or "..".
std::string installer_file_name(std::string_view url);

enum class HttpOutcome {
    complete,  // the whole body was received
    stopped,   // the body callback asked to stop
    failed,    // connection, TLS, HTTP status >= 400, time-out or redirect outside HTTPS
};

// One HTTPS GET. `on_block` receives the body in blocks (at most 65,536 bytes each) with the
// expected size (Content-Length, 0 when unknown) and returns false to stop reading.
struct HttpRequest {
    std::string url;
    Connection connection;
    std::chrono::seconds total_timeout{0};  // 0: no bound on the whole transfer
    std::function<bool(std::string_view block, std::uint64_t expected)> on_block;
};

HttpOutcome http_get(const HttpRequest& request);

}  // namespace lumenta::updater::detail
