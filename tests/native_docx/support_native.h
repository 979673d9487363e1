#pragma once

// Helpers for the native mode's tests: small DOCX packages written from XML, reading a
// result back through the DOCX reader's two views, the schema validator.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace native_test {

namespace fs = std::filesystem;

// ../shared when present.
std::optional<fs::path> shared_dir();

// A package from the body XML of word/document.xml (the children of w:body) and extra
// parts: name below word/ -> (content type, relationship type tail, XML). Parts named
// "header1.xml" etc. get relationships rIdH1..., in the order given.
struct ExtraPart {
    std::string name;          // e.g. "header1.xml"
    std::string content_type;  // e.g. "...wordprocessingml.header+xml"
    std::string rel_type;      // e.g. "header"
    std::string rel_id;        // e.g. "rIdH1"
    std::string xml;
};
void write_docx(const fs::path& path, const std::string& body_xml,
                const std::vector<ExtraPart>& extra = {});

// The XML of a header/footer/footnotes part around `inner`.
std::string header_xml(const std::string& inner);
std::string footer_xml(const std::string& inner);
std::string footnotes_xml(const std::string& inner);
ExtraPart header_part(int n, const std::string& inner);
ExtraPart footer_part(int n, const std::string& inner);
ExtraPart footnotes_part(const std::string& inner);

// A w:p with one run per text (a text beginning with "*" is bold).
std::string para(const std::vector<std::string>& runs, const std::string& ppr = "");

// The body paragraphs after accepting or rejecting every revision: insertions (or deletions)
// dropped, a paragraph whose mark is deleted (or inserted) run on into the next, white space
// collapsed; the first `count` of them (so the appendix is left out).
std::vector<std::string> view(const fs::path& docx, bool accept, std::size_t count = SIZE_MAX);

// The bytes of one entry of a ZIP file (empty optional when missing).
std::optional<std::string> entry(const fs::path& zip, const std::string& name);
std::vector<std::string> entry_names(const fs::path& zip);

// The validator's problems for a package, one per line with the file name cut off; nothing
// when the validator is missing.
std::optional<std::vector<std::string>> validation_problems(const fs::path& docx);

}  // namespace native_test
