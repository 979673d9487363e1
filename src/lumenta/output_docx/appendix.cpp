// The appendix, section by section in reading order.

#include "lumenta/output_docx/appendix.h"

#include <ctime>

#include "lumenta/branding/branding.h"
#include "lumenta/i18n/i18n.h"
#include "lumenta/output_docx/appendix_detail.h"
#include "lumenta/output_docx/xml_writer.h"

namespace lumenta::output_docx {

namespace detail {

std::string appendix_time_now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[32];
    const std::size_t n = std::strftime(buffer, sizeof buffer, "%d.%m.%Y, %H:%M", &local);
    return std::string(buffer, n);
}

namespace {

std::string page_break_paragraph() {
    XmlWriter xml;
    xml.open("w:p").open("w:pPr").empty("w:pageBreakBefore").close("w:pPr");
    return xml.close("w:p").take();
}

std::string particulars(const std::filesystem::path& file_old,
                        const std::filesystem::path& file_new, std::string_view lang) {
    std::string xml;
    xml += label_value_paragraph(i18n::tr("doc_old", lang), file_old.filename().string());
    xml += label_value_paragraph(i18n::tr("doc_new", lang), file_new.filename().string());
    xml += label_value_paragraph(i18n::tr("doc_time", lang), appendix_time_now());
    xml += label_value_paragraph(i18n::tr("doc_version", lang),
                                 "ParaLoom " + std::string(PROGRAM_VERSION));
    return xml;
}

std::string maker_line(std::string_view lang) {
    return info_paragraph(i18n::tr("doc_created", lang,
                                   {{"p", std::string(branding::PRODUCT)},
                                    {"c", std::string(branding::COMPANY)},
                                    {"a", std::string(branding::COMPANY_ADDRESS)},
                                    {"f", std::string(branding::COMPANY_FN)},
                                    {"g", std::string(branding::COMPANY_COURT)},
                                    {"w", std::string(branding::COMPANY_WEB)}}));
}

std::string author_line(std::string_view author, std::string_view lang) {
    const std::string name = author.empty() ? std::string(branding::PRODUCT) : std::string(author);
    return info_paragraph(i18n::tr("doc_author_named", lang, {{"a", name}}));
}

std::string disclaimer(std::string_view lang) {
    return heading(i18n::tr("disclaimer_title", lang)) +
           info_paragraph(i18n::tr("disclaimer", lang));
}

}  // namespace

}  // namespace detail

std::string appendix_xml(const engine::CompareResult& result, const std::filesystem::path& file_old,
                         const std::filesystem::path& file_new, std::string_view author,
                         std::string_view lang, std::string_view logo_rid, bool detail,
                         const std::optional<engine::CompareOptions>& options) {
    using namespace detail;
    std::string xml = page_break_paragraph();
    xml += brand_paragraph(logo_rid);
    xml += heading(i18n::tr("doc_appendix", lang));
    xml += legend_block(lang);
    xml += particulars(file_old, file_new, lang);
    xml += maker_line(lang);
    xml += author_line(author, lang);
    if (options) {
        xml += options_block(*options, lang);
    }
    if (result.identical()) {
        xml += info_paragraph(i18n::tr("doc_scope_identical", lang), true);
    } else {
        xml += summary_block(result, lang);
        if (detail) {
            xml += heading(i18n::tr("doc_changes", lang));
            xml += changes_table(result.changes, lang);
        }
    }
    xml += disclaimer(lang);
    return xml;
}

}  // namespace lumenta::output_docx
