#include "lumenta/package/zip_writer.h"

#include <zip.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <utility>

#include "lumenta/package/package_error.h"

namespace lumenta::package {

namespace {

struct ZipDiscard {
    void operator()(zip_t* z) const { zip_discard(z); }
};

struct SourceFree {
    void operator()(zip_source_t* s) const { zip_source_free(s); }
};

[[noreturn]] void fail(const std::filesystem::path& path, const std::string& cause) {
    throw PackageError("Datei kann nicht geschrieben werden: " + path.string() + " (" + cause +
                       ")");
}

[[noreturn]] void fail(const std::filesystem::path& path, zip_error_t* error) {
    const std::string cause = zip_error_strerror(error);
    fail(path, cause);
}

// A fast level: on a document's XML it is four times as fast as the default level and makes
// the entry about a sixth larger.
constexpr zip_uint32_t DEFLATE_LEVEL = 2;

using ArchivePtr = std::unique_ptr<zip_t, ZipDiscard>;
using SourcePtr = std::unique_ptr<zip_source_t, SourceFree>;

// An archive on a buffer source, so that no file of libzip's own is ever left beside the
// result: empty, or the ZIP file held in `bytes` (which must outlive the archive).
std::pair<SourcePtr, ArchivePtr> open_buffer(const std::filesystem::path& path,
                                             std::string_view bytes) {
    zip_error_t error;
    zip_error_init(&error);
    SourcePtr buffer(zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error));
    if (!buffer) {
        fail(path, &error);
    }
    ArchivePtr archive(
        zip_open_from_source(buffer.get(), bytes.empty() ? ZIP_TRUNCATE : 0, &error));
    if (!archive) {
        fail(path, &error);
    }
    zip_source_keep(buffer.get());  // the archive's reference; ours is released by SourcePtr
    return {std::move(buffer), std::move(archive)};
}

[[noreturn]] void entry_failed(const std::filesystem::path& path, zip_t* archive,
                               const std::string& name) {
    fail(path, name + ": " + zip_strerror(archive));
}

// Adds `entry`'s bytes (borrowed: they must outlive zip_close) as the archive's last entry:
// Deflate-compressed, with the entry's time.
void put_entry(const std::filesystem::path& path, zip_t* archive, const ZipEntry& entry) {
    zip_source_t* source = zip_source_buffer(archive, entry.data.data(), entry.data.size(), 0);
    if (source == nullptr) {
        entry_failed(path, archive, entry.name);
    }
    const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        entry_failed(path, archive, entry.name);
    }
    const auto at = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(archive, at, ZIP_CM_DEFLATE, DEFLATE_LEVEL) < 0) {
        entry_failed(path, archive, entry.name);
    }
    if (entry.mtime &&
        zip_file_set_mtime(archive, at, std::chrono::system_clock::to_time_t(*entry.mtime), 0) <
            0) {
        entry_failed(path, archive, entry.name);
    }
}

// Closes the archive (libzip writes it into the buffer then) and returns the buffer's bytes.
std::string close_to_bytes(const std::filesystem::path& path, ArchivePtr archive,
                           zip_source_t* buffer) {
    if (zip_close(archive.get()) < 0) {
        entry_failed(path, archive.get(), "ZIP");
    }
    archive.release();  // zip_close has freed it

    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(buffer, &st) < 0 || (st.valid & ZIP_STAT_SIZE) == 0 ||
        zip_source_open(buffer) < 0) {
        fail(path, zip_source_error(buffer));
    }
    std::string bytes(static_cast<std::size_t>(st.size), '\0');
    const zip_int64_t read = zip_source_read(buffer, bytes.data(), bytes.size());
    zip_source_close(buffer);
    if (read < 0 || static_cast<zip_uint64_t>(read) != st.size) {
        fail(path, zip_source_error(buffer));
    }
    return bytes;
}

std::filesystem::path commit_bytes(const std::filesystem::path& path, const std::string& bytes,
                                   util::IfTaken if_taken) {
    try {
        util::PendingFile file(path, if_taken);
        file.write(bytes);
        return file.commit();
    } catch (const util::WriteError& e) {
        throw PackageError(e.what());
    }
}

}  // namespace

std::filesystem::path write_zip(const std::filesystem::path& path,
                                const std::vector<ZipEntry>& entries, util::IfTaken if_taken) {
    auto [buffer, archive] = open_buffer(path, {});
    for (const auto& entry : entries) {
        put_entry(path, archive.get(), entry);
    }
    return commit_bytes(path, close_to_bytes(path, std::move(archive), buffer.get()), if_taken);
}

void replace_zip_entry(const std::filesystem::path& path, const ZipEntry& entry) {
    std::string original;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            fail(path, "nicht lesbar");
        }
        original.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    auto [buffer, archive] = open_buffer(path, original);
    // Removed and added anew rather than replaced in place: libzip compresses a replaced
    // entry at its default level, whatever level is asked for.
    const zip_int64_t index = zip_name_locate(archive.get(), entry.name.c_str(), 0);
    if (index < 0 || zip_delete(archive.get(), static_cast<zip_uint64_t>(index)) < 0) {
        entry_failed(path, archive.get(), entry.name);
    }
    put_entry(path, archive.get(), entry);
    commit_bytes(path, close_to_bytes(path, std::move(archive), buffer.get()),
                 util::IfTaken::replace);
}

}  // namespace lumenta::package
