// Entry points for the readers that take a file: ZIP packages, DOCX, TXT and PDF documents.

#include <string>
#include <vector>

#include "document_checks.h"
#include "entries.h"
#include "lumenta/extract/docx_detail.h"
#include "lumenta/extract/readers.h"
#include "lumenta/package/entry_names.h"
#include "lumenta/package/package_error.h"
#include "lumenta/package/zip_reader.h"
#include "lumenta/package/zip_writer.h"
#include "lumenta/platform/temp_dir.h"
#include "memory_file.h"

namespace lumenta::fuzz {

namespace {

// Smaller than the product's limits, so that a ZIP bomb costs the fuzzer little time.
constexpr package::PackageLimits FUZZ_LIMITS{16ull << 20, 64ull << 20, 2000};

// Reads the document once per mode. Each mode has its own try block, so a refusal in "final" does
// not keep "original" from being read. The last call stands outside them, and whatever it throws
// leaves the function.
void read_docx(const std::filesystem::path& path) {
    for (const char* mode : {"final", "original"}) {
        try {
            check_document(extract::detail::extract_docx(path, mode), "extract_docx");
        } catch (const extract::ExtractError&) {
        } catch (const package::PackageError&) {
        }
    }
    (void)extract::detail::docx_has_tracked_changes(path);
}

}  // namespace

// The inner try covers one entry, so an unreadable entry is passed over and the loop goes on; the
// outer one ends the run when the package as a whole is refused. The memory file is declared first
// so that it outlives the reader, as its path is valid only that long.
void run_zip(std::string_view data) {
    const MemoryFile file(data);
    try {
        const package::ZipReader zip(file.path(), FUZZ_LIMITS);
        for (const auto& entry : zip.entries()) {
            (void)package::is_safe_entry_name(entry.name);
            // Comes before the directory test, so directories must be found by name too.
            if (!zip.contains(entry.name)) {
                throw ContractBroken("an entry that contains() does not find");
            }
            if (entry.is_directory) {
                continue;
            }
            try {
                const std::string bytes = zip.read(entry.name);
                // An entry of exactly max_entry_bytes passes; one byte more breaks the contract.
                if (bytes.size() > FUZZ_LIMITS.max_entry_bytes) {
                    throw ContractBroken("an entry read beyond the entry limit");
                }
            } catch (const package::PackageError&) {
            }
        }
        if (zip.read_if_present("no such entry\x01")) {
            throw ContractBroken("read_if_present found an absent entry");
        }
    } catch (const package::PackageError&) {
    }
}

// The input is the whole package, so most of what it exercises depends on the bytes forming a ZIP;
// run_docx_xml goes past that layer.
void run_docx(std::string_view data) {
    const MemoryFile file(data);
    read_docx(file.path());
}

// The input becomes word/document.xml alone, inside an otherwise fixed package, and so reaches the
// reading of the document part without having to form a ZIP first.
void run_docx_xml(std::string_view data) {
    // Created on the first call and kept for the later ones. Every call writes the same
    // input.docx, so one call must end before the next begins.
    static const platform::TempDir dir = platform::TempDir::create("paraloom_fuzz_docx_");
    const auto path = dir.path() / "input.docx";
    package::write_zip(
        path,
        {{"[Content_Types].xml",
          R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
          R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
          R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
          R"(<Default Extension="xml" ContentType="application/xml"/>)"
          R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
          R"(</Types>)"},
         {"_rels/.rels",
          R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
          R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
          R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
          R"(</Relationships>)"},
         {"word/document.xml", std::string(data)}});
    read_docx(path);
}

// ExtractError is the only refusal accepted here and in run_pdf; read_docx also accepts
// PackageError, since a DOCX is a ZIP package.
void run_txt(std::string_view data) {
    const MemoryFile file(data);
    try {
        check_document(extract::detail::extract_txt(file.path()), "extract_txt");
    } catch (const extract::ExtractError&) {
    }
}

void run_pdf(std::string_view data) {
    const MemoryFile file(data);
    try {
        check_document(extract::detail::extract_pdf(file.path()), "extract_pdf");
    } catch (const extract::ExtractError&) {
    }
}

}  // namespace lumenta::fuzz
