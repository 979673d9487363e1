/*
 * Opens the parts of a DOCX package as a Document and answers lookups in its style sheet.
 * open_document parses the main part, follows that part's own relationships to the style part and
 * indexes the styles found there. Each Style keeps a pointer into the parsed style tree, and
 * style_font and style_size_halfpt go back to it, so the styles are usable only while styles_part
 * lives. An unreadable relationship or style part is replaced by a default, while a failure in the
 * main part reaches the caller. Lengths and sizes share one measure parser, which works in points.
 */
#include "lumenta/extract/docx_model.h"

#include <charconv>
#include <cmath>

#include "lumenta/extract/extract.h"
#include "lumenta/package/ooxml.h"
#include "lumenta/package/xml_walk.h"

namespace lumenta::extract::docx {

namespace {

// Strict documents use this URI in place of package::W_NS; is_w accepts either.
constexpr std::string_view W_STRICT_NS = "http://purl.oclc.org/ooxml/wordprocessingml/main";

// Changes only A to Z, so the bytes of UTF-8 letters pass through unchanged and the process locale
// plays no part.
std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// The length test must come first: the sizes are unsigned, and a tail longer than s would wrap the
// subtraction.
bool ends_with(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The folder of a part name ("word/document.xml" -> "word/").
std::string folder_of(std::string_view part) {
    // The slash stays in the result so that a name can be appended directly; a part at the package
    // root has the empty folder.
    const auto slash = part.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(part.substr(0, slash + 1));
}

// Resolves a relationship target against the folder of its source part.
std::string resolve_target(std::string_view source_folder, std::string_view target) {
    // A target with a leading slash counts from the package root, others from the source folder:
    // "/word/styles.xml" and, seen from "word/", "styles.xml" both give "word/styles.xml".
    std::string joined = !target.empty() && target.front() == '/'
                             ? std::string(target.substr(1))
                             : std::string(source_folder) + std::string(target);
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start <= joined.size()) {
        auto end = joined.find('/', start);
        if (end == std::string::npos) {
            end = joined.size();
        }
        const std::string seg = joined.substr(start, end - start);
        // ".." removes the segment before it and is dropped when none is left: "../../styles.xml"
        // seen from "word/" gives "styles.xml".
        if (seg == "..") {
            if (!segments.empty()) {
                segments.pop_back();
            }
        } else if (!seg.empty() && seg != ".") {
            segments.push_back(seg);
        }
        start = end + 1;
    }
    std::string out;
    for (const auto& seg : segments) {
        out += out.empty() ? seg : "/" + seg;
    }
    return out;
}

// The target of the first relationship of a .rels part whose type ends in `type_tail`.
std::optional<std::string> find_relationship(const package::ZipReader& zip,
                                             std::string_view rels_name,
                                             std::string_view source_folder,
                                             std::string_view type_tail) {
    // A missing or unreadable relationship part leaves the conventional part names.
    package::XmlDocument rels;
    try {
        const auto bytes = zip.read_if_present(rels_name);
        if (!bytes) {
            return std::nullopt;
        }
        rels = package::parse_xml(*bytes, rels_name);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
    const xmlNode* root = package::root_element(rels);
    for (const xmlNode* rel = package::first_element_child(root); rel != nullptr;
         rel = package::next_element_sibling(rel)) {
        if (package::local_name(rel) != "Relationship") {
            continue;
        }
        const auto type = package::attribute(rel, "", "Type");
        const auto target = package::attribute(rel, "", "Target");
        const auto mode = package::attribute(rel, "", "TargetMode");
        // Only the tail of the type is compared because transitional and strict documents use
        // different URIs that end alike. External targets are skipped since they name no part of
        // the package.
        if (type && target && ends_with(*type, type_tail) && (!mode || *mode != "External")) {
            return resolve_target(source_folder, *target);
        }
    }
    return std::nullopt;
}

// Keeps every style in list, in document order. The caller must keep the tree alive, because
// element borrows its nodes.
Styles read_styles(const xmlNode* root) {
    Styles styles;
    for (const xmlNode* s = package::first_element_child(root); s != nullptr;
         s = package::next_element_sibling(s)) {
        if (!is_w(s, "style")) {
            continue;
        }
        Style style;
        style.element = s;
        style.id = w_attr(s, "styleId").value_or("");
        style.type = w_attr(s, "type").value_or("paragraph");
        const auto flag = w_attr(s, "default");
        style.is_default = flag && (*flag == "1" || *flag == "true" || *flag == "on");
        if (const xmlNode* name = w_child(s, "name")) {
            style.name = w_attr(name, "val").value_or("");
        }
        if (const xmlNode* base = w_child(s, "basedOn")) {
            style.based_on = w_attr(base, "val").value_or("");
        }
        // The size before push_back is the position this style is about to get, and the id must be
        // read before the move. emplace keeps the first entry, so of two styles with the same id
        // by_id finds the earlier one.
        styles.by_id_index.emplace(style.id, styles.list.size());
        styles.list.push_back(std::move(style));
    }
    return styles;
}

// A decimal number with an optional unit; returns the value in points, or for a bare
// number the number itself with `unitless` set.
double parse_measure(std::string_view value, bool& unitless) {
    // from_chars, not strtod: the result must not depend on the process locale.
    const std::string text(value);
    const char* begin = text.data();
    // from_chars takes a leading minus but no plus, so the plus is stepped over. For an empty
    // value *begin is the string's terminator, and from_chars then reports the error.
    if (*begin == '+') {
        ++begin;
    }
    double number = 0;
    const auto [end, ec] = std::from_chars(begin, text.data() + text.size(), number);
    // from_chars also accepts "inf" and "nan", which the isfinite test turns away.
    if (ec != std::errc() || !std::isfinite(number)) {
        throw ExtractError("Ungültige Maßangabe: " + text);
    }
    // The unit is everything after the number, compared exactly: "36pt" splits into 36 and "pt",
    // whereas "36 pt" leaves " pt" and throws.
    const std::string_view unit(end, static_cast<std::size_t>(text.data() + text.size() - end));
    unitless = unit.empty();
    if (unitless)
        return number;
    if (unit == "pt")
        return number;
    if (unit == "in")
        return number * 72.0;
    if (unit == "cm")
        return number * 72.0 / 2.54;
    if (unit == "mm")
        return number * 72.0 / 25.4;
    if (unit == "pc" || unit == "pi")
        return number * 12.0;
    throw ExtractError("Ungültige Maßangabe: " + text);
}

// Converting a double outside the range of int is undefined, so the limits are applied before the
// cast.
int clamp_to_int(double v) {
    if (v > 2e9)
        return 2000000000;
    if (v < -2e9)
        return -2000000000;
    return static_cast<int>(v);  // truncates toward zero
}

}  // namespace

// The local name alone is not enough: DrawingML, for one, has a "p" element of its own.
bool is_w(const xmlNode* node, std::string_view local) {
    if (!package::is_element(node) || package::local_name(node) != local) {
        return false;
    }
    const auto ns = package::namespace_uri(node);
    return ns == package::W_NS || ns == W_STRICT_NS;
}

// Looks at direct children only. The node must not be null, which is why callers test the result
// of one step before taking the next.
const xmlNode* w_child(const xmlNode* node, std::string_view local) {
    for (const xmlNode* c = node->children; c != nullptr; c = c->next) {
        if (is_w(c, local)) {
            return c;
        }
    }
    return nullptr;
}

// Using the element's own namespace lets one call serve transitional and strict documents.
std::optional<std::string> w_attr(const xmlNode* node, std::string_view local) {
    return package::attribute(node, package::namespace_uri(node), local);
}

// The result points into list and becomes invalid when a style is added.
const Style* Styles::by_id(std::string_view id) const {
    const auto it = by_id_index.find(std::string(id));
    return it == by_id_index.end() ? nullptr : &list[it->second];
}

// Two passes, so that an exact match late in the list wins over an earlier one that differs in
// case: with "normal" before "Normal", asking for "Normal" gives the second.
const Style* Styles::by_name(std::string_view name) const {
    for (const auto& s : list) {
        if (s.name == name) {
            return &s;
        }
    }
    const std::string wanted = ascii_lower(name);
    for (const auto& s : list) {
        if (ascii_lower(s.name) == wanted) {
            return &s;
        }
    }
    return nullptr;
}

// The type is tested too because character, table and numbering styles can each have a default of
// their own.
const Style* Styles::default_paragraph_style() const {
    for (const auto& s : list) {
        if (s.is_default && s.type == "paragraph") {
            return &s;
        }
    }
    return nullptr;
}

// An unknown base id gives null, just like no base at all. Cycles are not detected here, so a
// caller walking the chain needs its own bound, as style_chain_font has.
const Style* Styles::base_of(const Style& style) const {
    return style.based_on.empty() ? nullptr : by_id(style.based_on);
}

// Reads the style's own properties only; inherited fonts come from walking base_of.
std::optional<std::string> style_font(const Style& style) {
    const xmlNode* rpr = w_child(style.element, "rPr");
    const xmlNode* fonts = rpr != nullptr ? w_child(rpr, "rFonts") : nullptr;
    if (fonts == nullptr) {
        return std::nullopt;
    }
    if (auto ascii = w_attr(fonts, "ascii")) {
        return ascii;
    }
    return w_attr(fonts, "hAnsi");
}

std::optional<int> style_size_halfpt(const Style& style) {
    const xmlNode* rpr = w_child(style.element, "rPr");
    const xmlNode* sz = rpr != nullptr ? w_child(rpr, "sz") : nullptr;
    const auto val = sz != nullptr ? w_attr(sz, "val") : std::nullopt;
    if (!val) {
        return std::nullopt;
    }
    // Throws for an unreadable value; style_chain_font and docx_defaults catch that and keep what
    // they have.
    return parse_half_points(*val);
}

std::string main_part_name(const package::ZipReader& zip) {
    // Package relationships resolve from the root, hence the empty source folder.
    return find_relationship(zip, "_rels/.rels", "", "/officeDocument")
        .value_or("word/document.xml");
}

Document open_document(const package::ZipReader& zip) {
    const std::string main_name = main_part_name(zip);
    return open_document(zip, main_name, zip.read(main_name));
}

Document open_document(const package::ZipReader& zip, std::string_view main_name_view,
                       std::string_view main_bytes) {
    Document doc;
    const std::string main_name(main_name_view);
    // Left outside any try: without a readable main part there is no document to return.
    doc.main = package::parse_xml(main_bytes, main_name);
    const xmlNode* root = package::root_element(doc.main);
    doc.body = w_child(root, "body");

    const std::string folder = folder_of(main_name);
    const auto slash = main_name.rfind('/');
    // The relationships of a part lie in a "_rels" folder beside it: "word/document.xml" gives
    // "word/_rels/document.xml.rels".
    const std::string rels_name =
        folder + "_rels/" + main_name.substr(slash == std::string::npos ? 0 : slash + 1) + ".rels";
    const std::string styles_name =
        find_relationship(zip, rels_name, folder, "/styles").value_or("word/styles.xml");
    // Styles only inform the paragraph formats: a damaged style part reads as none.
    try {
        // The conventional name may not exist in the package; in that case the document simply has
        // no styles.
        if (zip.contains(styles_name)) {
            doc.styles_part = package::read_xml_part(zip, styles_name);
            doc.styles = read_styles(package::root_element(doc.styles_part));
        }
    } catch (const std::runtime_error&) {
        // Tree and styles are dropped together, since the styles hold pointers into the tree.
        doc.styles_part.reset();
        doc.styles = {};
    }
    return doc;
}

// A bare number is already in twips; a point is 20 of them, so "36pt" gives 720 and "1in" gives
// 1440.
int parse_twips(std::string_view value) {
    bool unitless = false;
    const double v = parse_measure(value, unitless);
    return clamp_to_int(unitless ? v : v * 20.0);
}

// A bare number is already in half-points: "24" and "12pt" both give 24, and "10.6pt" gives 21
// after truncation.
int parse_half_points(std::string_view value) {
    bool unitless = false;
    const double v = parse_measure(value, unitless);
    return clamp_to_int(unitless ? v : v * 2.0);
}

}  // namespace lumenta::extract::docx
