// Adding the logo to an unpacked package that another writer is building.

#include <fstream>
#include <iterator>
#include <system_error>

#include "lumenta/branding/branding.h"
#include "lumenta/output_docx/appendix.h"
#include "lumenta/output_docx/detail.h"
#include "lumenta/package/package_error.h"

namespace lumenta::output_docx {

namespace {

// Used both as the relationship id and as the marker that shows the entry is already there. It
// differs from the id in the standard package, so a picture added to an unpacked package must
// refer to the id that ensure_logo_in_package returns.
constexpr std::string_view LOGO_PACKAGE_RID = "rIdOrvelLogo";

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path) {
    throw package::PackageError(what + ": " + path.string());
}

std::string read_text(const std::filesystem::path& path) {
    // Binary mode keeps line endings as they are, which the byte-for-byte promise of insert_once
    // relies on.
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        fail("Datei kann nicht gelesen werden", path);
    }
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        fail("Datei kann nicht gelesen werden", path);
    }
    return text;
}

void write_text(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing before the check flushes the buffer, so a write error that shows up only then is
    // still reported. A failed open also leaves the stream in a failed state and ends in the same
    // exception.
    out.close();
    if (!out) {
        fail("Datei kann nicht geschrieben werden", path);
    }
}

// Inserts `entry` directly before the last `closing_tag` of the file, unless `marker` already
// occurs in it. Everything else in the file stays byte for byte.
void insert_once(const std::filesystem::path& path, std::string_view marker,
                 std::string_view closing_tag, std::string_view entry) {
    std::string text = read_text(path);
    // The marker is sought as plain text anywhere in the file. Once an entry containing it has
    // been inserted, a further call returns here and leaves the file unwritten.
    if (text.find(marker) != std::string::npos) {
        return;
    }
    // The last occurrence is the end tag of the root element, so the entry becomes the root's last
    // child. A part without that tag, such as one with a self-closing root, is rejected before
    // anything is written.
    const auto at = text.rfind(closing_tag);
    if (at == std::string::npos) {
        fail("Ungültiger Paketteil", path);
    }
    text.insert(at, entry);
    write_text(path, text);
}

void copy_logo(const std::filesystem::path& package_dir) {
    const auto source = branding::asset_path(branding::LOGO_FULL);
    // A missing logo is an error here, whereas read_logo reports it as no value and lets the
    // document be built without a picture.
    if (!std::filesystem::is_regular_file(source)) {
        fail("Logo nicht gefunden", source);
    }
    const auto media = package_dir / "word" / "media";
    std::error_code ec;
    // Directories that already exist are not an error, so this also works on a package that has a
    // media folder.
    std::filesystem::create_directories(media, ec);
    if (ec) {
        fail("Ordner kann nicht angelegt werden", media);
    }
    const auto target = media / std::string(detail::LOGO_MEDIA_NAME);
    std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing,
                               ec);
    if (ec) {
        fail("Datei kann nicht geschrieben werden", target);
    }
}

}  // namespace

std::string ensure_logo_in_package(const std::filesystem::path& package_dir) {
    // The image is copied first: if that fails, the exception leaves both XML parts untouched, and
    // no relationship points to an absent picture. Repeating the whole call is harmless, since the
    // copy overwrites its target and each entry is inserted only once.
    copy_logo(package_dir);
    // An existing jpg default satisfies the marker, which matters because a content-types part may
    // hold only one default for each extension.
    insert_once(package_dir / "[Content_Types].xml", "Extension=\"jpg\"", "</Types>",
                "<Default Extension=\"jpg\" ContentType=\"image/jpeg\"/>");
    insert_once(package_dir / "word" / "_rels" / "document.xml.rels", LOGO_PACKAGE_RID,
                "</Relationships>",
                "<Relationship Id=\"" + std::string(LOGO_PACKAGE_RID) + "\" Type=\"" +
                    std::string(detail::REL_IMAGE) + "\" Target=\"media/" +
                    std::string(detail::LOGO_MEDIA_NAME) + "\"/>");
    return std::string(LOGO_PACKAGE_RID);
}

}  // namespace lumenta::output_docx
