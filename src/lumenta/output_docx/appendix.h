#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lumenta/appendix/content.h"
#include "lumenta/engine/model.h"

namespace lumenta::output_docx {

// Hidden bookmarks that mark the appendix inside a Word result. APPENDIX_BOOKMARK sits in the
// appendix's first paragraph: everything from that paragraph on is the appendix, everything
// before it the redline. PROOF_BOOKMARK spans the proof lines of the particulars and
// COVERAGE_BOOKMARK the coverage block: each starts in the region's first paragraph and ends
// in its last, so that a checked file can have both regions replaced (see
// proof_regions_xml). The ids are fixed and far above the ids that Word hands out.
inline constexpr std::string_view APPENDIX_BOOKMARK = "_ParaLoomAppendix";
inline constexpr std::string_view PROOF_BOOKMARK = "_ParaLoomProof";
inline constexpr std::string_view COVERAGE_BOOKMARK = "_ParaLoomCoverage";
inline constexpr long long APPENDIX_BOOKMARK_ID = 2147480000;
inline constexpr long long PROOF_BOOKMARK_ID = 2147480001;
inline constexpr long long COVERAGE_BOOKMARK_ID = 2147480002;

// The comparison appendix as a WordprocessingML fragment: body-level paragraphs and tables,
// starting on a new page, rendering `content` in order: brand header, heading, legend,
// particulars, proof lines, maker line, author line, options (when given), the summary or
// the identical note, the coverage block (when given), the schedule (when given), the
// disclaimer.
//
// The fragment uses the prefixes w, r and wp without declaring them; the receiving document
// declares them. `logo_rid` names the logo image's relationship in the receiving package; an
// empty `logo_rid` leaves the picture out (for a package that carries no logo). Never fails.
std::string appendix_xml(const appendix::AppendixContent& content,
                         std::string_view logo_rid = "rIdLogo");

// The same for a result without proof (verification "not performed", no fingerprints, no
// coverage block): the record is built from the arguments, `time` is the time shown.
std::string appendix_xml(
    const engine::CompareResult& result, const std::filesystem::path& file_old,
    const std::filesystem::path& file_new, std::string_view author, std::string_view lang,
    std::string_view logo_rid = "rIdLogo", bool detail = true,
    const std::optional<engine::CompareOptions>& options = std::nullopt,
    std::chrono::system_clock::time_point time = std::chrono::system_clock::now());

// The two marked regions of appendix_xml(content), each a sequence of whole w:p elements
// that begins with the paragraph holding its bookmark's start and ends with the one holding
// its end. A region without lines is one empty, minimal paragraph holding both.
struct ProofRegions {
    std::string proof;
    std::string coverage;
};
ProofRegions proof_regions_xml(const appendix::AppendixContent& content);

// Adds the logo to the unpacked DOCX package in `package_dir`: copies the logo asset to
// word/media/orvel-logo.jpg (replacing it), declares the "jpg" content type and the
// relationship "rIdOrvelLogo" when they are missing, leaving all other content as it was.
// Returns "rIdOrvelLogo". Throws package::PackageError when the logo asset,
// [Content_Types].xml or word/_rels/document.xml.rels is missing or cannot be written.
std::string ensure_logo_in_package(const std::filesystem::path& package_dir);

}  // namespace lumenta::output_docx
