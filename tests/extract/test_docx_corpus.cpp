// Real documents from other projects' test suites: every one reads or fails with a clear
// message, never a crash.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <vector>

#include "lumenta/extract/docx_reader.h"
#include "lumenta/extract/extract.h"
#include "lumenta/text/unicode.h"

namespace lumenta::extract {
namespace {

// A missing corpus folder sets ec and gives an end iterator, so the result is empty and the tests
// skip instead of failing.
std::vector<std::filesystem::path> docx_files(const std::string& folder) {
    std::vector<std::filesystem::path> files;
    const std::filesystem::path dir =
        std::filesystem::path(PARALOOM_SHARED_DIR) / "corpus" / folder;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        if (file_extension(entry.path()) == ".docx") {
            files.push_back(entry.path());
        }
    }
    // Directory iteration order is unspecified; sorting keeps the order of traces and printed
    // messages stable between runs.
    std::sort(files.begin(), files.end());
    return files;
}

// A failed ASSERT here returns from this helper alone; the calling loop goes on with the next mode
// or file.
void expect_invariants(const ExtractedDocument& doc) {
    ASSERT_EQ(doc.paragraphs.size(), doc.formats.size());
    // Blank paragraphs may stand inside a document, so just the two ends are checked.
    if (!doc.paragraphs.empty()) {
        EXPECT_FALSE(doc.paragraphs.front().empty());
        EXPECT_FALSE(doc.paragraphs.back().empty());
    }
    for (const auto& p : doc.paragraphs) {
        // The UTF-8 bytes of U+2029, U+2028, U+00A0 and U+FEFF, which cleaning must have replaced
        // or dropped.
        for (const char* banned : {"\xE2\x80\xA9", "\xE2\x80\xA8", "\xC2\xA0", "\xEF\xBB\xBF"}) {
            EXPECT_EQ(p.find(banned), std::string::npos) << p;
        }
        EXPECT_TRUE(text::is_valid_utf8(p));
    }
}

TEST(DocxCorpus, DocumentsReadInBothModes) {
    const auto files = docx_files("documents");
    if (files.empty()) {
        GTEST_SKIP() << "corpus not available below " << PARALOOM_SHARED_DIR;
    }
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        for (const char* mode : {"final", "original"}) {
            try {
                const ExtractedDocument doc = extract(file, mode);
                expect_invariants(doc);
                // The flag describes the file, not the mode, so both readings must give the same
                // answer as the separate test.
                EXPECT_EQ(doc.has_revisions, has_tracked_changes(file));
            } catch (const std::runtime_error& e) {
                ADD_FAILURE() << mode << ": " << e.what();
            }
        }
    }
}

TEST(DocxCorpus, RobustnessFilesEndInAClearErrorOrAReading) {
    const auto files = docx_files("robustness");
    if (files.empty()) {
        GTEST_SKIP() << "corpus not available below " << PARALOOM_SHARED_DIR;
    }
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        // Stands outside the try block, so an exception here fails the test instead of passing as
        // a clear error.
        has_tracked_changes(file);  // never throws
        try {
            expect_invariants(extract(file));
        } catch (const std::runtime_error& e) {
            // A message of ten bytes or fewer is taken as too short to explain the failure.
            EXPECT_GT(std::string(e.what()).size(), 10u);
            std::cout << "  " << file.filename().string() << ": " << e.what() << "\n";
        }
    }
}

}  // namespace
}  // namespace lumenta::extract
