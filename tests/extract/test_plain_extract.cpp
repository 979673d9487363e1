/*
 * Tests how a path is routed to a reader: the extension is taken from the file name in lower case,
 * looked up among the supported ones, and either refused with a message or passed on. No test
 * creates a file, since the refusals depend on the name and the last test wants a missing file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "lumenta/extract/extract.h"

namespace lumenta::extract {
namespace {

namespace fs = std::filesystem;

TEST(FileExtension, LastDotOfTheFileNameLowerCased) {
    // A leading dot does not start an extension, so ".docx" has none, while a trailing dot counts
    // as the extension ".". Dots in folder names are ignored.
    const struct {
        const char* path;
        const char* extension;
    } cases[] = {
        {"Vertrag.DOCX", ".docx"},
        {"a/b.c/Vertrag.final.Rtf", ".rtf"},
        {"README", ""},
        {".docx", ""},
        {"ordner.txt/README", ""},
        {"Vertrag.", "."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(file_extension(c.path), c.extension) << c.path;
    }
}

TEST(Extract, UnsupportedExtensionsNameTheExtension) {
    const struct {
        const char* path;
        const char* extension;
    } cases[] = {{"notizen.md", ".md"}, {"README", ""}, {"Bild.JPEG", ".jpeg"}};
    for (const auto& c : cases) {
        try {
            extract(c.path);
            // Records the failure without leaving the test, so the remaining paths are still
            // tried.
            ADD_FAILURE() << "no error for " << c.path;
        } catch (const ExtractError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Nicht unterstuetztes Dateiformat: ") +
                                                 c.extension +
                                                 ". Unterstuetzt werden DOCX, DOC, RTF, TXT "
                                                 "und PDF.");
        }
    }
}

TEST(Extract, SupportedExtensions) {
    for (const char* ext : {".docx", ".doc", ".rtf", ".txt", ".pdf"}) {
        EXPECT_NE(std::find(SUPPORTED_EXTENSIONS.begin(), SUPPORTED_EXTENSIONS.end(), ext),
                  SUPPORTED_EXTENSIONS.end())
            << ext;
    }
    // Together with the five hits above, this size rules out further entries and duplicates.
    EXPECT_EQ(SUPPORTED_EXTENSIONS.size(), 5u);
}

TEST(Extract, UpperCaseExtensionGoesToItsReader) {
    // A missing Vertrag.TXT is reported by the TXT reader, not refused as a format.
    const fs::path path = fs::temp_directory_path() / "paraloom_fehlt_123456" / "Vertrag.TXT";
    try {
        extract(path);
        FAIL() << "no error";
    } catch (const ExtractError& e) {
        // Searching backwards from position 0 can match at index 0 alone, which makes this a
        // starts-with test.
        EXPECT_EQ(std::string(e.what()).rfind("Datei kann nicht gelesen werden: ", 0), 0u)
            << e.what();
    }
}

}  // namespace
}  // namespace lumenta::extract
