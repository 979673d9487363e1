#include "lumenta/package/zip_writer.h"

#include <zip.h>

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

// A new, empty archive on a buffer source, so that no file of libzip's own is ever left
// beside the result.
std::pair<SourcePtr, ArchivePtr> open_buffer(const std::filesystem::path& path) {
    zip_error_t error;
    zip_error_init(&error);
    SourcePtr buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!buffer) {
        fail(path, &error);
    }
    ArchivePtr archive(zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error));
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
    auto [buffer, archive] = open_buffer(path);
    for (const auto& entry : entries) {
        put_entry(path, archive.get(), entry);
    }
    return commit_bytes(path, close_to_bytes(path, std::move(archive), buffer.get()), if_taken);
}

void replace_zip_entry(const std::filesystem::path& path, const ZipEntry& entry) {
    int code = 0;
    const ArchivePtr original(zip_open(path.c_str(), ZIP_RDONLY, &code));
    if (!original) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        fail(path, &error);
    }
    // A new archive of the original's entries in their order, each copied as it is stored
    // (its compressed bytes, its time), but the replaced one. `original` stays open until the
    // new archive is closed: the copies read from it then.
    auto [buffer, archive] = open_buffer(path);
    bool replaced = false;
    const zip_int64_t count = zip_get_num_entries(original.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto at = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        if (zip_stat_index(original.get(), at, 0, &st) < 0 || (st.valid & ZIP_STAT_NAME) == 0) {
            entry_failed(path, original.get(), "ZIP");
        }
        if (entry.name == st.name) {
            put_entry(path, archive.get(), entry);
            replaced = true;
            continue;
        }
        zip_source_t* copy =
            zip_source_zip(archive.get(), original.get(), at, ZIP_FL_COMPRESSED, 0, -1);
        if (copy == nullptr) {
            entry_failed(path, archive.get(), st.name);
        }
        const zip_int64_t index = zip_file_add(archive.get(), st.name, copy, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(copy);
            entry_failed(path, archive.get(), st.name);
        }
        if ((st.valid & ZIP_STAT_MTIME) != 0 &&
            zip_file_set_mtime(archive.get(), static_cast<zip_uint64_t>(index), st.mtime, 0) < 0) {
            entry_failed(path, archive.get(), st.name);
        }
    }
    if (!replaced) {
        fail(path, entry.name + " fehlt");
    }
    commit_bytes(path, close_to_bytes(path, std::move(archive), buffer.get()),
                 util::IfTaken::replace);
}

}  // namespace lumenta::package
