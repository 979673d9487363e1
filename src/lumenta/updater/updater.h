#pragma once

// The update service: the manifest on the maker's server, the version comparison, the
// verified installer download and the installer start. Usable without a window; every
// operation may run on any thread.
//
// The manifest is a JSON object; the members read are "version" (a text, or a number taken by
// its text form), "url" (the installer's address) and "sha256" (64 hexadecimal digits, either
// case, blanks around them ignored). Other members are ignored.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace lumenta::updater {

// Address of the manifest, fixed when the program is built (CMake cache variable
// PARALOOM_VERSION_URL).
extern const std::string_view VERSION_URL;

// Seconds; bounds the connection and every wait for the next bytes of a transfer.
inline constexpr std::chrono::seconds CONNECT_TIMEOUT{8};
// Seconds; bounds the whole installer download.
inline constexpr std::chrono::seconds DOWNLOAD_TIMEOUT{600};
// Seconds; bounds the whole manifest fetch, so that a server that trickles bytes cannot keep
// a check open for long.
inline constexpr std::chrono::seconds MANIFEST_TIMEOUT{60};
// Bytes of the manifest body read at most; the rest is not read.
inline constexpr std::size_t MANIFEST_MAX_BYTES = 1'000'000;
// The user agent sent with every request; the requests carry nothing else of the program's.
inline constexpr std::string_view USER_AGENT = "ParaLoom-Updater";
// The installer's file name when its address ends without one.
inline constexpr std::string_view DEFAULT_INSTALLER_NAME = "ParaLoom-Setup.exe";

// The manifest: a JSON object, or an empty object when there is none.
using Manifest = nlohmann::json;

// How requests reach the server. Only HTTPS is spoken (also after a redirect); the server's
// certificate chain and its host name are always verified.
struct Connection {
    // PEM file of the certificate authorities to trust instead of the system's store; empty
    // (the program's setting): the system's store. It can only replace the trust anchors,
    // never switch verification off.
    std::filesystem::path ca_file;
    // Seconds for the connection and for each wait for the next bytes.
    std::chrono::seconds read_timeout = CONNECT_TIMEOUT;
    // When given, a transfer ends as failed soon (within about a second) after it turns true;
    // the owner of a background check sets it to stop the check early.
    const std::atomic<bool>* stop = nullptr;
};

// True when `candidate` is a higher version than `installed`: both are read as dotted numbers
// (see detail::parse_version), the shorter padded with zeros.
bool is_newer(std::string_view candidate, std::string_view installed);

// The manifest at `url` as a JSON object; an empty object on any failure (no network, TLS,
// HTTP error status, time-out, a body that is not UTF-8 JSON or whose top level is not an
// object, a body cut at MANIFEST_MAX_BYTES). Never throws.
Manifest fetch_manifest(std::string_view url = VERSION_URL, const Connection& connection = {});

// The manifest with "available" set to true when it names a version newer than `installed`;
// nothing otherwise (also when "version" is missing or empty). Never throws.
std::optional<Manifest> check_for_update(std::string_view installed,
                                         std::string_view url = VERSION_URL,
                                         const Connection& connection = {});

// True when the two texts are equal, in time that does not depend on how many leading
// characters agree. Texts holding a byte outside ASCII count as unequal.
bool hmac_compare(std::string_view a, std::string_view b);

// Called after each block of the download with the bytes read so far and the expected size
// (the Content-Length, 0 when unknown). An exception thrown by it is ignored.
using DownloadProgress = std::function<void(std::uint64_t done, std::uint64_t expected)>;

// Downloads the manifest's "url" into a new temporary folder named "paraloom_update_..." and
// returns the file's path once its SHA-256 digest matched the manifest's "sha256". Nothing
// when "url" is missing, the download fails or the digest is missing or wrong; the file and
// its folder are then removed. The caller owns the returned file and its folder.
std::optional<std::filesystem::path> download_installer(const Manifest& manifest,
                                                        const DownloadProgress& progress = {},
                                                        const Connection& connection = {});

// Starts the downloaded installer as a detached process (on Windows with "/VERYSILENT" and
// "/NORESTART" when `silent`) and returns true once it was started; it does not end the
// program, its caller closes the window. False when the path names no existing file. The
// installer is a Windows installer: on other systems nothing is started and the answer is
// false (installation is not available there; the package manager updates the program).
bool launch_installer_and_exit(const std::filesystem::path& installer, bool silent = true);

}  // namespace lumenta::updater
