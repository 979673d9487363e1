// [Content_Types].xml

#include "lumenta/output_docx/detail.h"
#include "lumenta/output_docx/xml_writer.h"

namespace lumenta::output_docx::detail {

namespace {

// Writes the package part that tells a reader the content type of every other part. Defaults
// assign a type by file extension, and overrides assign one to a single named part.
constexpr std::string_view NS_CONTENT_TYPES =
    "http://schemas.openxmlformats.org/package/2006/content-types";

void write_default(XmlWriter& xml, std::string_view extension, std::string_view type) {
    xml.empty("Default", {{"Extension", extension}, {"ContentType", type}});
}

// An override takes precedence over the default for the extension. Part names are absolute within
// the package and so begin with a slash.
void write_override(XmlWriter& xml, std::string_view part, std::string_view type) {
    xml.empty("Override", {{"PartName", part}, {"ContentType", type}});
}

}  // namespace

std::string content_types_xml() {
    XmlWriter xml;
    xml.declaration().open("Types", {{"xmlns", NS_CONTENT_TYPES}});
    write_default(xml, "rels", "application/vnd.openxmlformats-package.relationships+xml");
    write_default(xml, "xml", "application/xml");
    // Covers images by extension, so a .jpg file in the package needs no override of its own.
    write_default(xml, "jpg", "image/jpeg");
    // Without their overrides this part and the three below would count as plain application/xml,
    // and Word could not recognise the main document. A further XML part with its own type needs
    // an entry here too.
    write_override(xml, "/word/document.xml",
                   "application/vnd.openxmlformats-officedocument.wordprocessingml.document."
                   "main+xml");
    write_override(xml, "/word/styles.xml",
                   "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml");
    write_override(xml, "/word/settings.xml",
                   "application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml");
    write_override(xml, "/docProps/core.xml",
                   "application/vnd.openxmlformats-package.core-properties+xml");
    return xml.close("Types").take();
}

}  // namespace lumenta::output_docx::detail
