/*
 * Converts the file's bytes to UTF-8 text, cuts it at each LF and hands the lines to
 * plain_document for cleaning.
 */
#include "lumenta/extract/file_bytes.h"
#include "lumenta/extract/readers.h"
#include "lumenta/extract/rtf_to_text.h"

namespace lumenta::extract::detail {

ExtractedDocument extract_rtf(const std::filesystem::path& path) {
    const std::string text = rtf_to_text(read_file_bytes(path));
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (auto end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // What follows the last LF is a line too, so empty text still gives one empty line.
    lines.push_back(text.substr(start));
    return plain_document(lines, path, "RTF");
}

}  // namespace lumenta::extract::detail
