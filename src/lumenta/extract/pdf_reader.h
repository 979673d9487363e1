#pragma once

#include <filesystem>

namespace lumenta::extract {

// True when the first ten pages of the PDF show rendered revision mark-up: at least 15
// characters crossed by thin straight lines. Any failure gives false.
bool pdf_has_revision_markup(const std::filesystem::path& path);

}  // namespace lumenta::extract
