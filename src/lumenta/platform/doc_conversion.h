#pragma once

// Turning a legacy Word document (.doc) into a DOCX working copy.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lumenta/platform/office.h"
#include "lumenta/platform/platform_error.h"
#include "lumenta/platform/temp_dir.h"

namespace lumenta::platform {

inline constexpr std::string_view DOC_CONVERSION_FAILED =
    "Die DOC-Datei konnte nicht konvertiert werden. Bitte installieren Sie Microsoft Word oder "
    "LibreOffice, oder speichern Sie die Datei als DOCX.";

// The message when a converter is there but made nothing of the file: it could not open it.
inline constexpr std::string_view DOC_CONVERSION_REFUSED =
    "Die DOC-Datei konnte nicht konvertiert werden: LibreOffice konnte sie nicht oeffnen (die "
    "Datei ist beschaedigt oder mit einem Kennwort geschuetzt). Speichern Sie sie in Word als "
    "DOCX.";

// No converter produced a DOCX; what() is DOC_CONVERSION_FAILED when there is no converter,
// DOC_CONVERSION_REFUSED when there is one.
class ConversionError : public PlatformError {
  public:
    ConversionError() : PlatformError(std::string(DOC_CONVERSION_FAILED)) {}
    explicit ConversionError(std::string_view message) : PlatformError(std::string(message)) {}
};

enum class Converter { word, libreoffice };

struct ConvertedDoc {
    std::filesystem::path path;  // the DOCX made
    Converter converter;         // which program made it
};

// Converts a DOC into <stem>.docx inside `out_dir`: through Word where automation is
// available, else through LibreOffice. Absent when neither produced a file.
std::optional<ConvertedDoc> convert_doc_to_docx(
    const std::filesystem::path& input, const std::filesystem::path& out_dir,
    const OfficeSearch& search = default_office_search());

// Whether a DOC converter is there at all: Word automation, or a LibreOffice that answers
// (this starts LibreOffice once to ask: about a second).
bool doc_converter_available(const OfficeSearch& search = default_office_search());

// A DOCX to work on. For a converted DOC the copy lies in `folder`, a fresh private
// temporary folder named "lumenta_..."; it is removed when the DocxWorkingCopy is destroyed,
// so keep it alive while the copy is read. For any other input `path` is the input itself
// and `folder` is empty.
struct DocxWorkingCopy {
    std::filesystem::path path;
    TempDir folder;
};

// The input itself when its name does not end in ".doc" (case ignored), else a converted
// DOCX copy. Throws ConversionError when no copy could be made, with DOC_CONVERSION_REFUSED
// when a converter was there but failed on this file.
DocxWorkingCopy ensure_docx(const std::filesystem::path& path,
                            const OfficeSearch& search = default_office_search());

}  // namespace lumenta::platform
