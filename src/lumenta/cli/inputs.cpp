/*
 * Examines the paths the user typed and gives each problem a German text. check_input and
 * read_input throw ReadError, one from the file system alone and the other around the extraction.
 * json_target_problem returns its finding instead, which the command line turns into a usage error
 * before the run begins. A check holds only for the moment it is made, so read_input still has to
 * translate failures of a file that passed check_input.
 */
#include "lumenta/cli/inputs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "lumenta/platform/doc_conversion.h"
#include "lumenta/util/output_paths.h"

namespace lumenta::cli {

namespace fs = std::filesystem;

namespace {

std::string message(Role role, const std::string& typed, std::string_view cause) {
    return std::string(role_name(role)) + " \"" + typed +
           "\" kann nicht gelesen werden: " + std::string(cause);
}

// The cause for a file that cannot be opened, or nothing when it can.
std::optional<std::string> open_problem(const fs::path& path) {
    // O_NONBLOCK: a pipe under the name must not hold the check.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return std::nullopt;
    }
    // Saved at once, because building the message below may change errno.
    const int e = errno;
    if (e == EACCES || e == EPERM) {
        return "Keine Leseberechtigung.";
    }
    return "Die Datei kann nicht geoeffnet werden (" + std::string(std::strerror(e)) + ").";
}

// Compares the files behind the paths, not their spelling, so links and relative paths match. A
// target that does not exist yet equals neither document.
bool same_file(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

}  // namespace

std::string_view role_name(Role role) {
    return role == Role::old_document ? "Ursprungsdokument" : "Vergleichsdokument";
}

ReadError::ReadError(Role role, const std::string& typed, std::string_view cause)
    : std::runtime_error(message(role, typed, cause)) {}

void check_input(Role role, const std::string& typed) {
    std::error_code ec;
    // Follows symbolic links, so a link that leads nowhere is reported as a missing file.
    const fs::file_status status = fs::status(typed, ec);
    if (!fs::exists(status)) {
        throw ReadError(role, typed, "Die Datei existiert nicht.");
    }
    // Must come before open_problem: opening a folder read-only succeeds on Linux, so that check
    // would let it pass.
    if (fs::is_directory(status)) {
        throw ReadError(role, typed, "Das ist ein Ordner, keine Datei.");
    }
    if (auto problem = open_problem(typed)) {
        throw ReadError(role, typed, *problem);
    }
}

extract::ExtractedDocument read_input(Role role, const fs::path& working,
                                      const std::string& typed) {
    try {
        return extract::extract(working);
    } catch (const std::exception& e) {
        // The failure is known only by its message, so the extraction has to pass that text on
        // unchanged. With a converter installed the document itself is the cause, and the text is
        // exchanged; without one the original text stands.
        const bool unconverted_doc = extract::file_extension(working) == ".doc" &&
                                     e.what() == platform::DOC_CONVERSION_FAILED;
        if (unconverted_doc && platform::doc_converter_available()) {
            throw ReadError(role, typed, platform::DOC_CONVERSION_REFUSED);
        }
        throw ReadError(role, typed, e.what());
    }
}

std::optional<std::string> json_target_problem(const std::string& json, const std::string& alt,
                                               const std::string& neu) {
    const fs::path target(json);
    fs::path folder = target.parent_path();
    // A bare name such as "out.json" has an empty parent path, which would fail the folder test
    // although the current folder is meant.
    if (folder.empty()) {
        folder = ".";
    }
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        return "Der Ordner fuer --json existiert nicht: " + folder.string();
    }
    if (fs::is_directory(target, ec)) {
        return "--json nennt einen Ordner, keine Datei: " + json;
    }
    if (same_file(target, alt) || same_file(target, neu)) {
        // When both documents are the same file, the old one is named.
        const Role role = same_file(target, alt) ? Role::old_document : Role::new_document;
        return "--json nennt das " + std::string(role_name(role)) + " (" + json +
               "); es wuerde ueberschrieben.";
    }
    if (!util::is_writable(folder)) {
        return "Der Ordner fuer --json ist nicht beschreibbar: " + folder.string();
    }
    return std::nullopt;
}

}  // namespace lumenta::cli
