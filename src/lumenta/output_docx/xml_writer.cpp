/*
 * Builds XML by appending tags, attributes and text to one string. Text and attribute values go
 * through xml_escape, which repairs the encoding first so that the escaping loop can work byte by
 * byte; names and fragments are copied as they are. Nothing keeps track of the open elements, so a
 * missing or misplaced close shows up only when the result is parsed.
 */
#include "lumenta/output_docx/xml_writer.h"

#include "lumenta/text/unicode.h"

namespace lumenta::output_docx::detail {

namespace {

// XML 1.0 allows tab, line feed and carriage return below U+0020, and nothing else there.
bool is_forbidden_control(unsigned char byte) {
    return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r';
}

void escape_valid_utf8(std::string_view text, std::string& out) {
    // The extra eighth leaves room for entities: 800 bytes of text reserve 900. Text with more of
    // them only makes the string grow again.
    out.reserve(out.size() + text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default: {
                // Must be unsigned: where char is signed, the bytes of multi-byte characters are
                // negative and would count as below 0x20.
                const auto byte = static_cast<unsigned char>(c);
                if (is_forbidden_control(byte)) {
                    // Leaves only the switch, so the byte is dropped and the loop goes on.
                    break;
                }
                // U+FFFE and U+FFFF (EF BF BE, EF BF BF) are not XML characters either.
                if (byte == 0xEF && i + 2 < text.size() &&
                    static_cast<unsigned char>(text[i + 1]) == 0xBF &&
                    (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
                    // Together with the loop's own ++i this skips all three bytes. The mask 0xFE
                    // in the test turns BF into BE, so one comparison covers both characters.
                    i += 2;
                    break;
                }
                out += c;
            }
        }
    }
}

}  // namespace

std::string xml_escape(std::string_view text) {
    std::string out;
    if (text::is_valid_utf8(text)) {
        escape_valid_utf8(text, out);
    } else {
        escape_valid_utf8(text::to_utf8(text::to_u32(text, text::InvalidBytes::replace)), out);
    }
    return out;
}

XmlWriter& XmlWriter::declaration() {
    out_ += DECLARATION;
    return *this;
}

// Leaves the tag unfinished, so that open can end it with ">" and empty with "/>".
void XmlWriter::start_tag(std::string_view name, Attrs attrs) {
    out_ += '<';
    out_ += name;
    for (const auto& attr : attrs) {
        out_ += ' ';
        out_ += attr.name;
        out_ += "=\"";
        out_ += xml_escape(attr.value);
        out_ += '"';
    }
}

XmlWriter& XmlWriter::open(std::string_view name, Attrs attrs) {
    start_tag(name, attrs);
    out_ += '>';
    return *this;
}

XmlWriter& XmlWriter::empty(std::string_view name, Attrs attrs) {
    start_tag(name, attrs);
    out_ += "/>";
    return *this;
}

XmlWriter& XmlWriter::close(std::string_view name) {
    out_ += "</";
    out_ += name;
    out_ += '>';
    return *this;
}

XmlWriter& XmlWriter::text(std::string_view text) {
    out_ += xml_escape(text);
    return *this;
}

XmlWriter& XmlWriter::text_element(std::string_view name, std::string_view text, Attrs attrs) {
    open(name, attrs);
    // The parameter hides the method of the same name, hence this->.
    this->text(text);
    return close(name);
}

XmlWriter& XmlWriter::fragment(std::string_view xml) {
    out_ += xml;
    return *this;
}

}  // namespace lumenta::output_docx::detail
