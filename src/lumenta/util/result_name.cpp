/*
 * Builds a result's base name from the two compared files: each name is shortened and stripped on
 * its own, then the two are trimmed together until they fit the byte limit.
 */
#include "lumenta/util/result_name.h"

#include <algorithm>
#include <string_view>

#include "lumenta/text/unicode.h"
#include "lumenta/util/file_name.h"

namespace lumenta::util {

namespace {

constexpr std::size_t STEM_CHARACTERS = 60;
constexpr std::string_view PREFIX = "orvel-Compare ";
constexpr std::string_view SEPARATOR = " vs ";

std::string short_stem(const std::filesystem::path& path) {
    std::string stem = text::head(path.filename().stem().string(), STEM_CHARACTERS);
    constexpr std::string_view forbidden = "\\/:*?\"<>|";
    std::erase_if(stem, [&](char c) { return forbidden.find(c) != std::string_view::npos; });
    return stem;
}

// Drops the last character of `name` (never part of one).
void drop_last_character(std::string& name) {
    // The name must not be empty, or size() - 1 wraps round and nothing is cut.
    name = cut_to_bytes(name, name.size() - 1);
}

}  // namespace

std::string result_base_name(const std::filesystem::path& file_old,
                             const std::filesystem::path& file_new) {
    std::string old_name = short_stem(file_old);
    std::string new_name = short_stem(file_new);
    // 241 - 14 - 4 leaves 223 bytes for both names.
    const std::size_t room = MAX_RESULT_BASE_BYTES - PREFIX.size() - SEPARATOR.size();
    while (old_name.size() + new_name.size() > room) {
        // On equal lengths the old name gives way first.
        drop_last_character(old_name.size() >= new_name.size() ? old_name : new_name);
    }
    return std::string(PREFIX) + old_name + std::string(SEPARATOR) + new_name;
}

}  // namespace lumenta::util
