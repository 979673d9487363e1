#include "lumenta/extract/file_bytes.h"
#include "lumenta/extract/readers.h"
#include "lumenta/extract/rtf_to_text.h"

namespace lumenta::extract::detail {

ExtractedDocument extract_rtf(const std::filesystem::path& path) {
    const std::string text = rtf_to_text(read_file_bytes(path));
    std::vector<TextFormatPair> pairs;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        const auto line = std::string_view(text).substr(
            start, end == std::string::npos ? std::string::npos : end - start);
        pairs.emplace_back(clean_text(line), ParaFormat{});
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    ExtractedDocument doc;
    std::tie(doc.paragraphs, doc.formats) = strip_pairs(std::move(pairs));
    doc.source_path = path_text(path);
    doc.source_format = "RTF";
    return doc;
}

}  // namespace lumenta::extract::detail
