// Headers, footers, footnotes and endnotes: compared and marked like the body.

#include <set>

#include "lumenta/engine/compare.h"
#include "lumenta/native_docx/detail.h"
#include "lumenta/package/entry_names.h"
#include "lumenta/package/ooxml.h"
#include "lumenta/package/xml_walk.h"

namespace lumenta::native_docx::detail {

namespace {

using package::W_NS;

// Keeps an entry for each paragraph, even an empty one, so that an index into the texts is also an
// index into the elements.
std::vector<std::string> texts_of(const std::vector<xmlNode*>& paragraphs) {
    std::vector<std::string> out;
    out.reserve(paragraphs.size());
    for (const xmlNode* p : paragraphs) {
        out.push_back(paragraph_text(p));
    }
    return out;
}

std::vector<std::string> non_empty(const std::vector<std::string>& texts) {
    std::vector<std::string> out;
    for (const auto& t : texts) {
        if (!t.empty()) {
            out.push_back(t);
        }
    }
    return out;
}

// Compares two paragraph lists of one part and, when they differ, writes the result into
// the revised paragraphs. Returns true when something was written.
bool compare_part(const std::vector<xmlNode*>& revised, xmlNode* container,
                  const std::vector<xmlNode*>& old, const engine::CompareOptions& options,
                  const Revision& rev, std::vector<PartResult>& out) {
    const auto new_texts = texts_of(revised);
    const auto old_texts = texts_of(old);
    // Blank paragraphs alone make no difference: "A", "", "B" against "A", "B" ends here, and the
    // part's file stays as it was.
    if (non_empty(new_texts) == non_empty(old_texts)) {
        return false;
    }
    // The comparison gets the full lists, not the filtered ones, because apply_result matches its
    // indices against `revised` and `old`.
    engine::CompareResult result = engine::compare(old_texts, new_texts, options);
    if (result.identical()) {
        return false;
    }
    // Done only once a difference is certain: accepting changes the tree, and a part for which
    // false is returned is not written back.
    for (xmlNode* p : revised) {
        accept_revisions(p);
    }
    ApplyReport report = apply_result(revised, new_texts, container, result, rev, old);
    // `result` may be moved only now, after apply_result has read it. The unmarked indices refer
    // to this part's own result, not to a list over several parts.
    out.push_back({std::move(result), std::move(report.unmarked)});
    return true;
}

void write_part(const std::filesystem::path& file, const package::XmlDocument& doc) {
    // A move range can start in one paragraph and end in another, so its pairing can be judged
    // only on the whole tree, after the paragraphs have been marked.
    remove_unpaired_move_ranges(package::root_element(doc));
    package::write_xml_file(file, doc.get());
}

// The notes of one kind that the main part refers to, in the order of their references.
std::vector<xmlNode*> referenced_notes(const xmlNode* main_root, const xmlNode* notes_root,
                                       std::string_view note_name, std::string_view ref_name) {
    std::map<std::string, xmlNode*> by_id;
    for (xmlNode* note : package::children(notes_root, W_NS, note_name)) {
        // Notes without a type are ordinary ones. The separator lines above the notes are stored
        // as notes with a type of their own and are kept out of the comparison.
        const auto type = package::attribute(note, W_NS, "type").value_or("normal");
        if (type == "normal") {
            by_id.emplace(package::attribute(note, W_NS, "id").value_or(""), note);
        }
    }
    std::vector<xmlNode*> out;
    std::set<std::string> seen;
    for (const xmlNode* ref : package::descendants(main_root, W_NS, ref_name)) {
        const auto id = package::attribute(ref, W_NS, "id").value_or("");
        const auto it = by_id.find(id);
        // A note referred to twice is listed once, at its first reference: with notes 1, 2 and 3
        // and references 3, 1, 3 the result is 3, 1. Note 2 has no reference and is left out, as
        // is a reference without a note.
        if (it != by_id.end() && seen.insert(id).second) {
            out.push_back(it->second);
        }
    }
    return out;
}

// Joins the paragraphs of several notes into one list, in the order of the notes, so that one
// comparison covers them together.
std::vector<xmlNode*> paragraphs_of(const std::vector<xmlNode*>& containers) {
    std::vector<xmlNode*> out;
    for (const xmlNode* c : containers) {
        const auto ps = paragraphs_below(c);
        out.insert(out.end(), ps.begin(), ps.end());
    }
    return out;
}

}  // namespace

// Maps relationship ids to targets for the types that end in `type_tail`. Matching the tail
// accepts both the transitional and the strict form of the type URI, and its leading slash demands
// the whole last segment. A package without the relationships file gives an empty map.
std::map<std::string, std::string> relationship_targets(const std::filesystem::path& package_dir,
                                                        std::string_view type_tail) {
    std::map<std::string, std::string> out;
    const auto rels_file = package_dir / "word" / "_rels" / "document.xml.rels";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(rels_file, ec)) {
        return out;
    }
    const auto rels = package::read_xml_file(rels_file);
    for (const xmlNode* rel :
         package::children(package::root_element(rels), package::PACKAGE_REL_NS, "Relationship")) {
        const auto type = package::attribute(rel, "", "Type").value_or("");
        const auto target = package::attribute(rel, "", "Target").value_or("");
        const auto mode = package::attribute(rel, "", "TargetMode").value_or("");
        // Callers join the target to the package's word folder and open the file there, so
        // external targets and names that is_safe_entry_name rejects must not get into the map.
        if (type.ends_with(type_tail) && mode != "External" &&
            package::is_safe_entry_name(target)) {
            out.emplace(package::attribute(rel, "", "Id").value_or(""), target);
        }
    }
    return out;
}

// Keys each reference by kind, type and section number; `order` keeps the keys in document order,
// which the sorted map loses. A header for first pages in the second section gets the key header,
// first, 1.
HfReferences hf_reference_map(const xmlNode* root, const std::filesystem::path& package_dir) {
    auto targets = relationship_targets(package_dir, "/header");
    // Ids are unique within one relationships file, so header and footer entries can share a map
    // without displacing each other.
    for (auto& entry : relationship_targets(package_dir, "/footer")) {
        targets.insert(std::move(entry));
    }
    HfReferences refs;
    int section = 0;
    for (const xmlNode* sect : package::descendants(root, W_NS, "sectPr")) {
        for (const xmlNode* c = package::first_element_child(sect); c != nullptr;
             c = package::next_element_sibling(c)) {
            const bool header = package::is_element(c, W_NS, "headerReference");
            if (!header && !package::is_element(c, W_NS, "footerReference")) {
                continue;
            }
            const auto it = targets.find(package::attribute(c, package::R_NS, "id").value_or(""));
            if (it == targets.end()) {
                continue;
            }
            HfKey key{header ? "header" : "footer",
                      package::attribute(c, W_NS, "type").value_or("default"), section};
            // The first reference for a key wins. emplace copies the key, so it can still be moved
            // into `order`, which thus holds exactly the keys of the map.
            if (refs.parts.emplace(key, it->second).second) {
                refs.order.push_back(std::move(key));
            }
        }
        // Counts sections without references too, so that the number stays the section's position
        // and can be matched with the other document.
        ++section;
    }
    return refs;
}

// Pairs the revised document's headers and footers with the old ones by key, and rewrites those
// that differ in `revised_dir`. The results follow the order of the references.
std::vector<PartResult> compare_headers_footers(const std::filesystem::path& revised_dir,
                                                const xmlNode* revised_root,
                                                const std::filesystem::path& old_dir,
                                                const xmlNode* old_root,
                                                const engine::CompareOptions& options,
                                                const Revision& rev) {
    const HfReferences revised = hf_reference_map(revised_root, revised_dir);
    const HfReferences old = hf_reference_map(old_root, old_dir);
    std::vector<PartResult> out;
    std::set<std::string> visited;  // a part that several references share is done once
    for (const HfKey& key : revised.order) {
        const std::string& part = revised.parts.at(key);
        auto old_it = old.parts.find(key);
        if (old_it == old.parts.end()) {
            // A section without a reference of its own inherits one, so a key missing in the old
            // document falls back to its first section. If the revised document gives its third
            // section a default header, it is compared with the old default header of section 0.
            old_it = old.parts.find({std::get<0>(key), std::get<1>(key), 0});
        }
        // The part is entered in `visited` only after an old counterpart was found, so a part that
        // has none under one key can still be compared under a later one. A second pass over the
        // same part would compare text that is already marked.
        if (old_it == old.parts.end() || !visited.insert(part).second) {
            continue;
        }
        const auto revised_file = revised_dir / "word" / part;
        const auto old_file = old_dir / "word" / old_it->second;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(revised_file, ec) ||
            !std::filesystem::is_regular_file(old_file, ec)) {
            continue;
        }
        const auto revised_doc = package::read_xml_file(revised_file);
        const auto old_doc = package::read_xml_file(old_file);
        xmlNode* root = package::root_element(revised_doc);
        // A header or footer may hold paragraphs directly, so its root serves as the container.
        if (compare_part(paragraphs_below(root), root,
                         paragraphs_below(package::root_element(old_doc)), options, rev, out)) {
            write_part(revised_file, revised_doc);
        }
    }
    return out;
}

// Handles footnotes first, then endnotes, each kind as one running list of paragraphs. Both lists
// follow the references in the main parts, so the position of a note in its file does not matter.
std::vector<PartResult> compare_notes(const std::filesystem::path& revised_dir,
                                      const xmlNode* revised_root,
                                      const std::filesystem::path& old_dir, const xmlNode* old_root,
                                      const engine::CompareOptions& options, const Revision& rev) {
    struct Kind {
        std::string_view rel, note, ref;
    };
    std::vector<PartResult> out;
    for (const Kind kind : {Kind{"/footnotes", "footnote", "footnoteReference"},
                            Kind{"/endnotes", "endnote", "endnoteReference"}}) {
        const auto revised_targets = relationship_targets(revised_dir, kind.rel);
        if (revised_targets.empty()) {
            continue;
        }
        const auto revised_file = revised_dir / "word" / revised_targets.begin()->second;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(revised_file, ec)) {
            continue;
        }
        const auto revised_doc = package::read_xml_file(revised_file);
        const auto revised_notes =
            referenced_notes(revised_root, package::root_element(revised_doc), kind.note, kind.ref);
        // An old document without notes of this kind compares as one with none.
        package::XmlDocument old_doc;
        // Stays empty when the old document has no such part; the revised notes then compare as
        // wholly new. `old_doc` is declared outside the branch below because these pointers lead
        // into its tree.
        std::vector<xmlNode*> old_notes;
        const auto old_targets = relationship_targets(old_dir, kind.rel);
        if (!old_targets.empty() &&
            std::filesystem::is_regular_file(old_dir / "word" / old_targets.begin()->second, ec)) {
            old_doc = package::read_xml_file(old_dir / "word" / old_targets.begin()->second);
            old_notes =
                referenced_notes(old_root, package::root_element(old_doc), kind.note, kind.ref);
        }
        // The root of a notes part may hold only notes, not bare paragraphs, so the last
        // referenced note is the container. Without one it is null.
        xmlNode* container = revised_notes.empty() ? nullptr : revised_notes.back();
        if (compare_part(paragraphs_of(revised_notes), container, paragraphs_of(old_notes), options,
                         rev, out)) {
            write_part(revised_file, revised_doc);
        }
    }
    return out;
}

}  // namespace lumenta::native_docx::detail
