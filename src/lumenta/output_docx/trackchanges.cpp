#include "lumenta/output_docx/trackchanges.h"

#include <mutex>

#include "lumenta/branding/branding.h"
#include "lumenta/output_docx/appendix.h"
#include "lumenta/output_docx/detail.h"

namespace lumenta::output_docx {

namespace {

// One document at a time: the formatting-change author is process-wide, and every record of
// a document must carry that document's author.
std::mutex& document_mutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

std::filesystem::path build_trackchanges_docx(const engine::CompareResult& result,
                                              const std::filesystem::path& output_path,
                                              const std::filesystem::path& file_old,
                                              const std::filesystem::path& file_new,
                                              std::string_view author, std::string_view lang,
                                              bool detail,
                                              const std::optional<engine::CompareOptions>& options,
                                              std::chrono::system_clock::time_point time) {
    return build_trackchanges_docx(
        result, output_path,
        appendix::build_appendix(result, file_old, file_new, author, lang, detail, options, time),
        author, time);
}

std::filesystem::path build_trackchanges_docx(const engine::CompareResult& result,
                                              const std::filesystem::path& output_path,
                                              const appendix::AppendixContent& content,
                                              std::string_view author,
                                              std::chrono::system_clock::time_point time) {
    // The logo decides whether the package carries the picture and its relationship, so that
    // no reference ever points at a missing part.
    const std::optional<std::string> logo = detail::read_logo();
    detail::PartPieces document;
    {
        const std::lock_guard lock(document_mutex());
        detail::RevisionContext ctx{std::string(author), detail::revision_date(time), {}};
        detail::CHANGE_AUTHOR.set(author.empty() ? branding::PRODUCT : author);
        // The body is written straight into the part (no second copy of it).
        document.append(detail::document_head());
        for (const auto& paragraph : result.paragraphs) {
            document.append(detail::paragraph_xml(paragraph, ctx));
        }
        document.append(detail::document_tail(
            appendix_xml(content, logo ? detail::LOGO_RID : std::string_view())));
    }
    return detail::write_docx_package(output_path, std::move(document), logo, time);
}

}  // namespace lumenta::output_docx
