#include "lumenta/output_pdf/redline_pdf.h"

#include <ctime>

#include "lumenta/branding/branding.h"
#include "lumenta/i18n/i18n.h"
#include "lumenta/output_pdf/layout.h"
#include "lumenta/output_pdf/redline_parts.h"

namespace lumenta::output_pdf {

namespace {

std::tm local_now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

}  // namespace

std::filesystem::path build_redline_pdf(const engine::CompareResult& result,
                                        const std::filesystem::path& output_path,
                                        const std::filesystem::path& file_old,
                                        const std::filesystem::path& file_new,
                                        std::string_view author, std::string_view lang, bool detail,
                                        const std::optional<engine::CompareOptions>& options) {
    Story story;
    detail::append_body(story, result, lang);
    detail::AppendixInput appendix;
    appendix.result = &result;
    appendix.file_old = file_old;
    appendix.file_new = file_new;
    appendix.author = std::string(author);
    appendix.lang = std::string(lang);
    appendix.detail = detail;
    appendix.options = options;
    appendix.now = local_now();
    appendix.logo = branding::asset_path(branding::LOGO_FULL);
    detail::append_appendix(story, appendix);

    const DocumentInfo info{"Dokumentenvergleich", "ParaLoom (ORVEL Projektentwicklung GmbH)"};
    write_pdf(story, PageSetup{}, info, detail::footer(i18n::tr("page", lang)), output_path);
    return output_path;
}

}  // namespace lumenta::output_pdf
