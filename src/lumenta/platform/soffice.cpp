#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "lumenta/platform/office.h"
#include "lumenta/platform/process.h"
#include "lumenta/platform/temp_dir.h"

namespace lumenta::platform::detail {

namespace {

constexpr std::size_t SOFFICE_OUTPUT_CAP = 64 * 1024;

// "docx", "pdf", "odt": nothing that LibreOffice could read as a filter string.
bool plain_extension(std::string_view ext) {
    if (ext.empty() || ext.size() > 10) {
        return false;
    }
    for (const char c : ext) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    return true;
}

// file:// URL of an absolute path, every byte outside the unreserved set percent-encoded.
std::string file_url(const std::filesystem::path& absolute) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const unsigned char c : absolute.string()) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '~' ||
                           c == '/';
        if (plain) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += HEX[c >> 4];
            url += HEX[c & 0xF];
        }
    }
    return url;
}

// The environment additions that keep LibreOffice inside `folder`: even "--version" writes
// into the home folder (~/.cache/dconf, ~/.config), and a conversion into the temporary
// folder; all of that goes below `folder` instead, and goes with it.
std::vector<std::pair<std::string, std::string>> private_environment(
    const std::filesystem::path& folder) {
    std::vector<std::pair<std::string, std::string>> env = {
        {"HOME", folder.string()},
        {"XDG_CACHE_HOME", (folder / "cache").string()},
        {"XDG_CONFIG_HOME", (folder / "config").string()},
        {"XDG_DATA_HOME", (folder / "data").string()},
        {"TMPDIR", (folder / "tmp").string()},
    };
    std::error_code ec;
    std::filesystem::create_directory(folder / "tmp", ec);
    if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
        env.emplace_back("XDG_RUNTIME_DIR", folder.string());
    }
    return env;
}

bool probe(const std::filesystem::path& candidate, std::chrono::milliseconds limit) {
    const TempDir home = TempDir::create("lumenta_probe_");
    RunOptions options;
    options.timeout = limit;
    options.kill_grace = std::chrono::milliseconds(500);
    options.output_cap = 4096;
    options.env = private_environment(home.path());
    const RunResult r = run_process({candidate.string(), "--version"}, options);
    return r.started && !r.timed_out;
}

bool non_empty_file(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec) && std::filesystem::file_size(p, ec) > 0 && !ec;
}

}  // namespace

std::optional<std::filesystem::path> find_soffice(const OfficeSearch& search) {
    try {
        for (const char* name : {"soffice", "libreoffice"}) {
            if (auto found = find_executable(name, search.search_path)) {
                if (probe(*found, search.probe_timeout)) {
                    return found;
                }
            }
        }
        for (const auto& candidate : search.install_candidates) {
            if (find_executable(candidate.string(), "") && probe(candidate, search.probe_timeout)) {
                return candidate;
            }
        }
    } catch (...) {
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> convert_via_soffice(const std::filesystem::path& input,
                                                         std::string_view target_ext,
                                                         const std::filesystem::path& out_dir,
                                                         std::chrono::milliseconds timeout,
                                                         const OfficeSearch& search) {
    try {
        if (!plain_extension(target_ext)) {
            return std::nullopt;
        }
        const auto soffice = find_soffice(search);
        if (!soffice) {
            return std::nullopt;
        }
        const auto source = std::filesystem::absolute(input);
        const auto target_dir = std::filesystem::absolute(out_dir);
        std::filesystem::path output = target_dir / source.stem();
        output += ".";
        output += std::string(target_ext);
        std::error_code ec;
        if (std::filesystem::equivalent(output, source, ec)) {
            return std::nullopt;  // LibreOffice would overwrite its own input
        }
        std::filesystem::remove(output, ec);

        // Two LibreOffice runs that share a user profile interfere with each other, and the
        // second one fails without saying so: every run gets its own.
        const TempDir profile = TempDir::create("lumenta_profile_");
        RunOptions options;
        options.timeout = timeout;
        options.output_cap = SOFFICE_OUTPUT_CAP;
        options.env = private_environment(profile.path());
        const RunResult r = run_process(
            {soffice->string(), "-env:UserInstallation=" + file_url(profile.path() / "user"),
             "--headless", "--convert-to", std::string(target_ext), "--outdir", target_dir.string(),
             source.string()},
            options);
        // LibreOffice also exits with status 0 when it could not load or save the document,
        // so only a non-empty output file counts.
        if (r.ok() && non_empty_file(output)) {
            return output;
        }
        std::filesystem::remove(output, ec);
    } catch (...) {
    }
    return std::nullopt;
}

}  // namespace lumenta::platform::detail
