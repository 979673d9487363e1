/*
 * Opens a ZIP archive read-only, lists its entries and inflates them under size limits, turning
 * libzip's error codes into German PackageError messages. The constructor reads all metadata into
 * entries_, whose positions are the libzip indices; find maps a name to such a position and
 * read_index does the inflating for single reads and for unpack_to alike. Sizes are checked twice:
 * as declared when the archive is opened and before an entry is read, then against the bytes that
 * really come out.
 */
#include "lumenta/package/zip_reader.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <fstream>
#include <system_error>

#include "lumenta/package/entry_names.h"
#include "lumenta/package/package_error.h"

namespace lumenta::package {

namespace {

constexpr std::size_t CHUNK = 64 * 1024;

std::string quoted(const std::filesystem::path& path) {
    return "\"" + path.string() + "\"";
}

// Rounds down to whole units of 1,048,576 bytes: 1,572,864 bytes are shown as "1 MB".
std::string megabytes(std::uint64_t bytes) {
    return std::to_string(bytes >> 20) + " MB";
}

// Changes only A to Z, whatever the locale, so the bytes of multi-byte UTF-8 characters stay
// intact.
std::string ascii_lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return out;
}

// Password-protected Office documents and legacy DOC files are OLE compound files.
bool is_compound_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    char magic[8] = {};
    in.read(magic, sizeof magic);
    // A file shorter than eight bytes makes the read fail, so `in` is false and the answer is no.
    return in && std::string_view(magic, 8) == "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
}

// Picks the message by libzip error code; every branch throws. The constructor also passes codes
// of its own choosing, ZIP_ER_NOZIP for a directory and ZIP_ER_INCONS for unreadable metadata.
[[noreturn]] void throw_open_error(const std::filesystem::path& path, int code) {
    switch (code) {
        case ZIP_ER_NOENT:
            // libzip gives this code for some damaged archives too: only a missing file is
            // reported as not found.
            if (std::error_code ec; !std::filesystem::exists(path, ec) && !ec) {
                throw PackageError("Die Datei " + quoted(path) + " wurde nicht gefunden.");
            }
            throw PackageError("Die Datei " + quoted(path) +
                               " ist keine gültige DOCX-Datei (ZIP-Archiv beschädigt).");
        case ZIP_ER_OPEN:
        case ZIP_ER_READ:
        case ZIP_ER_SEEK: {
            zip_error_t error;
            zip_error_init_with_code(&error, code);
            // Copied into a string because the text may belong to `error`, which zip_error_fini
            // releases.
            const std::string detail = zip_error_strerror(&error);
            zip_error_fini(&error);
            throw PackageError("Die Datei " + quoted(path) + " kann nicht gelesen werden (" +
                               detail + ").");
        }
        case ZIP_ER_NOZIP:
            if (is_compound_file(path)) {
                throw PackageError("Die Datei " + quoted(path) +
                                   " ist keine gültige DOCX-Datei (sie ist verschlüsselt oder im "
                                   "älteren Word-Format gespeichert).");
            }
            throw PackageError("Die Datei " + quoted(path) +
                               " ist keine gültige DOCX-Datei (kein vollständiges ZIP-Archiv).");
        default:
            throw PackageError("Die Datei " + quoted(path) +
                               " ist keine gültige DOCX-Datei (ZIP-Archiv beschädigt).");
    }
}

// Going through u8string tells the path that the bytes are UTF-8 instead of leaving them to the
// platform's narrow encoding.
std::filesystem::path path_from_utf8(std::string_view name) {
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

// Works on the path text alone and does not look at the disk. For folder /out, the target
// /out/a/../../x normalises to /x, which is ../x relative to the folder and so outside. The folder
// itself gives "." and counts as inside; an empty result means no relative path exists.
bool is_inside(const std::filesystem::path& folder, const std::filesystem::path& target) {
    const auto rel = target.lexically_normal().lexically_relative(folder.lexically_normal());
    return !rel.empty() && *rel.begin() != "..";
}

}  // namespace

void ZipReader::ZipClose::operator()(zip* z) const {
    // zip_discard closes the archive without writing anything back.
    zip_discard(z);
}

ZipReader::ZipReader(const std::filesystem::path& path, PackageLimits limits)
    : path_(path), limits_(limits) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        throw_open_error(path, ZIP_ER_NOZIP);
    }
    int code = 0;
    archive_.reset(zip_open(path.c_str(), ZIP_RDONLY, &code));
    if (!archive_) {
        throw_open_error(path, code);
    }
    const zip_int64_t count = zip_get_num_entries(archive_.get(), 0);
    if (count < 0) {
        throw_open_error(path, ZIP_ER_INCONS);
    }
    // Checked before the reserve and the loop, so a huge entry count costs neither memory nor
    // time.
    if (static_cast<std::uint64_t>(count) > limits_.max_entries) {
        throw PackageError("Die Datei " + quoted(path) + " enthält zu viele Einträge (" +
                           std::to_string(count) + ", höchstens " +
                           std::to_string(limits_.max_entries) + " erlaubt).");
    }
    entries_.reserve(static_cast<std::size_t>(count));
    std::uint64_t declared_total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive_.get(), static_cast<zip_uint64_t>(i), 0, &st) < 0 ||
            (st.valid & ZIP_STAT_NAME) == 0) {
            throw_open_error(path, ZIP_ER_INCONS);
        }
        ZipEntryInfo info;
        info.name = st.name;
        // A missing size is recorded as 0, and read_index then rejects the entry as soon as it
        // yields any data.
        info.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        info.compressed_size = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
        info.is_directory = !info.name.empty() && info.name.back() == '/';
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(archive_.get(), static_cast<zip_uint64_t>(i), 0,
                                             &opsys, &attributes) == 0 &&
            opsys == ZIP_OPSYS_UNIX) {
            // For entries made on Unix the upper 16 bits hold the file mode: 0xA1FF0000 gives
            // 0xA1FF, whose type bits 0xA000 mark a symbolic link.
            info.is_symlink = ((attributes >> 16) & S_IFMT) == S_IFLNK;
        }
        // Each size is capped at one byte over the limit, so an enormous declared value cannot
        // wrap the sum round to a small one. With a limit of 100, an entry claiming 2^64-1 bytes
        // adds 101, which is already enough to fail.
        declared_total += std::min<std::uint64_t>(info.size, limits_.max_total_bytes + 1);
        entries_.push_back(std::move(info));
    }
    if (declared_total > limits_.max_total_bytes) {
        throw PackageError("Die Datei " + quoted(path) + " ist entpackt zu groß (mehr als " +
                           megabytes(limits_.max_total_bytes) + " erlaubt).");
    }
}

ZipReader::~ZipReader() = default;
ZipReader::ZipReader(ZipReader&&) noexcept = default;
ZipReader& ZipReader::operator=(ZipReader&&) noexcept = default;

// An exact match wins over one that differs in case, even if it comes later: with "Word/a.xml"
// before "word/a.xml", asking for "word/a.xml" gives index 1. Among equal matches the first entry
// is taken.
std::optional<std::size_t> ZipReader::find(std::string_view name) const {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].name == name) {
            return i;
        }
    }
    // Part names of a package are case-insensitive.
    const std::string wanted = ascii_lower(name);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (ascii_lower(entries_[i].name) == wanted) {
            return i;
        }
    }
    return std::nullopt;
}

bool ZipReader::contains(std::string_view name) const {
    return find(name).has_value();
}

std::string ZipReader::read(std::string_view name) const {
    auto found = read_if_present(name);
    if (!found) {
        throw PackageError("Die Datei " + quoted(path_) +
                           " ist keine gültige DOCX-Datei (der Teil \"" + std::string(name) +
                           "\" fehlt).");
    }
    return std::move(*found);
}

// Only an absent entry gives nothing; one that is damaged, encrypted or too large still throws.
// The budget starts afresh on every call, so separate reads do not add up towards max_total_bytes.
std::optional<std::string> ZipReader::read_if_present(std::string_view name) const {
    const auto index = find(name);
    if (!index) {
        return std::nullopt;
    }
    std::uint64_t budget = limits_.max_total_bytes;
    return read_index(*index, budget);
}

// `total_budget` is what the caller may still inflate, and it shrinks only after a complete read.
// With 100 left, an entry of 60 leaves 40, and a following one that declares 50 is refused before
// it is opened.
std::string ZipReader::read_index(std::size_t index, std::uint64_t& total_budget) const {
    const ZipEntryInfo& info = entries_[index];
    const std::string where = "Der Eintrag \"" + info.name + "\" in " + quoted(path_);
    const auto too_large = [&] {
        return PackageError(where + " ist entpackt zu groß (höchstens " +
                            megabytes(limits_.max_entry_bytes) + " je Eintrag und " +
                            megabytes(limits_.max_total_bytes) + " insgesamt erlaubt).");
    };
    if (info.size > limits_.max_entry_bytes || info.size > total_budget) {
        throw too_large();
    }
    // Closes the entry on every way out, including the throws inside the read loop.
    struct FileClose {
        void operator()(zip_file_t* f) const { zip_fclose(f); }
    };
    std::unique_ptr<zip_file_t, FileClose> file(
        zip_fopen_index(archive_.get(), static_cast<zip_uint64_t>(index), 0));
    if (!file) {
        const int code = zip_error_code_zip(zip_get_error(archive_.get()));
        if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_ENCRNOTSUPP) {
            throw PackageError(where + " ist verschlüsselt und kann nicht gelesen werden.");
        }
        if (code == ZIP_ER_COMPNOTSUPP) {
            throw PackageError(where + " ist mit einem nicht unterstützten Verfahren gepackt.");
        }
        throw PackageError(where + " ist beschädigt.");
    }
    std::string data;
    // The declared size has passed both limits by now, so this allocation is bounded.
    data.reserve(static_cast<std::size_t>(info.size));
    char buffer[CHUNK];
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
        if (n < 0) {
            throw PackageError(where + " ist beschädigt.");
        }
        if (n == 0) {
            break;
        }
        // Declared sizes can lie: the limits hold for the bytes actually inflated.
        const auto got = static_cast<std::uint64_t>(data.size()) + static_cast<std::uint64_t>(n);
        // info.size is within both limits, so data that breaks a limit must also exceed info.size.
        // The inner test therefore only chooses the message: with 10 declared and a limit of 50,
        // inflating 30 bytes reports damage, 60 reports too large.
        if (got > info.size) {
            if (got > limits_.max_entry_bytes || got > total_budget) {
                throw too_large();
            }
            throw PackageError(where + " ist beschädigt (mehr Daten als angegeben).");
        }
        data.append(buffer, static_cast<std::size_t>(n));
    }
    total_budget -= data.size();
    return data;
}

void ZipReader::unpack_to(const std::filesystem::path& folder) const {
    // All entries are checked before the folder is created, so an archive with one forbidden name
    // or symbolic link leaves nothing on disk.
    for (const auto& entry : entries_) {
        if (!is_safe_entry_name(entry.name) || entry.is_symlink) {
            throw PackageError("Die Datei " + quoted(path_) +
                               " enthält den unzulässigen Eintrag \"" + entry.name +
                               "\"; sie wird nicht entpackt.");
        }
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        throw PackageError("Der Ordner " + quoted(folder) + " kann nicht angelegt werden (" +
                           ec.message() + ").");
    }
    // One budget for the whole run: the entries together may not inflate to more than
    // max_total_bytes.
    std::uint64_t budget = limits_.max_total_bytes;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const ZipEntryInfo& entry = entries_[i];
        const std::filesystem::path target = folder / path_from_utf8(entry.name);
        // Tests the joined path as well as the name, since joining an absolute path would replace
        // `folder` altogether.
        if (!is_inside(folder, target)) {
            throw PackageError("Die Datei " + quoted(path_) +
                               " enthält den unzulässigen Eintrag \"" + entry.name +
                               "\"; sie wird nicht entpackt.");
        }
        const auto cannot_write = [&](const std::string& why) {
            return PackageError("Die Datei " + quoted(target) + " kann nicht geschrieben werden (" +
                                why + ").");
        };
        if (entry.is_directory) {
            std::filesystem::create_directories(target, ec);
            if (ec) {
                throw cannot_write(ec.message());
            }
            continue;
        }
        // Inflated completely before the target is opened, so a damaged entry neither creates nor
        // truncates its file. Files written for earlier entries stay.
        const std::string data = read_index(i, budget);
        // An archive need not list its directories, or may list them after their files, so the
        // parent is created here.
        std::filesystem::create_directories(target.parent_path(), ec);
        if (ec) {
            throw cannot_write(ec.message());
        }
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        // Closing flushes the buffer, so the check below also sees errors that appear only then,
        // such as a full disk.
        out.close();
        if (!out) {
            throw cannot_write("Schreibfehler");
        }
    }
}

}  // namespace lumenta::package
