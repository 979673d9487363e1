/*
 * Creates uniquely named private folders and deletes them along with their owner. The path and the
 * clean-up ticket travel together: create() fills both, a move hands both on, and release() and
 * remove() give both up. An empty path means nothing is owned, so the destructor's remove() does
 * nothing after a move or release.
 */
#include "lumenta/platform/temp_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

#include "lumenta/platform/platform_error.h"

namespace lumenta::platform {

TempDir TempDir::create(std::string_view prefix, const std::filesystem::path& parent) {
    if (prefix.find('/') != std::string_view::npos) {
        throw PlatformError("Ungueltiger Name fuer einen temporaeren Ordner: " +
                            std::string(prefix));
    }
    std::filesystem::path base = parent;
    if (base.empty()) {
        std::error_code ec;
        base = std::filesystem::temp_directory_path(ec);
        if (ec) {
            base = "/tmp";
        }
    }
    std::string templ = (base / (std::string(prefix) + "XXXXXX")).string();
    // Keeps mkdtemp's errno, which later calls may overwrite before the message is built.
    int error = 0;
    util::LeftoverTicket ticket = util::record_leftover([&]() -> std::optional<util::Leftover> {
        // mkdtemp replaces the six X characters inside templ, so templ holds the folder's real
        // name from here on.
        if (::mkdtemp(templ.data()) == nullptr) {
            error = errno;
            return std::nullopt;
        }
        return util::Leftover{util::Leftover::Kind::folder, templ, 0};
    });
    if (ticket.empty()) {
        throw PlatformError("Temporaerer Ordner konnte nicht angelegt werden in " + base.string() +
                            ": " + std::strerror(error));
    }
    // mkdtemp already uses 0700; make it explicit regardless of the platform's defaults.
    ::chmod(templ.c_str(), S_IRWXU);
    return TempDir(std::filesystem::path(templ), std::move(ticket));
}

TempDir::TempDir(TempDir&& other) noexcept
    : path_(std::exchange(other.path_, {})), ticket_(std::move(other.ticket_)) {}

TempDir& TempDir::operator=(TempDir&& other) noexcept {
    if (this != &other) {
        // The folder owned so far goes first, because its path is lost once path_ is overwritten.
        remove();
        path_ = std::exchange(other.path_, {});
        ticket_ = std::move(other.ticket_);
    }
    return *this;
}

TempDir::~TempDir() {
    remove();
}

std::filesystem::path TempDir::release() {
    ticket_.forget();
    return std::exchange(path_, {});
}

void TempDir::remove() noexcept {
    if (path_.empty()) {
        return;
    }
    std::error_code ec;
    // Deletion comes before forget(), so the folder stays recorded while it is being removed.
    std::filesystem::remove_all(path_, ec);
    path_.clear();
    ticket_.forget();
}

}  // namespace lumenta::platform
