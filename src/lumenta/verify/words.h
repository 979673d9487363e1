#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lumenta/engine/model.h"

namespace lumenta::verify {

// The words of a text as the comparison options see them: split at white space, lower-cased
// under ignore_case, without punctuation under ignore_punctuation (a word of punctuation only
// then disappears).
std::vector<std::string> option_words(std::string_view text, const engine::CompareOptions& options);

// A short excerpt of a paragraph for a report: at most `limit` code points, " …" marking a cut.
std::string excerpt(std::string_view text, std::size_t limit = 80);

}  // namespace lumenta::verify
