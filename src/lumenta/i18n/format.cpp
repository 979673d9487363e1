/*
 * Fills named placeholders in one pass from left to right: plain text is copied up to the next
 * brace, then the name is read, looked up and replaced. The first error ends the work with an
 * empty result, so a caller never gets half-filled text.
 */
#include "lumenta/i18n/format.h"

#include <algorithm>

namespace lumenta::i18n::detail {

namespace {

bool is_name_char(char c) {
    // Compares ranges directly, so the result does not depend on the locale.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

const TrValue* value_of(std::string_view name, const TrArgs& values) {
    const auto it = std::find_if(values.begin(), values.end(),
                                 [name](const auto& pair) { return pair.first == name; });
    return it == values.end() ? nullptr : &it->second;
}

void append_value(std::string& out, const TrValue& value) {
    if (const auto* number = std::get_if<long long>(&value)) {
        out += std::to_string(*number);
    } else {
        out += std::get<std::string>(value);
    }
}

}  // namespace

std::optional<std::string> format(std::string_view text, const TrArgs& values) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t brace = text.find_first_of("{}", pos);
        if (brace == std::string_view::npos) {
            out.append(text.substr(pos));
            break;
        }
        out.append(text.substr(pos, brace - pos));
        if (text[brace] == '}') {
            return std::nullopt;
        }
        std::size_t end = brace + 1;
        while (end < text.size() && is_name_char(text[end])) {
            ++end;
        }
        if (end == brace + 1 || end == text.size() || text[end] != '}') {
            return std::nullopt;
        }
        const TrValue* value = value_of(text.substr(brace + 1, end - brace - 1), values);
        if (value == nullptr) {
            return std::nullopt;
        }
        append_value(out, *value);
        // In "Version {v} ready" the brace is at 8, `end` at 10, and reading goes on at 11.
        // Inserted values are not scanned again, so they may contain braces.
        pos = end + 1;
    }
    return out;
}

}  // namespace lumenta::i18n::detail
