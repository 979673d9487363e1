// The native build: read both documents, compare, mark up every part, append the appendix,
// pack the revised package again.

#include <libxml/parser.h>

#include <future>

#include "lumenta/engine/compare.h"
#include "lumenta/extract/extract.h"
#include "lumenta/native_docx/detail.h"
#include "lumenta/native_docx/native_docx.h"
#include "lumenta/output_docx/appendix.h"
#include "lumenta/output_docx/detail.h"
#include "lumenta/package/ooxml.h"
#include "lumenta/package/package_error.h"
#include "lumenta/package/xml_walk.h"
#include "lumenta/package/zip_writer.h"

namespace lumenta::native_docx {

namespace {

using package::W_NS;

// The old document: natively when it is a DOCX, else its paragraphs as extract reads them.
struct OldSide {
    std::optional<detail::NativePackage> native;
    std::vector<std::string> texts;
    std::vector<xmlNode*> elements;
};

OldSide read_old(const std::filesystem::path& path) {
    OldSide old;
    if (extract::file_extension(path) == ".docx") {
        old.native = detail::extract_docx_native(path);
        old.texts = old.native->texts;
        old.elements = detail::paragraph_elements(package::root_element(old.native->document));
    } else {
        old.texts = extract::extract(path).paragraphs;
    }
    return old;
}

// format_changes of a comparison of both documents with their paragraph formats (the job's
// count when it has one); 0 when either cannot be read that way.
int format_changes(const NativeJob& job) {
    try {
        if (job.count_format_changes) {
            return job.count_format_changes();
        }
        auto old_read =
            std::async(std::launch::async, [&job] { return extract::extract(job.old_path); });
        const auto new_doc = extract::extract(job.new_path);
        const auto old_doc = old_read.get();
        return engine::compare(old_doc.paragraphs, new_doc.paragraphs, job.options,
                               &old_doc.formats, &new_doc.formats)
            .format_changes;
    } catch (const std::exception&) {
        return 0;
    }
}

// The appendix's place in the body until the main part is serialised; the appendix's XML then
// takes the place of this comment as text. Parsed into the tree in the body's context instead,
// a long schedule cost more than the rest of the build (every element's namespace is looked up
// through its ancestors up to the document's root).
constexpr std::string_view APPENDIX_MARK_TEXT = "paraloom appendix";
constexpr std::string_view APPENDIX_MARK = "<!--paraloom appendix-->";

// The appendix's XML; the root of the main part then declares the prefixes it uses, and its
// place at the end of the body (before the final section properties) is marked.
std::string prepare_appendix(xmlNode* root, const std::filesystem::path& package_dir,
                             const engine::CompareResult& result, std::size_t unmarked,
                             const NativeJob& job) {
    xmlNode* body = package::first_child(root, W_NS, "body");
    const std::string rid = output_docx::ensure_logo_in_package(package_dir);
    std::string xml = job.appendix
                          ? output_docx::appendix_xml(job.appendix(result, unmarked), rid)
                          : output_docx::appendix_xml(
                                result, job.display_old.empty() ? job.old_path : job.display_old,
                                job.display_new.empty() ? job.new_path : job.display_new,
                                job.author, job.lang, rid, job.detail, job.options, job.now);
    package::ensure_namespace(root, W_NS, "w");
    package::ensure_namespace(root, package::R_NS, "r");
    package::ensure_namespace(root, package::WP_NS, "wp");
    xmlNode* mark =
        xmlNewDocComment(root->doc, reinterpret_cast<const xmlChar*>(APPENDIX_MARK_TEXT.data()));
    if (mark == nullptr) {
        throw package::PackageError("Der Anhang kann nicht eingefügt werden (kein Speicher).");
    }
    if (xmlNode* final_sect = package::first_child(body, W_NS, "sectPr")) {
        xmlAddPrevSibling(final_sect, mark);
    } else {
        xmlAddChild(body, mark);
    }
    return xml;
}

// The serialised main part with `appendix` in place of its mark, which must be there once.
std::string main_part_with_appendix(xmlDoc* doc, std::string_view appendix) {
    std::string bytes = package::serialize_xml(doc);
    const std::size_t at = bytes.find(APPENDIX_MARK);
    if (at == std::string::npos || bytes.rfind(APPENDIX_MARK) != at) {
        throw package::PackageError(
            "Der Anhang kann nicht eingefügt werden: das Dokument "
            "enthält schon den Kommentar \"" +
            std::string(APPENDIX_MARK_TEXT) + "\".");
    }
    bytes.replace(at, APPENDIX_MARK.size(), appendix);
    return bytes;
}

std::string unmarked_note(std::size_t count) {
    return std::to_string(count) +
           (count == 1 ? " geaenderter Absatz mit Feldern (Inhaltsverzeichnis, Querverweis, "
                         "Seitenzahl o. ae.) ist nicht markiert"
                       : " geaenderte Absaetze mit Feldern (Inhaltsverzeichnis, Querverweise, "
                         "Seitenzahlen o. ae.) sind nicht markiert") +
           "; ihre Abweichungen stehen im Verzeichnis der Abweichungen.";
}

}  // namespace

NativeOutcome build_native_trackchanges_docx(const NativeJob& job, bool flat) {
    // The parser's global state is set up once, before threads parse at the same time.
    xmlInitParser();
    auto formats = std::async(std::launch::async, [&job] { return format_changes(job); });
    // The future is waited for on every path, also when the build throws.
    struct Wait {
        std::future<int>& f;
        ~Wait() {
            if (f.valid()) {
                f.wait();
            }
        }
    } wait{formats};

    auto old_read = std::async(std::launch::async, [&job] { return read_old(job.old_path); });
    detail::NativePackage revised = detail::extract_docx_native(job.new_path);
    // The ids of the revised parts, as they are on disk, are read while the comparison runs.
    auto largest_id = std::async(std::launch::async,
                                 [&revised] { return detail::largest_id(revised.folder.path()); });
    OldSide old = old_read.get();
    xmlNode* root = package::root_element(revised.document);

    NativeOutcome outcome;
    outcome.result = engine::compare(old.texts, revised.texts, job.options);

    detail::Ids ids;
    ids.value = std::max(ids.value, largest_id.get());
    const detail::Revision rev{&ids, job.author, job.author,
                               output_docx::detail::revision_date(job.now), flat};

    xmlNode* body = package::first_child(root, W_NS, "body");
    detail::accept_revisions(body);
    const detail::ApplyReport applied = detail::apply_result(
        detail::paragraph_elements(root), revised.texts, body, outcome.result, rev, old.elements);
    outcome.unmarked_paragraphs = applied.unmarked;
    outcome.body_paragraphs = outcome.result.paragraphs.size();
    outcome.body_shown = detail::shown_paragraphs(applied, body, outcome.result);
    if (old.native) {
        const xmlNode* old_root = package::root_element(old.native->document);
        auto parts = detail::compare_headers_footers(
            revised.folder.path(), root, old.native->folder.path(), old_root, job.options, rev);
        auto notes = detail::compare_notes(revised.folder.path(), root, old.native->folder.path(),
                                           old_root, job.options, rev);
        parts.insert(parts.end(), std::make_move_iterator(notes.begin()),
                     std::make_move_iterator(notes.end()));
        for (const auto& part : parts) {
            const std::size_t offset = detail::append_result(outcome.result, part.result);
            for (const std::size_t k : part.unmarked) {
                outcome.unmarked_paragraphs.push_back(offset + k);
            }
        }
    }
    detail::remove_unpaired_move_ranges(root);
    outcome.result.format_changes = formats.get();

    const std::string appendix = prepare_appendix(root, revised.folder.path(), outcome.result,
                                                  outcome.unmarked_paragraphs.size(), job);
    std::vector<package::ZipEntry> main_part;
    main_part.push_back(
        {"word/document.xml", main_part_with_appendix(revised.document.get(), appendix)});
    outcome.path = package::zip_folder(revised.folder.path(), job.output_path, job.if_taken,
                                       job.now, std::move(main_part));
    if (!outcome.unmarked_paragraphs.empty()) {
        outcome.notes.push_back(unmarked_note(outcome.unmarked_paragraphs.size()));
    }
    // The task's state keeps its callable until the future goes: the trees are freed inside.
    outcome.released =
        std::async(std::launch::async,
                   [working = std::make_unique<std::pair<detail::NativePackage, OldSide>>(
                        std::move(revised), std::move(old))]() mutable { working.reset(); });
    return outcome;
}

}  // namespace lumenta::native_docx
