// docProps/core.xml

#include "lumenta/output_docx/detail.h"
#include "lumenta/output_docx/xml_writer.h"

namespace lumenta::output_docx::detail {

namespace {

constexpr std::string_view NS_CP =
    "http://schemas.openxmlformats.org/package/2006/metadata/core-properties";
constexpr std::string_view NS_DC = "http://purl.org/dc/elements/1.1/";
constexpr std::string_view TITLE = "Dokumentenvergleich (ParaLoom)";
constexpr std::string_view CREATOR = "ParaLoom (ORVEL Projektentwicklung GmbH)";

}  // namespace

std::string core_props_xml() {
    XmlWriter xml;
    xml.declaration().open("cp:coreProperties", {{"xmlns:cp", NS_CP}, {"xmlns:dc", NS_DC}});
    xml.text_element("dc:title", TITLE);
    xml.text_element("dc:creator", CREATOR);
    xml.text_element("cp:lastModifiedBy", CREATOR);
    return xml.close("cp:coreProperties").take();
}

}  // namespace lumenta::output_docx::detail
