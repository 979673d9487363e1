/*
 * Turns optional text into a plain string, with nothing giving an empty one, and splits a list of
 * text and format pairs into two parallel lists, where entry i of both comes from pair i.
 */
#include "lumenta/extract/readers.h"

namespace lumenta::extract::detail {

std::string clean_text(const std::optional<std::string_view>& text) {
    return text ? std::string(*text) : std::string();
}

std::pair<std::vector<std::string>, std::vector<ParaFormat>> strip_pairs(
    std::vector<TextFormatPair> pairs) {
    std::vector<std::string> texts;
    std::vector<ParaFormat> formats;
    for (auto& [t, f] : pairs) {
        texts.push_back(std::move(t));
        formats.push_back(std::move(f));
    }
    return {std::move(texts), std::move(formats)};
}

ExtractedDocument extract_txt(const std::filesystem::path&) { throw ExtractError("TXT: todo"); }
ExtractedDocument extract_rtf(const std::filesystem::path&) { throw ExtractError("RTF: todo"); }

}  // namespace lumenta::extract::detail
