#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lumenta/engine/model.h"

namespace lumenta::output_docx {

// The comparison appendix as a WordprocessingML fragment: body-level paragraphs and tables,
// starting on a new page, in `lang`. Sections in order: brand header, "details" heading,
// legend, both file names (last path component only), time, program version, maker line,
// author line (the product name when `author` is empty), options (only when given), the
// summary or the identical note, the schedule of differences (only with changes and
// `detail`), the disclaimer.
//
// The fragment uses the prefixes w, r and wp without declaring them; the receiving document
// declares them. `logo_rid` names the logo image's relationship in the receiving package; an
// empty `logo_rid` leaves the picture out (for a package that carries no logo). Never fails.
std::string appendix_xml(const engine::CompareResult& result, const std::filesystem::path& file_old,
                         const std::filesystem::path& file_new, std::string_view author,
                         std::string_view lang, std::string_view logo_rid = "rIdLogo",
                         bool detail = true,
                         const std::optional<engine::CompareOptions>& options = std::nullopt);

// Adds the logo to the unpacked DOCX package in `package_dir`: copies the logo asset to
// word/media/orvel-logo.jpg (replacing it), declares the "jpg" content type and the
// relationship "rIdOrvelLogo" when they are missing, leaving all other content as it was.
// Returns "rIdOrvelLogo". Throws package::PackageError when the logo asset,
// [Content_Types].xml or word/_rels/document.xml.rels is missing or cannot be written.
std::string ensure_logo_in_package(const std::filesystem::path& package_dir);

}  // namespace lumenta::output_docx
