#pragma once

// Document fonts: the installed font files by normalised name, and the family to use for a
// family name as a paragraph format gives it.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace lumenta::output_pdf::detail {

// The family name fontconfig resolves to its Helvetica equivalent; used for the standard face
// only when Liberation Sans is not installed.
inline constexpr const char* HELVETICA = "Helvetica";

// The family that stands for Helvetica and Helvetica-Bold: Liberation Sans (metric-compatible)
// registered from its files like any document font, else HELVETICA. Thread-safe; the first
// call registers the family and so waits for a writer that holds font_lock() (write_pdf
// makes it before it takes the lock).
std::string standard_sans();

// Font folders that exist, in search order.
std::vector<std::filesystem::path> font_dirs();

// Lower case, spaces and hyphens removed: "Liberation Sans" -> "liberationsans".
std::string normalise_font_name(std::string_view name);

// Every .ttf/.ttc/.otf file below font_dirs(), keyed by its normalised stem; the first file
// found wins. Built on first use, then kept for the life of the process.
const std::map<std::string, std::filesystem::path>& font_index();

// The family name to lay out text in for the document family `family` ("" gives
// standard_sans()).
// The font files found are registered with fontconfig under a family name of their own with
// their bold, italic and bold-italic files; a face without a file uses the regular file.
// Never fails: a family without a usable file gives standard_sans(). Results are remembered.
// Thread-safe.
std::string resolve_font(std::string_view family);

}  // namespace lumenta::output_pdf::detail
