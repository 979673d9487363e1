// The read-back's tree road: the whole main part parsed, edited for each view and read by the
// DOCX reader in place.

#include "lumenta/extract/docx_detail.h"
#include "lumenta/extract/docx_model.h"
#include "lumenta/package/ooxml.h"
#include "lumenta/package/package_error.h"
#include "lumenta/package/xml_walk.h"
#include "lumenta/package/zip_reader.h"
#include "lumenta/verify/readback_view.h"

namespace lumenta::verify::detail {

namespace {

namespace fs = std::filesystem;
using package::W_NS;

// Removes the appendix paragraph and everything after it but the final section properties.
bool cut_appendix(xmlNode* body) {
    xmlNode* start = nullptr;
    for (xmlNode* child : package::element_children(body)) {
        if (is_appendix_start(child)) {
            start = child;
            break;
        }
    }
    if (start == nullptr) {
        return false;
    }
    for (xmlNode* node = start; node != nullptr;) {
        xmlNode* next = package::next_element_sibling(node);
        if (!package::is_element(node, W_NS, "sectPr") || next != nullptr) {
            package::remove_node(node);
        }
        node = next;
    }
    return true;
}

void bracket(xmlNode* body) {
    const std::vector<xmlNode*> items = package::element_children(body);
    if (items.empty()) {
        xmlAddChild(body, sentinel(body));
    } else {
        package::insert_before(items.front(), sentinel(body));
    }
    if (xmlNode* sect = package::first_child(body, W_NS, "sectPr");
        sect != nullptr && package::next_element_sibling(sect) == nullptr) {
        package::insert_before(sect, sentinel(body));
    } else {
        xmlAddChild(body, sentinel(body));
    }
}

// One view: the main part parsed, changed for the view and read by the DOCX reader in place,
// as it would read a package holding the changed part (the same tree, the same decision
// whether to read through revisions). One tree at a time, freed before the next view.
std::vector<std::string> read_tree_view(const package::ZipReader& zip, View view,
                                        bool& appendix_found) {
    const std::string main_part = extract::docx::main_part_name(zip);
    if (main_part != MAIN_PART) {
        // The reader would read another part than the one bracketed for the view.
        throw_unreadable(zip.path());
    }
    extract::docx::Document doc = extract::docx::open_document(zip, main_part, zip.read(main_part));
    xmlNode* body = package::first_child(package::root_element(doc.main), W_NS, "body");
    if (body == nullptr) {
        throw package::PackageError("Ergebnis hat keinen Textkoerper: " + zip.path().string());
    }
    // Joined before the cut, so that a last paragraph whose mark goes joins the appendix's
    // first paragraph, as it does in Word.
    remove_rows(body, view);
    join_paragraphs(body, view);
    appendix_found = cut_appendix(body);
    remove_text_boxes(body);
    bracket(body);

    const bool with_revisions = extract::detail::docx_tree_has_tracked_changes(doc.main.get());
    auto read = extract::detail::read_docx_body(doc, with_revisions, revision_mode(view), false);
    std::vector<std::string> paragraphs = unbracket(std::move(read.paragraphs), zip.path());
    strip_empty_ends(paragraphs);
    return paragraphs;
}

}  // namespace

ReadBack read_back_tree(const fs::path& redline) {
    const package::ZipReader zip(redline);
    ReadBack back;
    back.accepted = read_tree_view(zip, View::accepted, back.appendix_found);
    back.rejected = read_tree_view(zip, View::rejected, back.appendix_found);
    return back;
}

}  // namespace lumenta::verify::detail
