#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace lumenta::i18n {

// Language code and the language's own name, in the order of the window's language list.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 9> LANGUAGES = {{
    {"de", "Deutsch"},
    {"en", "English"},
    {"fr", "Fran\u00E7ais"},
    {"it", "Italiano"},
    {"es", "Espa\u00F1ol"},
    {"pt", "Portugu\u00EAs"},
    {"nl", "Nederlands"},
    {"pl", "Polski"},
    {"tr", "T\u00FCrk\u00E7e"},
}};

inline constexpr std::string_view DEFAULT_LANGUAGE = "de";

// A named value for a placeholder: an integer (written in plain decimal) or a text.
using TrValue = std::variant<long long, std::string>;
using TrArgs = std::vector<std::pair<std::string, TrValue>>;

// The text of `key` in `lang` (falling back to English, German, then the key itself), with its
// placeholders filled from `values` when any are given. Never fails; safe from any thread.
std::string tr(std::string_view key, std::string_view lang, const TrArgs& values = {});

}  // namespace lumenta::i18n
