#pragma once

// The readers behind extract(), and the text handling they share.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lumenta/extract/extract.h"

namespace lumenta::extract::detail {

using TextFormatPair = std::pair<std::string, ParaFormat>;

// Normalises one paragraph text (no-break spaces, separators, BOM, runs of blanks, ends).
std::string clean_text(const std::optional<std::string_view>& text);
// Drops empty pairs at the end, then at the start; returns (texts, formats).
std::pair<std::vector<std::string>, std::vector<ParaFormat>> strip_pairs(
    std::vector<TextFormatPair> pairs);

// The record of a plain-text reading: one paragraph per line, each cleaned, with a default
// format; empty lines at both ends dropped.
ExtractedDocument plain_document(std::vector<std::string> lines, const std::filesystem::path& path,
                                 std::string_view source_format);

ExtractedDocument extract_txt(const std::filesystem::path& path);
ExtractedDocument extract_rtf(const std::filesystem::path& path);
ExtractedDocument extract_docx(const std::filesystem::path& path, std::string_view revision_mode);
ExtractedDocument extract_doc(const std::filesystem::path& path, std::string_view revision_mode);
ExtractedDocument extract_pdf(const std::filesystem::path& path);

}  // namespace lumenta::extract::detail
