#pragma once

// Office converters: LibreOffice in headless mode, and Word automation where it exists.
// They never throw: every problem (converter missing, failing, too slow, no output) gives
// an absent result.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumenta::platform {

// Where LibreOffice is looked for. Tests build their own to control what is found.
struct OfficeSearch {
    // ':'-separated executable search path in which "soffice" and "libreoffice" are looked up.
    std::string search_path;
    // Fixed install locations, tried in order after the search path.
    std::vector<std::filesystem::path> install_candidates;
    // Limit for the "--version" probe of each candidate.
    std::chrono::milliseconds probe_timeout{std::chrono::seconds(30)};
};

// The process's PATH and the usual install folders of this system (on Linux
// /usr/lib/libreoffice/program/soffice, /opt/libreoffice*/program/soffice newest first, ...).
OfficeSearch default_office_search();

namespace detail {

// Limit of one LibreOffice conversion to DOCX.
inline constexpr std::chrono::seconds SOFFICE_CONVERT_TIMEOUT{180};

// The first candidate that starts and answers "--version" within the probe limit, whatever
// its exit status; absent when none does. Nothing is cached: every call searches anew.
std::optional<std::filesystem::path> find_soffice(
    const OfficeSearch& search = default_office_search());

// Converts `input` with LibreOffice into `out_dir` (which must exist) as
// <input stem>.<target_ext>, target_ext being a plain extension such as "docx" or "pdf".
// Each call runs with its own fresh LibreOffice user profile, so calls may run at the same
// time; HOME, XDG_CACHE_HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and TMPDIR of LibreOffice point
// into that private folder, so nothing is written into the user's home or left in the
// temporary folder. The result is the output path when the run ended within `timeout` with exit
// status 0 and left a non-empty file; otherwise absent (a file left by a failed run is removed).
std::optional<std::filesystem::path> convert_via_soffice(
    const std::filesystem::path& input, std::string_view target_ext,
    const std::filesystem::path& out_dir,
    std::chrono::milliseconds timeout = SOFFICE_CONVERT_TIMEOUT,
    const OfficeSearch& search = default_office_search());

// Whether Word can be driven through automation here. False on every system this build
// supports (there is no COM layer outside Windows).
bool word_automation_available();

// Converts `input` through Word into `out_dir` as <input stem>.<target_ext> (DOCX format).
// Absent when Word automation is not available or the conversion failed.
std::optional<std::filesystem::path> convert_via_word_com(const std::filesystem::path& input,
                                                          std::string_view target_ext,
                                                          const std::filesystem::path& out_dir);

}  // namespace detail

}  // namespace lumenta::platform
