// Entry points for the parsers that take bytes in memory: RTF, PDF content streams, CMaps.

#include <cstdint>
#include <string>

#include "entries.h"
#include "lumenta/extract/pdf_cmap.h"
#include "lumenta/extract/pdf_lexer.h"
#include "lumenta/extract/rtf_to_text.h"
#include "lumenta/text/unicode.h"

namespace lumenta::fuzz {

namespace ex = extract::detail;

// Nothing is caught here, so an exception from the converter leaves the function just as a broken
// contract does.
void run_rtf(std::string_view data) {
    const std::string text = ex::rtf_to_text(data);
    if (!text::is_valid_utf8(text)) {
        throw ContractBroken("rtf_to_text gave bytes that are not UTF-8");
    }
}

void run_pdf_lexer(std::string_view data) {
    ex::ContentLexer lexer(data);
    ex::ContentToken token;
    // Every token but the end consumes at least one byte.
    for (std::size_t tokens = 0;; ++tokens) {
        // Bounds the loop: three bytes allow three tokens and then the end, and a fourth token is
        // reported on the next turn instead of looping for ever.
        if (tokens > data.size()) {
            throw ContractBroken("the content lexer does not advance");
        }
        lexer.next(token);
        if (token.kind == ex::ContentToken::end) {
            return;
        }
        // The text of a name token keeps its slash, so it has at least one character.
        if (token.kind == ex::ContentToken::name && token.text.empty()) {
            throw ContractBroken("a name token without its slash");
        }
        // In a content stream, raw image data follows ID. It must be skipped, or its bytes would
        // be read as tokens.
        if (token.kind == ex::ContentToken::word && token.text == "ID") {
            lexer.skip_inline_image();
        }
    }
}

void run_pdf_cmap(std::string_view data) {
    const ex::CMap cmap = ex::parse_cmap(data);
    for (const auto& range : cmap.codespaces) {
        if (range.bytes < 1 || range.bytes > 4) {
            throw ContractBroken("a codespace range of " + std::to_string(range.bytes) + " bytes");
        }
    }
    // Read the same bytes as a string shown in this font.
    for (std::size_t at = 0; at < data.size();) {
        const std::string_view rest = data.substr(at);
        const int n = ex::code_length(cmap, rest, 2);
        // The lower bound keeps the outer loop advancing, the upper ones keep the code within 32
        // bits and the reads below within the bytes left.
        if (n < 1 || n > 4 || static_cast<std::size_t>(n) > rest.size()) {
            throw ContractBroken("code_length gave " + std::to_string(n) + " for " +
                                 std::to_string(rest.size()) + " bytes left");
        }
        std::uint32_t code = 0;
        for (int k = 0; k < n; ++k) {
            // The first byte is the highest: 0x01 0x41 gives 0x0141 = 321. Without the cast, a
            // byte from 0x80 up could be sign-extended and overwrite the higher bits.
            code = (code << 8) | static_cast<unsigned char>(rest[static_cast<std::size_t>(k)]);
        }
        if (!text::is_valid_utf8(ex::cmap_unicode(cmap, code))) {
            throw ContractBroken("cmap_unicode gave bytes that are not UTF-8");
        }
        (void)ex::cmap_cid(cmap, code);
        at += static_cast<std::size_t>(n);
    }
    // Takes the whole input, of odd length too, whatever the map made of it.
    if (!text::is_valid_utf8(ex::utf16be_to_utf8(data))) {
        throw ContractBroken("utf16be_to_utf8 gave bytes that are not UTF-8");
    }
}

}  // namespace lumenta::fuzz
