/*
 * Hands callers a DOCX to work on. ensure_docx passes a path without the DOC suffix straight
 * through; for a DOC it makes a temporary folder, has convert_doc_to_docx fill it and moves the
 * folder into the result, so the copy lives as long as that result. Word is tried before
 * LibreOffice.
 */
#include "lumenta/platform/doc_conversion.h"

#include <utility>

namespace lumenta::platform {

namespace {

bool ends_with_doc(const std::filesystem::path& path) {
    const std::string name = path.string();
    if (name.size() < 4) {
        return false;
    }
    // Only the name counts, not the content: "Brief.DOC" gives ".doc" and matches, "a.docx" gives
    // "docx" and does not.
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return tail == ".doc";
}

}  // namespace

std::optional<ConvertedDoc> convert_doc_to_docx(const std::filesystem::path& input,
                                                const std::filesystem::path& out_dir,
                                                const OfficeSearch& search) {
    if (auto word = detail::convert_via_word_com(input, "docx", out_dir)) {
        return ConvertedDoc{std::move(*word), Converter::word};
    }
    if (auto lo = detail::convert_via_soffice(input, "docx", out_dir,
                                              detail::SOFFICE_CONVERT_TIMEOUT, search)) {
        return ConvertedDoc{std::move(*lo), Converter::libreoffice};
    }
    return std::nullopt;
}

bool doc_converter_available(const OfficeSearch& search) {
    return detail::word_automation_available() || detail::find_soffice(search).has_value();
}

DocxWorkingCopy ensure_docx(const std::filesystem::path& path, const OfficeSearch& search) {
    if (!ends_with_doc(path)) {
        return DocxWorkingCopy{path, TempDir()};
    }
    TempDir folder;
    try {
        folder = TempDir::create("lumenta_");
    } catch (const PlatformError&) {
        throw ConversionError();
    }
    auto converted = convert_doc_to_docx(path, folder.path(), search);
    if (!converted) {
        // Asked only after a failed conversion, because the probe may start LibreOffice; the
        // answer merely picks the message.
        if (doc_converter_available(search)) {
            throw ConversionError(DOC_CONVERSION_REFUSED);
        }
        throw ConversionError();
    }
    // The path points into the folder, so both must be handed over together.
    return DocxWorkingCopy{std::move(converted->path), std::move(folder)};
}

}  // namespace lumenta::platform
