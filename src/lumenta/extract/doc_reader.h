#pragma once

#include <filesystem>
#include <string_view>

#include "lumenta/extract/extract.h"
#include "lumenta/platform/office.h"

namespace lumenta::extract::detail {

inline constexpr std::string_view DOC_VIA_WORD = "DOC (ueber Microsoft Word konvertiert)";
inline constexpr std::string_view DOC_VIA_LIBREOFFICE = "DOC (ueber LibreOffice konvertiert)";

// extract_doc with the converters looked for as `search` says (tests point it at a chosen
// folder). The DOCX copy is made in a fresh private "lumenta_..." folder that is removed
// before returning. Throws ExtractError with the DOC conversion message when no converter
// produced a copy; a failure while reading the copy goes to the caller unchanged.
ExtractedDocument extract_doc_with(const std::filesystem::path& path,
                                   std::string_view revision_mode,
                                   const platform::OfficeSearch& search);

}  // namespace lumenta::extract::detail
