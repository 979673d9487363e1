/*
 * Chooses a reader by the file name's lower-cased extension alone, without looking at the content,
 * and returns that reader's result unchanged; the word total is summed afresh from the paragraphs
 * on each call.
 */
#include "lumenta/extract/extract.h"

#include "lumenta/extract/readers.h"
#include "lumenta/text/unicode.h"

namespace lumenta::extract {

std::size_t ExtractedDocument::word_count() const {
    std::size_t n = 0;
    for (const auto& p : paragraphs) {
        n += text::count_words(p);
    }
    return n;
}

std::string file_extension(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    // The last dot decides: "a.b.DOCX" gives ".docx" and "a." gives ".", while a file named just
    // ".docx" gives an empty string, so extract() ends in the throw for it.
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        return {};
    }
    return text::to_lower(std::string_view(name).substr(dot));
}

ExtractedDocument extract(const std::filesystem::path& path, std::string_view revision_mode) {
    const std::string ext = file_extension(path);
    if (ext == ".docx") {
        return detail::extract_docx(path, revision_mode);
    }
    if (ext == ".doc") {
        return detail::extract_doc(path, revision_mode);
    }
    if (ext == ".rtf") {
        return detail::extract_rtf(path);
    }
    if (ext == ".txt") {
        return detail::extract_txt(path);
    }
    if (ext == ".pdf") {
        return detail::extract_pdf(path);
    }
    throw ExtractError("Nicht unterstuetztes Dateiformat: " + ext +
                       ". Unterstuetzt werden DOCX, DOC, RTF, TXT und PDF.");
}

}  // namespace lumenta::extract
