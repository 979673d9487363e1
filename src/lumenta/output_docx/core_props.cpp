// docProps/core.xml

#include <ctime>

#include "lumenta/output_docx/detail.h"
#include "lumenta/output_docx/xml_writer.h"

namespace lumenta::output_docx::detail {

namespace {

constexpr std::string_view NS_CP =
    "http://schemas.openxmlformats.org/package/2006/metadata/core-properties";
constexpr std::string_view NS_DC = "http://purl.org/dc/elements/1.1/";
constexpr std::string_view NS_DCTERMS = "http://purl.org/dc/terms/";
constexpr std::string_view NS_XSI = "http://www.w3.org/2001/XMLSchema-instance";
constexpr std::string_view TITLE = "Dokumentenvergleich (ParaLoom)";
constexpr std::string_view CREATOR = "ParaLoom (ORVEL Projektentwicklung GmbH)";

// W3CDTF in UTC, e.g. "2023-11-14T22:13:20Z".
std::string w3cdtf(std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char buffer[32];
    const std::size_t n = std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return std::string(buffer, n);
}

}  // namespace

std::string core_props_xml(std::chrono::system_clock::time_point when) {
    const std::string stamp = w3cdtf(when);
    XmlWriter xml;
    xml.declaration().open("cp:coreProperties", {{"xmlns:cp", NS_CP},
                                                 {"xmlns:dc", NS_DC},
                                                 {"xmlns:dcterms", NS_DCTERMS},
                                                 {"xmlns:xsi", NS_XSI}});
    xml.text_element("dc:title", TITLE);
    xml.text_element("dc:creator", CREATOR);
    xml.text_element("cp:lastModifiedBy", CREATOR);
    xml.text_element("dcterms:created", stamp, {{"xsi:type", "dcterms:W3CDTF"}});
    xml.text_element("dcterms:modified", stamp, {{"xsi:type", "dcterms:W3CDTF"}});
    return xml.close("cp:coreProperties").take();
}

}  // namespace lumenta::output_docx::detail
