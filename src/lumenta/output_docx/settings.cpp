// word/settings.xml: empty; revision tracking stays off.

#include "lumenta/output_docx/detail.h"
#include "lumenta/output_docx/xml_writer.h"

namespace lumenta::output_docx::detail {

std::string settings_xml() {
    XmlWriter xml;
    xml.declaration().empty(
        "w:settings",
        {{"xmlns:w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main"}});
    return xml.take();
}

}  // namespace lumenta::output_docx::detail
