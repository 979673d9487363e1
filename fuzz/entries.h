#pragma once

// Entry points of the fuzz targets: each runs one input through a parser of outside bytes the
// way the product calls it, and checks what the parser's header promises. Every outcome the
// contract allows (a result, or the documented user-facing error) returns normally; a broken
// promise throws ContractBroken, which libFuzzer reports as a crash and a regression test as
// a failure. Used by the libFuzzer programs (libfuzzer_main.cpp) and by tests/fuzz, which
// runs the saved crash inputs under tests/fixtures/fuzz/<target name>/.

#include <array>
#include <stdexcept>
#include <string_view>

namespace lumenta::fuzz {

class ContractBroken : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

void run_rtf(std::string_view data);        // extract::detail::rtf_to_text
void run_pdf_lexer(std::string_view data);  // extract::detail::ContentLexer
void run_pdf_cmap(std::string_view data);   // extract::detail::parse_cmap and its lookups
void run_zip(std::string_view data);        // package::ZipReader over the bytes as a file
void run_docx(std::string_view data);       // extract::detail::extract_docx, both modes
void run_docx_xml(std::string_view data);   // the bytes as word/document.xml of a package
void run_txt(std::string_view data);        // extract::detail::extract_txt
void run_pdf(std::string_view data);        // extract::detail::extract_pdf: qpdf and our reader
void run_engine(std::string_view data);     // engine::compare on two paragraph lists

struct Target {
    std::string_view name;  // also the fuzzer's program name without "fuzz_"
    void (*run)(std::string_view data);
};

inline constexpr std::array<Target, 9> TARGETS = {{
    {"rtf", run_rtf},
    {"pdf_lexer", run_pdf_lexer},
    {"pdf_cmap", run_pdf_cmap},
    {"zip", run_zip},
    {"docx", run_docx},
    {"docx_xml", run_docx_xml},
    {"txt", run_txt},
    {"pdf", run_pdf},
    {"engine", run_engine},
}};

}  // namespace lumenta::fuzz
