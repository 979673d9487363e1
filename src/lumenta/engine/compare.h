#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lumenta/engine/model.h"
#include "lumenta/engine/work_budget.h"

namespace lumenta::engine {

// Compares two documents given as paragraph texts (UTF-8). Formats, when given, have one
// entry per paragraph of their side. A PARA_BREAK inside a text is read as a space.
// Invalid UTF-8 bytes read as U+FFFD. The result belongs to the caller; nothing is kept
// between calls. Throws CompareLimitError (a std::runtime_error with a German message) for a
// document of more than MAX_PARAGRAPHS paragraphs or a comparison beyond WORK_LIMIT.
CompareResult compare(const std::vector<std::string>& old_paragraphs,
                      const std::vector<std::string>& new_paragraphs,
                      const std::optional<CompareOptions>& options = std::nullopt,
                      const std::vector<ParaFormat>* old_formats = nullptr,
                      const std::vector<ParaFormat>* new_formats = nullptr);

}  // namespace lumenta::engine
