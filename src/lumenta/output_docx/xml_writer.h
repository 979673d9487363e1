#pragma once

// The one place where text becomes XML. Every part of the package is written through
// XmlWriter, whose attribute values and texts are escaped on the way in, so no caller
// escapes by hand.

#include <concepts>
#include <initializer_list>
#include <string>
#include <string_view>

namespace lumenta::output_docx::detail {

// The text made safe for XML content and attribute values: "&" -> "&amp;", "<" -> "&lt;",
// ">" -> "&gt;", '"' -> "&quot;"; the apostrophe stays. Characters that XML 1.0 forbids
// (control characters other than tab, line feed and carriage return, U+FFFE, U+FFFF) are
// dropped, and bytes that are not well-formed UTF-8 become U+FFFD, so the part always parses.
std::string xml_escape(std::string_view text);

// One attribute; the value is escaped when written.
struct Attr {
    Attr(std::string_view attr_name, std::string_view attr_value)
        : name(attr_name), value(attr_value) {}
    Attr(std::string_view attr_name, const char* attr_value) : name(attr_name), value(attr_value) {}
    Attr(std::string_view attr_name, const std::string& attr_value)
        : name(attr_name), value(attr_value) {}
    template <std::integral T>
    Attr(std::string_view attr_name, T attr_value)
        : name(attr_name), value(std::to_string(attr_value)) {}

    std::string_view name;
    std::string value;
};

using Attrs = std::initializer_list<Attr>;

// Appends XML to a growing text. Names are written as given (they are our own constants);
// attribute values and texts are escaped. The caller closes what it opens, in order.
class XmlWriter {
  public:
    // The declaration every part begins with.
    static constexpr std::string_view DECLARATION =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

    XmlWriter& declaration();
    XmlWriter& open(std::string_view name, Attrs attrs = {});   // <name a="v">
    XmlWriter& empty(std::string_view name, Attrs attrs = {});  // <name a="v"/>
    XmlWriter& close(std::string_view name);                    // </name>
    XmlWriter& text(std::string_view text);                     // escaped character data
    // <name a="v">text</name> with the text escaped.
    XmlWriter& text_element(std::string_view name, std::string_view text, Attrs attrs = {});
    // A fragment that was itself built by an XmlWriter.
    XmlWriter& fragment(std::string_view xml);

    const std::string& str() const { return out_; }
    std::string take() { return std::move(out_); }

  private:
    void start_tag(std::string_view name, Attrs attrs);

    std::string out_;
};

}  // namespace lumenta::output_docx::detail
