/*
 * Loads a whole file into memory as raw bytes. The path's type is checked before opening, so a
 * missing file or a folder gets its own cause; fail() joins path and cause into one ExtractError.
 */
#include "lumenta/extract/file_bytes.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

#include "lumenta/extract/extract.h"

namespace lumenta::extract::detail {

namespace {

[[noreturn]] void fail(const std::filesystem::path& path, const std::string& cause) {
    throw ExtractError("Datei kann nicht gelesen werden: " + path_text(path) + " (" + cause + ")");
}

std::string open_failure_cause(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return "Zugriff verweigert";
        case ENOENT:
            return "Datei nicht gefunden";
        case EMFILE:
        case ENFILE:
            return "zu viele offene Dateien";
        default:
            return "Datei kann nicht geoeffnet werden";
    }
}

}  // namespace

std::string path_text(const std::filesystem::path& path) {
    // In C++20 u8string() holds char8_t, which does not convert to std::string, so the units are
    // copied one by one.
    const std::u8string u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
}

std::string read_file_bytes(const std::filesystem::path& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found) {
        fail(path, "Datei nicht gefunden");
    }
    if (status.type() == std::filesystem::file_type::directory) {
        fail(path, "Pfad ist ein Ordner");
    }
    // Devices and pipes could deliver endless data; only plain files are read.
    if (status.type() != std::filesystem::file_type::regular &&
        status.type() != std::filesystem::file_type::unknown) {
        fail(path, "keine normale Datei");
    }
    // Cleared so that a value left by an earlier call is not taken for the cause; if opening sets
    // none, 0 falls to the default text.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fail(path, open_failure_cause(errno));
    }
    // The extra parentheses keep this from being parsed as a function declaration. An empty file
    // gives an empty string, not an error.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        fail(path, "Lesefehler");
    }
    return bytes;
}

}  // namespace lumenta::extract::detail
