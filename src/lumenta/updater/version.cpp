/*
 * Reduces version texts to lists of numbers and compares those to tell whether a candidate is
 * newer than what is installed. is_newer does both steps through parse_version; manifest_version
 * gets the text held in a manifest. Odd input is not rejected: a text without digits simply counts
 * as zeros.
 */
#include <algorithm>
#include <limits>

#include "lumenta/updater/detail.h"

namespace lumenta::updater {

namespace detail {

namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Characters other than digits are skipped without ending the number: "3-rc1" gives 31, "beta"
// gives 0.
std::uint64_t piece_number(std::string_view piece) {
    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    for (const char c : piece) {
        if (c < '0' || c > '9') {
            continue;
        }
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Stops at the maximum instead of wrapping, which could make a huge number compare as
        // small.
        value = value > (max - digit) / 10 ? max : value * 10 + digit;
    }
    return value;
}

}  // namespace

std::vector<std::uint64_t> parse_version(std::string_view text) {
    while (!text.empty() && is_space(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_space(text.back())) {
        text.remove_suffix(1);
    }
    std::vector<std::uint64_t> numbers;
    for (;;) {
        const auto dot = text.find('.');
        numbers.push_back(piece_number(text.substr(0, dot)));
        if (dot == std::string_view::npos) {
            return numbers;
        }
        text.remove_prefix(dot + 1);
    }
}

std::string manifest_version(const Manifest& manifest) {
    if (!manifest.is_object()) {
        return {};
    }
    const auto it = manifest.find("version");
    if (it == manifest.end()) {
        return {};
    }
    if (it->is_string()) {
        return it->get<std::string>();
    }
    if (it->is_number()) {
        return it->dump();
    }
    return {};
}

}  // namespace detail

bool is_newer(std::string_view candidate, std::string_view installed) {
    auto a = detail::parse_version(candidate);
    auto b = detail::parse_version(installed);
    const std::size_t n = std::max(a.size(), b.size());
    // Without the zeros a longer list would win over its own prefix, and "1.2.0" would be newer
    // than "1.2".
    a.resize(n, 0);
    b.resize(n, 0);
    return a > b;
}

}  // namespace lumenta::updater
