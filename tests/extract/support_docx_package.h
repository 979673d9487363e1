#pragma once

// Small DOCX packages built in tests from WordprocessingML snippets.

#include <filesystem>
#include <string>
#include <string_view>

namespace lumenta::docx_testing {

inline constexpr std::string_view W_NS_DECL =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";

// A fresh folder below the system's temporary folder, removed with everything in it when
// the object goes.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

// Styles part with "Normal" (default paragraph style, font Calibri, no size) and
// "Heading 1", based on Normal, size 32.
std::string default_styles_xml();

// Writes a DOCX at `path` whose body holds `body_xml` (w: prefix declared), with the given
// styles part (none when empty). Returns `path`.
std::filesystem::path write_docx(const std::filesystem::path& path, std::string_view body_xml,
                                 std::string_view styles_xml = default_styles_xml());

// Writes a DOCX whose main part is `document_xml` exactly as given.
std::filesystem::path write_docx_raw(const std::filesystem::path& path,
                                     std::string_view document_xml,
                                     std::string_view styles_xml = default_styles_xml());

}  // namespace lumenta::docx_testing
