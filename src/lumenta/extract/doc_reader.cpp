/*
 * Reads a DOC file by converting it to a temporary DOCX copy and handing that copy to the DOCX
 * reader. Failing to create the folder and failing to convert are reported with the same
 * ExtractError text.
 */
#include "lumenta/extract/doc_reader.h"

#include <string>

#include "lumenta/extract/readers.h"
#include "lumenta/platform/doc_conversion.h"
#include "lumenta/platform/temp_dir.h"

namespace lumenta::extract::detail {

ExtractedDocument extract_doc_with(const std::filesystem::path& path,
                                   std::string_view revision_mode,
                                   const platform::OfficeSearch& search) {
    // Declared outside the try block so that the folder lives until the function returns; the copy
    // inside it is still read below.
    platform::TempDir folder;
    try {
        folder = platform::TempDir::create("lumenta_");
    } catch (const platform::PlatformError&) {
        throw ExtractError(std::string(platform::DOC_CONVERSION_FAILED));
    }
    const auto converted = platform::convert_doc_to_docx(path, folder.path(), search);
    if (!converted) {
        throw ExtractError(std::string(platform::DOC_CONVERSION_FAILED));
    }
    ExtractedDocument doc = extract_docx(converted->path, revision_mode);
    // The reader was given the temporary copy, so path and format are set here to describe the
    // file the caller named.
    doc.source_path = path.string();
    doc.source_format = std::string(
        converted->converter == platform::Converter::word ? DOC_VIA_WORD : DOC_VIA_LIBREOFFICE);
    return doc;
}

ExtractedDocument extract_doc(const std::filesystem::path& path, std::string_view revision_mode) {
    return extract_doc_with(path, revision_mode, platform::default_office_search());
}

}  // namespace lumenta::extract::detail
