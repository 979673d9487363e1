/*
 * Packs the regular files below a folder, together with entries handed over in memory, into one
 * ZIP archive. Everything is collected in a single list, sorted, and passed to write_zip, so all
 * contents are held in memory at once.
 */
#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "lumenta/package/package_error.h"
#include "lumenta/package/zip_writer.h"

namespace lumenta::package {

namespace {

std::string read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened has the fail bit set but not the end-of-file bit, which tells
    // it apart from an empty file.
    if (!in && !in.eof()) {
        throw PackageError("Die Datei \"" + file.string() + "\" kann nicht gelesen werden.");
    }
    return data;
}

std::string utf8_name(const std::filesystem::path& relative) {
    const std::u8string u8 = relative.generic_u8string();
    return std::string(u8.begin(), u8.end());
}

}  // namespace

std::filesystem::path zip_folder(const std::filesystem::path& folder,
                                 const std::filesystem::path& path, util::IfTaken if_taken,
                                 std::optional<std::chrono::system_clock::time_point> mtime,
                                 std::vector<ZipEntry> in_memory) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(folder, ec);
    for (; !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // symlink_status does not follow links, so symbolic links are left out, as are entries for
        // the directories themselves.
        if (it->symlink_status().type() == std::filesystem::file_type::regular) {
            files.push_back(it->path().lexically_relative(folder));
        }
    }
    if (ec) {
        throw PackageError("Der Ordner \"" + folder.string() + "\" kann nicht gelesen werden (" +
                           ec.message() + ").");
    }
    std::vector<ZipEntry> entries = std::move(in_memory);
    for (auto& entry : entries) {
        entry.mtime = mtime;
    }
    entries.reserve(entries.size() + files.size());
    for (const auto& relative : files) {
        std::string name = utf8_name(relative);
        // In-memory entries are already in the list, so they win over a file of the same name,
        // which is then not even read. The comparison is exact, including case.
        if (std::none_of(entries.begin(), entries.end(),
                         [&name](const ZipEntry& e) { return e.name == name; })) {
            entries.push_back({std::move(name), read_file(folder / relative), mtime});
        }
    }
    // The content types part goes first and the rest follows in byte order, so the result does not
    // depend on the order in which the file system lists the folder.
    std::sort(entries.begin(), entries.end(), [](const ZipEntry& a, const ZipEntry& b) {
        const bool a_first = a.name == "[Content_Types].xml";
        const bool b_first = b.name == "[Content_Types].xml";
        if (a_first != b_first) {
            return a_first;
        }
        return a.name < b.name;
    });
    return write_zip(path, entries, if_taken);
}

}  // namespace lumenta::package
