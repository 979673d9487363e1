#include "lumenta/util/output_paths.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "lumenta/util/file_name.h"

namespace lumenta::util {

namespace fs = std::filesystem;

namespace {

// Owns a POSIX file descriptor; close() reports the result once.
class Descriptor {
  public:
    explicit Descriptor(int fd) noexcept : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const noexcept { return fd_; }
    bool close() noexcept {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

// The 16 bytes of a random version-4 UUID (RFC 4122 variant).
std::array<std::uint8_t, 16> random_uuid_v4() {
    std::random_device device;
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        const std::uint32_t word = device();
        for (std::size_t k = 0; k < 4; ++k) {
            bytes[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
        }
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    return bytes;
}

// ".paraloom-XXXXXXXX.tmp": the first eight lower-case hex digits of a random UUID.
std::string probe_name() {
    static constexpr char HEX[] = "0123456789abcdef";
    const auto uuid = random_uuid_v4();
    std::string name = ".paraloom-";
    for (std::size_t i = 0; i < 4; ++i) {
        name += HEX[uuid[i] >> 4];
        name += HEX[uuid[i] & 0x0F];
    }
    name += ".tmp";
    return name;
}

enum class ProbeResult { NotCreated, Failed, Written };

// Creates the probe exclusively (an existing file of that name is never touched), writes the
// five bytes "probe" as they are and closes it.
ProbeResult write_probe(const fs::path& file) {
    Descriptor out(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.get() < 0) {
        return ProbeResult::NotCreated;
    }
    static constexpr char CONTENT[] = "probe";
    const auto length = static_cast<ssize_t>(sizeof(CONTENT) - 1);
    const bool written = ::write(out.get(), CONTENT, sizeof(CONTENT) - 1) == length;
    // close() reports write-back failures (network shares, quota) that write() may not see.
    const bool closed = out.close();
    return written && closed ? ProbeResult::Written : ProbeResult::Failed;
}

// $HOME when set and not empty, else the password database's entry for this user.
fs::path home_dir() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return fs::path(home);
    }
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr) {
        return fs::path(found->pw_dir);
    }
    return {};
}

fs::path temp_dir() {
    std::error_code ec;
    auto temp = fs::temp_directory_path(ec);
    return ec ? fs::path("/tmp") : temp;
}

bool usable_folder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    return !ec && is_writable(folder);
}

}  // namespace

bool is_writable(const fs::path& folder) {
    try {
        const fs::path probe = folder / probe_name();
        switch (write_probe(probe)) {
            case ProbeResult::NotCreated:
                return false;
            case ProbeResult::Failed: {
                // Our own half-written probe: try not to leave it behind.
                std::error_code ignored;
                fs::remove(probe, ignored);
                return false;
            }
            case ProbeResult::Written:
                break;
        }
        std::error_code ec;
        return fs::remove(probe, ec) && !ec;
    } catch (...) {
        return false;
    }
}

fs::path fallback_dir() {
    try {
        const fs::path home = home_dir();
        if (!home.empty()) {
            const std::array<fs::path, 3> candidates = {
                home / "Documents" / "ParaLoom",
                home / "Dokumente" / "ParaLoom",
                home / "ParaLoom",
            };
            for (const auto& candidate : candidates) {
                if (usable_folder(candidate)) {
                    return candidate;
                }
            }
        }
    } catch (...) {
        // Out of memory while building paths: the temporary folder is the last resort anyway.
    }
    return temp_dir();
}

std::pair<fs::path, bool> resolve_output_dir(const fs::path& wanted) {
    try {
        if (usable_folder(wanted)) {
            return {wanted, false};
        }
    } catch (...) {
        // Any failure with the wanted folder means: use the fallback.
    }
    return {fallback_dir(), true};
}

fs::path unique_path(const fs::path& folder, std::string_view base, std::string_view ext) {
    for (unsigned long n = 1;; ++n) {
        const fs::path candidate = folder / numbered_file_name(base, n, ext);
        std::error_code ec;
        // symlink_status: a dangling link still occupies the name.
        const auto status = fs::symlink_status(candidate, ec);
        if (!fs::exists(status)) {
            return candidate;
        }
    }
}

}  // namespace lumenta::util
