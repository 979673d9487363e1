/*
 * Turns a comparison result into a PDF. The overload that gets the two source files builds the
 * appendix record and passes it to the overload taking a record; that one opens a pending file,
 * lets write_redline_pdf fill it and commits it. A caller with its own pending file enters at
 * write_redline_pdf and commits itself.
 */
#include "lumenta/output_pdf/redline_pdf.h"

#include "lumenta/branding/branding.h"
#include "lumenta/i18n/i18n.h"
#include "lumenta/output_pdf/layout.h"
#include "lumenta/output_pdf/redline_parts.h"

namespace lumenta::output_pdf {

std::filesystem::path build_redline_pdf(const engine::CompareResult& result,
                                        const std::filesystem::path& output_path,
                                        const std::filesystem::path& file_old,
                                        const std::filesystem::path& file_new,
                                        std::string_view author, std::string_view lang, bool detail,
                                        const std::optional<engine::CompareOptions>& options,
                                        std::chrono::system_clock::time_point time) {
    // No IfTaken is passed, so the default next_number applies and an existing file at output_path
    // is kept.
    return build_redline_pdf(
        result, output_path,
        appendix::build_appendix(result, file_old, file_new, author, lang, detail, options, time),
        lang, time);
}

namespace {

// Shaping threads: one per core, at most 4 (the file is the same for any count).
constexpr unsigned SHAPING_THREADS = 0;

Story redline_story(const engine::CompareResult& result, const appendix::AppendixContent& appendix,
                    std::string_view lang) {
    Story story;
    detail::append_body(story, result, lang);
    // The appendix follows the body in the story. A missing logo file only drops its head row.
    detail::append_appendix(story, appendix, branding::asset_path(branding::LOGO_FULL));
    return story;
}

DocumentInfo redline_info(std::chrono::system_clock::time_point time) {
    DocumentInfo info{"Dokumentenvergleich", "ParaLoom (ORVEL Projektentwicklung GmbH)"};
    // Left unset, the date would be the time of writing, and two runs with the same arguments
    // would give different files.
    info.date = time;
    return info;
}

}  // namespace

std::filesystem::path build_redline_pdf(const engine::CompareResult& result,
                                        const std::filesystem::path& output_path,
                                        const appendix::AppendixContent& appendix,
                                        std::string_view lang,
                                        std::chrono::system_clock::time_point time,
                                        util::IfTaken if_taken) {
    // An exception while writing skips commit(), so no partial PDF appears under output_path. The
    // path returned is commit()'s, as it can carry a number.
    util::PendingFile file(output_path, if_taken);
    write_redline_pdf(result, file, appendix, lang, time);
    return file.commit();
}

void write_redline_pdf(const engine::CompareResult& result, util::PendingFile& file,
                       const appendix::AppendixContent& appendix, std::string_view lang,
                       std::chrono::system_clock::time_point time) {
    // The temporaries passed by reference live until write_pdf returns. Its report is dropped: the
    // path in it is empty for a pending file.
    write_pdf(redline_story(result, appendix, lang), PageSetup{}, redline_info(time),
              detail::footer(i18n::tr("page", lang)), file, SHAPING_THREADS);
}

}  // namespace lumenta::output_pdf
