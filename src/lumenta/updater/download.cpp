/*
 * Fetches an installer into a fresh temporary folder and gives out its path only after the digest
 * check. Blocks go from the HTTP callback straight to disk, and the finished file is read back for
 * hashing. Until the folder is released at the very end, each early return or exception leaves it
 * to be removed.
 */
#include <fstream>

#include "lumenta/platform/temp_dir.h"
#include "lumenta/updater/detail.h"

namespace lumenta::updater {

namespace {

// A missing member and one of another type both give empty text, so a numeric "url" ends the
// download before it starts.
std::string text_member(const Manifest& manifest, const char* name) {
    if (!manifest.is_object()) {
        return {};
    }
    const auto it = manifest.find(name);
    return it != manifest.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

namespace detail {

std::string installer_file_name(std::string_view url) {
    // The query goes first because it may hold slashes itself: "a/Setup.exe?from=b/c" gives
    // "Setup.exe", not "c".
    url = url.substr(0, url.find('?'));
    const auto slash = url.rfind('/');
    std::string name(slash == std::string_view::npos ? url : url.substr(slash + 1));
    if (name.empty() || name == "." || name == "..") {
        return std::string(DEFAULT_INSTALLER_NAME);
    }
    return name;
}

}  // namespace detail

std::optional<std::filesystem::path> download_installer(const Manifest& manifest,
                                                        const DownloadProgress& progress,
                                                        const Connection& connection) {
    try {
        const std::string url = text_member(manifest, "url");
        if (url.empty()) {
            return std::nullopt;
        }
        // Removed with everything in it unless the verified file is handed to the caller.
        platform::TempDir folder = platform::TempDir::create("paraloom_update_");
        const auto path = folder.path() / detail::installer_file_name(url);
        // Declared after the folder, so on an early return the file is closed before the folder is
        // removed.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (!out) {
            return std::nullopt;
        }
        std::uint64_t done = 0;
        detail::HttpRequest request;
        request.url = url;
        request.connection = connection;
        request.total_timeout = DOWNLOAD_TIMEOUT;
        request.on_block = [&](std::string_view block, std::uint64_t expected) {
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
            if (!out) {
                return false;
            }
            done += block.size();
            if (progress) {
                // Caught here because an exception reaching http_get's body callback would end the
                // transfer as stopped.
                try {
                    progress(done, expected);
                } catch (...) {
                }
            }
            return true;
        };
        if (detail::http_get(request) != detail::HttpOutcome::complete) {
            return std::nullopt;
        }
        // Closing flushes the buffered bytes, so it must precede the hash, which reads the file
        // through a separate stream. A failed flush shows in the stream state tested next.
        out.close();
        if (!out || !detail::verify_sha256(path, text_member(manifest, "sha256"))) {
            return std::nullopt;
        }
        folder.release();
        return path;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace lumenta::updater
