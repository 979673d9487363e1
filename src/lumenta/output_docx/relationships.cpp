// _rels/.rels and word/_rels/document.xml.rels

#include "lumenta/output_docx/detail.h"
#include "lumenta/output_docx/xml_writer.h"

namespace lumenta::output_docx::detail {

namespace {

// The namespace of the relationship parts themselves. The REL_ constants below are not namespaces
// but type values, by which a reader finds a part whatever its path.
constexpr std::string_view NS_RELATIONSHIPS =
    "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr std::string_view REL_OFFICE_DOCUMENT =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
constexpr std::string_view REL_CORE_PROPERTIES =
    "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
constexpr std::string_view REL_STYLES =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
constexpr std::string_view REL_SETTINGS =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings";

// The target is resolved against the folder of the part that owns the relationships, so the same
// file needs a different target in each of the two parts.
void write_relationship(XmlWriter& xml, std::string_view id, std::string_view type,
                        std::string_view target) {
    xml.empty("Relationship", {{"Id", id}, {"Type", type}, {"Target", target}});
}

}  // namespace

std::string package_rels_xml() {
    XmlWriter xml;
    xml.declaration().open("Relationships", {{"xmlns", NS_RELATIONSHIPS}});
    // Package relationships start at the package root, hence the "word/" in the target.
    write_relationship(xml, "rId1", REL_OFFICE_DOCUMENT, "word/document.xml");
    write_relationship(xml, "rId2", REL_CORE_PROPERTIES, "docProps/core.xml");
    return xml.close("Relationships").take();
}

std::string document_rels_xml(bool with_logo) {
    XmlWriter xml;
    xml.declaration().open("Relationships", {{"xmlns", NS_RELATIONSHIPS}});
    // These targets are relative to word/, where the main part lies. The ids rId1 and rId2 may
    // appear again here because ids need to be unique only within one relationships part.
    write_relationship(xml, "rId1", REL_STYLES, "styles.xml");
    write_relationship(xml, "rId2", REL_SETTINGS, "settings.xml");
    // The flag must agree with whether the image is packed; write_docx_package derives both from
    // the same optional value.
    if (with_logo) {
        write_relationship(xml, LOGO_RID, REL_IMAGE, "media/" + std::string(LOGO_MEDIA_NAME));
    }
    return xml.close("Relationships").take();
}

}  // namespace lumenta::output_docx::detail
