/*
 * Tests one extraction result against the rules its readers have to keep and throws at the first
 * breach, with the reader's name leading the message.
 */
#include "document_checks.h"

#include <string>

#include "entries.h"
#include "lumenta/text/unicode.h"

namespace lumenta::fuzz {

void check_document(const extract::ExtractedDocument& doc, std::string_view reader) {
    const auto broken = [&](const std::string& what) {
        throw ContractBroken(std::string(reader) + ": " + what);
    };
    if (doc.paragraphs.size() != doc.formats.size()) {
        broken(std::to_string(doc.paragraphs.size()) + " paragraphs but " +
               std::to_string(doc.formats.size()) + " formats");
    }
    // Only the two ends are tested; an empty paragraph in between is accepted.
    if (!doc.paragraphs.empty() &&
        (doc.paragraphs.front().empty() || doc.paragraphs.back().empty())) {
        broken("an empty first or last paragraph");
    }
    for (const auto& p : doc.paragraphs) {
        if (!text::is_valid_utf8(p)) {
            broken("a paragraph that is not UTF-8");
        }
        // A plain byte search is enough: in valid UTF-8, checked just before, an encoded character
        // cannot match across the bounds of others.
        for (const char* banned : {"\u2029", "\u2028", "\u00A0", "\uFEFF"}) {
            if (p.find(banned) != std::string::npos) {
                broken("a paragraph holding a character the readers remove");
            }
        }
    }
}

}  // namespace lumenta::fuzz
