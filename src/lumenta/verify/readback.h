#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace lumenta::verify {

// The paragraphs of a written Word redline, before its appendix, as the DOCX reader reads
// them in its two views after the paragraph marks' own revisions were applied the way Word
// applies them: `accepted` with every revision accepted (a paragraph whose mark is deleted
// joins the next one; deleted table rows go), `rejected` with every revision rejected (the
// same for inserted marks and rows). One entry per body paragraph and table row in order,
// empty ones included but for those at both ends, which the reader drops from a document. The
// appendix begins at the paragraph that holds the bookmark output_docx::APPENDIX_BOOKMARK; without
// it the whole body is read. Text boxes are left out in both views, as the plain reading of a
// document leaves them out.
struct ReadBack {
    std::vector<std::string> accepted;
    std::vector<std::string> rejected;
    bool appendix_found = false;
};

// Throws package::PackageError or extract::ExtractError when the file is no readable DOCX.
ReadBack read_back_docx(const std::filesystem::path& redline);

}  // namespace lumenta::verify
