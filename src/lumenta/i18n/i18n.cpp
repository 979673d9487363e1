/*
 * Turns a message key into display text: choose_text() picks the first non-empty language version,
 * and tr() then fills its placeholders.
 */
#include "lumenta/i18n/i18n.h"

#include "lumenta/i18n/format.h"
#include "lumenta/i18n/table.h"

namespace lumenta::i18n {

namespace {

std::string_view choose_text(std::string_view key, std::string_view lang) {
    const detail::Texts* texts = detail::find(key);
    if (texts == nullptr) {
        return key;
    }
    for (const std::string_view code : {lang, std::string_view("en"), std::string_view("de")}) {
        const std::string_view text = detail::text_for(*texts, code);
        if (!text.empty()) {
            return text;
        }
    }
    return key;
}

}  // namespace

std::string tr(std::string_view key, std::string_view lang, const TrArgs& values) {
    const std::string_view text = choose_text(key, lang);
    if (values.empty()) {
        return std::string(text);
    }
    // When a value is missing or a brace is misplaced, the unfilled text is returned, so a "{v}"
    // stays visible.
    if (auto formatted = detail::format(text, values)) {
        return std::move(*formatted);
    }
    return std::string(text);
}

}  // namespace lumenta::i18n
