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
    return build_redline_pdf(
        result, output_path,
        appendix::build_appendix(result, file_old, file_new, author, lang, detail, options, time),
        lang, time);
}

std::filesystem::path build_redline_pdf(const engine::CompareResult& result,
                                        const std::filesystem::path& output_path,
                                        const appendix::AppendixContent& appendix,
                                        std::string_view lang,
                                        std::chrono::system_clock::time_point time,
                                        util::IfTaken if_taken) {
    Story story;
    detail::append_body(story, result, lang);
    detail::append_appendix(story, appendix, branding::asset_path(branding::LOGO_FULL));
    DocumentInfo info{"Dokumentenvergleich", "ParaLoom (ORVEL Projektentwicklung GmbH)"};
    info.date = time;
    // Shaped on the calling thread: with several shaping threads the line breaks of a
    // paragraph in the appendix were seen to differ from run to run, and a result must be
    // the same file for the same inputs.
    constexpr unsigned SHAPING_THREADS = 1;
    return write_pdf(story, PageSetup{}, info, detail::footer(i18n::tr("page", lang)), output_path,
                     if_taken, SHAPING_THREADS)
        .path;
}

}  // namespace lumenta::output_pdf
