#pragma once

#include <string>
#include <string_view>

#include "lumenta/engine/model.h"

namespace lumenta::output_docx {

// The wording of a change kind in the schedule of differences, in `lang`.
std::string kind_text(const engine::ChangeRecord& change, std::string_view lang);

}  // namespace lumenta::output_docx
