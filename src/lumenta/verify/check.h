#pragma once

// Checking a written redline against what it must give back.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "lumenta/appendix/proof.h"
#include "lumenta/engine/model.h"

namespace lumenta::verify {

// What a Word redline must give: accepting every revision the new document's paragraphs,
// rejecting every revision the old document's, both as the readers read them for the
// comparison. `unmarked` lists indices into result.paragraphs of changed paragraphs that were
// deliberately left unmarked; the paragraphs they stand for are excepted from both checks.
struct DocxExpectation {
    const engine::CompareResult* result = nullptr;
    const std::vector<std::string>* old_paragraphs = nullptr;
    const std::vector<std::string>* new_paragraphs = nullptr;
    engine::CompareOptions options;
    std::vector<std::size_t> unmarked;
};

// Reads `redline` back (read_back_docx) and runs the accept-all and reject-all checks. A file
// that cannot be read back fails both checks, the difference naming nothing found.
appendix::Verification verify_docx(const std::filesystem::path& redline,
                                   const DocxExpectation& expected);

// The words the redline PDF of `result` must show, in order: every segment's words and the
// paragraph-break markers of `lang`, as `options` see them. The PDF check reads the PDF's
// text layer and requires these words at its start (the appendix follows them); the
// difference names the first word (1-based) that departs.
std::vector<std::string> redline_words(const engine::CompareResult& result, std::string_view lang);
appendix::Verification verify_pdf(const std::filesystem::path& pdf,
                                  const engine::CompareResult& result, std::string_view lang);

// The natively printed PDF shows the document as a word processor lays it out: list numbers,
// running heads, notes, text boxes and the appendix come between and after the redline's own
// words, and floats and text boxes may stand before or after their anchor. Its check
// therefore requires the words of the body's paragraphs (`body_shown`: the document's
// paragraphs in order, each as the indices of the result paragraphs whose texts it shows, one
// after the other; the `unmarked` ones left out) in that order, each among the words not yet
// used within NATIVE_PDF_MAX_GAP words of the furthest one found so far, the earliest first;
// case is ignored (a format may set words in capitals), a word may be split at a format
// change and may carry a note mark of digits or small Roman numerals. The appendix (from the
// last occurrence of its title in `lang`) is no part of the search. The difference names the
// first expected word (1-based) not found.
inline constexpr std::size_t NATIVE_PDF_MAX_GAP = 400;
appendix::Verification verify_native_pdf(const std::filesystem::path& pdf,
                                         const engine::CompareResult& result,
                                         const std::vector<std::vector<std::size_t>>& body_shown,
                                         const std::vector<std::size_t>& unmarked,
                                         std::string_view lang);

}  // namespace lumenta::verify
