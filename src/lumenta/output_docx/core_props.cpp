// docProps/core.xml

#include "lumenta/output_docx/detail.h"
#include "lumenta/output_docx/xml_writer.h"
#include "lumenta/util/utc_time.h"

namespace lumenta::output_docx::detail {

namespace {

constexpr std::string_view NS_CP =
    "http://schemas.openxmlformats.org/package/2006/metadata/core-properties";
constexpr std::string_view NS_DC = "http://purl.org/dc/elements/1.1/";
constexpr std::string_view NS_DCTERMS = "http://purl.org/dc/terms/";
constexpr std::string_view NS_XSI = "http://www.w3.org/2001/XMLSchema-instance";
constexpr std::string_view TITLE = "Dokumentenvergleich (ParaLoom)";
constexpr std::string_view CREATOR = "ParaLoom (ORVEL Projektentwicklung GmbH)";

}  // namespace

std::string core_props_xml(std::chrono::system_clock::time_point when) {
    // Formatted once, so that the created and modified elements carry exactly the same text.
    const std::string stamp = util::utc_timestamp(when);
    XmlWriter xml;
    // The four prefixes are bound on the root because the elements below depend on them. The xsi
    // binding serves only the xsi:type attributes. Dropping one would leave an unbound prefix,
    // which makes the part invalid for namespace-aware readers.
    xml.declaration().open("cp:coreProperties", {{"xmlns:cp", NS_CP},
                                                 {"xmlns:dc", NS_DC},
                                                 {"xmlns:dcterms", NS_DCTERMS},
                                                 {"xmlns:xsi", NS_XSI}});
    xml.text_element("dc:title", TITLE);
    xml.text_element("dc:creator", CREATOR);
    xml.text_element("cp:lastModifiedBy", CREATOR);
    // The value of xsi:type is itself a prefixed name, so it needs the dcterms binding on the root
    // as much as the element name does.
    xml.text_element("dcterms:created", stamp, {{"xsi:type", "dcterms:W3CDTF"}});
    xml.text_element("dcterms:modified", stamp, {{"xsi:type", "dcterms:W3CDTF"}});
    return xml.close("cp:coreProperties").take();
}

}  // namespace lumenta::output_docx::detail
