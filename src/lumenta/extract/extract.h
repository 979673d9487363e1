#pragma once

#include <array>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "lumenta/formats/para_format.h"

namespace lumenta::extract {

using formats::ParaFormat;

// One input document read into paragraphs. Invariants kept by every reader:
// paragraphs and formats have the same length; the first and last paragraph are not empty;
// no text holds U+2029, U+2028, U+00A0 or U+FEFF.
struct ExtractedDocument {
    std::vector<std::string> paragraphs;
    std::vector<ParaFormat> formats;
    std::string source_path;
    std::string source_format;  // "TXT", "RTF", "DOCX", "PDF", "DOC (ueber ... konvertiert)"
    std::vector<std::string> warnings;  // fixed German notes for the user
    // Generated content that the reader left out, one fixed German item per kind with its
    // count, e.g. "Inhaltsverzeichnis (1 Block)"; empty when everything was read.
    std::vector<std::string> not_compared;
    bool has_revisions = false;
    bool has_non_text_regions = false;

    std::size_t word_count() const;
};

// A document that cannot be read; what() is the message for the user.
class ExtractError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

inline constexpr std::array<std::string_view, 5> SUPPORTED_EXTENSIONS = {".docx", ".doc", ".rtf",
                                                                         ".txt", ".pdf"};

// The lower-cased extension of the file name with its dot; empty when the name has no dot
// or its only dot is the first character.
std::string file_extension(const std::filesystem::path& path);

// Reads a document, choosing the reader by extension. revision_mode is "final" (tracked
// changes accepted) or "original" (rejected); only the DOCX and DOC readers use it.
ExtractedDocument extract(const std::filesystem::path& path,
                          std::string_view revision_mode = "final");

}  // namespace lumenta::extract
