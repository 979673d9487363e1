#pragma once

#include "lumenta/extract/extract.h"

namespace lumenta::fuzz {

// Throws ContractBroken unless `doc` keeps the invariants of ExtractedDocument: as many
// formats as paragraphs, no empty first or last paragraph, every text UTF-8 without U+2029,
// U+2028, U+00A0 or U+FEFF.
void check_document(const extract::ExtractedDocument& doc, std::string_view reader);

}  // namespace lumenta::fuzz
