#pragma once

// Namespace URIs and relationship types of Office Open XML packages.

#include <string_view>

namespace lumenta::package {

// WordprocessingML main namespace.
inline constexpr std::string_view W_NS =
    "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
// Relationship references inside parts (r:id, r:embed).
inline constexpr std::string_view R_NS =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr std::string_view WP_NS =
    "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
inline constexpr std::string_view A_NS = "http://schemas.openxmlformats.org/drawingml/2006/main";
inline constexpr std::string_view M_NS =
    "http://schemas.openxmlformats.org/officeDocument/2006/math";
inline constexpr std::string_view MC_NS =
    "http://schemas.openxmlformats.org/markup-compatibility/2006";
inline constexpr std::string_view XML_NS = "http://www.w3.org/XML/1998/namespace";
// Relationship parts (_rels/*.rels) and the content-types part.
inline constexpr std::string_view PACKAGE_REL_NS =
    "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr std::string_view CONTENT_TYPES_NS =
    "http://schemas.openxmlformats.org/package/2006/content-types";

inline constexpr std::string_view REL_OFFICE_DOCUMENT =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
inline constexpr std::string_view REL_STYLES =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";

// The usual prefix of a known namespace ("w" for W_NS ...); empty for others.
std::string_view usual_prefix(std::string_view uri);

}  // namespace lumenta::package
