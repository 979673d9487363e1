// Decides which parts go into the package and writes it in one pass.

#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "lumenta/branding/branding.h"
#include "lumenta/output_docx/detail.h"
#include "lumenta/package/package_error.h"
#include "lumenta/package/zip_writer.h"

namespace lumenta::output_docx::detail {

std::filesystem::path write_docx_package(const std::filesystem::path& path, std::string document,
                                         const std::optional<std::string>& logo_jpeg,
                                         std::chrono::system_clock::time_point when) {
    std::vector<package::ZipEntry> entries;
    entries.push_back({"[Content_Types].xml", content_types_xml()});
    entries.push_back({"_rels/.rels", package_rels_xml()});
    entries.push_back({"word/_rels/document.xml.rels", document_rels_xml(logo_jpeg.has_value())});
    entries.push_back({"word/document.xml", std::move(document)});
    entries.push_back({"word/styles.xml", styles_xml()});
    entries.push_back({"word/settings.xml", settings_xml()});
    entries.push_back({"docProps/core.xml", core_props_xml(when)});
    if (logo_jpeg) {
        entries.push_back({"word/media/" + std::string(LOGO_MEDIA_NAME), *logo_jpeg});
    }
    for (auto& entry : entries) {
        entry.mtime = when;
    }
    return package::write_zip(path, entries, util::IfTaken::next_number);
}

std::optional<std::string> read_logo() {
    const auto path = branding::asset_path(branding::LOGO_FULL);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        throw package::PackageError("Logo kann nicht gelesen werden: " + path.string());
    }
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        throw package::PackageError("Logo kann nicht gelesen werden: " + path.string());
    }
    return bytes;
}

}  // namespace lumenta::output_docx::detail
