#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lumenta/i18n/i18n.h"

namespace lumenta::i18n::detail {

// Replaces every placeholder "{name}" in `text` by the value passed under that name (integers
// in plain decimal; the first value wins when a name is passed twice). A name is one or more
// ASCII letters, digits or underscores. Gives nothing when a placeholder has no value or a
// brace is not part of a placeholder ("{{", "}}", "{}", "{a b}", a lone "{" or "}").
std::optional<std::string> format(std::string_view text, const TrArgs& values);

}  // namespace lumenta::i18n::detail
