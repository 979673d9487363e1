#pragma once

#include <string>

#include "lumenta/engine/model.h"

namespace lumenta::cli {

// "Ergebnis: ..." - the last line of a run.
std::string summary_line(const engine::CompareResult& result);

}  // namespace lumenta::cli
