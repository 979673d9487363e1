#include "lumenta/verify/stamp.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "lumenta/output_docx/appendix.h"
#include "lumenta/package/zip_reader.h"
#include "lumenta/package/zip_writer.h"

namespace lumenta::verify {

namespace {

// [begin, end) of a marked region in the main part's text: from the start of the w:p that
// holds the bookmark's start to the end of the w:p that holds its end. The writers produce
// these elements with the prefix w and double-quoted attributes (libxml2 keeps both).
std::optional<std::pair<std::size_t, std::size_t>> region(std::string_view xml,
                                                          std::string_view name, long long id) {
    const std::size_t mark = xml.find("w:name=\"" + std::string(name) + "\"");
    if (mark == std::string_view::npos) {
        return std::nullopt;
    }
    std::size_t begin = std::string_view::npos;
    for (std::size_t at = xml.rfind("<w:p", mark); at != std::string_view::npos && at > 0;
         at = xml.rfind("<w:p", at - 1)) {
        const char next = xml[at + 4];
        if (next == '>' || next == ' ') {
            begin = at;
            break;
        }
    }
    const std::size_t end_mark =
        xml.find("<w:bookmarkEnd w:id=\"" + std::to_string(id) + "\"", mark);
    if (begin == std::string_view::npos || end_mark == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t close = xml.find("</w:p>", end_mark);
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    return std::pair{begin, close + 6};
}

}  // namespace

bool stamp_docx(const std::filesystem::path& docx, const appendix::AppendixContent& content,
                std::chrono::system_clock::time_point mtime) {
    package::ZipEntry main{"word/document.xml", {}, mtime};
    {
        const package::ZipReader zip(docx);
        if (!zip.contains(main.name)) {
            return false;
        }
        main.data = zip.read(main.name);
    }
    const output_docx::ProofRegions fresh = output_docx::proof_regions_xml(content);
    std::string& xml = main.data;
    const auto proof = region(xml, output_docx::PROOF_BOOKMARK, output_docx::PROOF_BOOKMARK_ID);
    const auto coverage =
        region(xml, output_docx::COVERAGE_BOOKMARK, output_docx::COVERAGE_BOOKMARK_ID);
    if (!proof || !coverage || proof->second > coverage->first) {
        return false;
    }
    // The later region first, so that the earlier one's offsets stay valid.
    xml.replace(coverage->first, coverage->second - coverage->first, fresh.coverage);
    xml.replace(proof->first, proof->second - proof->first, fresh.proof);
    package::replace_zip_entry(docx, main);
    return true;
}

}  // namespace lumenta::verify
