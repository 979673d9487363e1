#include "lumenta/util/result_name.h"

#include <algorithm>
#include <string_view>

#include "lumenta/text/unicode.h"

namespace lumenta::util {

namespace {

std::string short_stem(const std::filesystem::path& path) {
    return text::head(path.filename().stem().string(), 60);
}

}  // namespace

std::string result_base_name(const std::filesystem::path& file_old,
                             const std::filesystem::path& file_new) {
    std::string name = "orvel-Compare " + short_stem(file_old) + " vs " + short_stem(file_new);
    constexpr std::string_view forbidden = "\\/:*?\"<>|";
    std::erase_if(name, [&](char c) { return forbidden.find(c) != std::string_view::npos; });
    return name;
}

}  // namespace lumenta::util
