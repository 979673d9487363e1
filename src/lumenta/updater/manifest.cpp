#include "lumenta/updater/detail.h"

#ifndef PARALOOM_VERSION_URL
#error "PARALOOM_VERSION_URL must name the manifest's address"
#endif

namespace lumenta::updater {

const std::string_view VERSION_URL = PARALOOM_VERSION_URL;

Manifest fetch_manifest(std::string_view url, const Connection& connection) {
    std::string body;
    detail::HttpRequest request;
    request.url = std::string(url);
    request.connection = connection;
    request.total_timeout = MANIFEST_TIMEOUT;
    request.on_block = [&body](std::string_view block, std::uint64_t) {
        const std::size_t room = MANIFEST_MAX_BYTES - body.size();
        body.append(block.substr(0, room));
        return block.size() < room;  // stop once the cap is reached: the rest is not read
    };
    const auto outcome = detail::http_get(request);
    if (outcome == detail::HttpOutcome::failed) {
        return Manifest::object();
    }
    // A body cut at the cap is parsed as it is; an object that does not fit fails to parse.
    try {
        Manifest parsed = Manifest::parse(body);
        return parsed.is_object() ? parsed : Manifest::object();
    } catch (const std::exception&) {
        return Manifest::object();
    }
}

std::optional<Manifest> check_for_update(std::string_view installed, std::string_view url,
                                         const Connection& connection) {
    try {
        Manifest manifest = fetch_manifest(url, connection);
        const std::string version = detail::manifest_version(manifest);
        if (version.empty() || !is_newer(version, installed)) {
            return std::nullopt;
        }
        manifest["available"] = true;
        return manifest;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace lumenta::updater
