#include "lumenta/package/zip_writer.h"

#include <zip.h>

#include <memory>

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

// The archive of `entries` as bytes. It is built in memory, so that no file of libzip's own
// is ever left beside the result.
std::string archive_bytes(const std::filesystem::path& path, const std::vector<ZipEntry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    std::unique_ptr<zip_source_t, SourceFree> buffer(
        zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!buffer) {
        fail(path, &error);
    }
    std::unique_ptr<zip_t, ZipDiscard> archive(
        zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error));
    if (!archive) {
        fail(path, &error);
    }
    zip_source_keep(buffer.get());  // the archive's reference; ours is released below
    auto entry_failed = [&](const std::string& name) {
        fail(path, name + ": " + zip_strerror(archive.get()));
    };
    for (const auto& entry : entries) {
        // The source borrows the entry's bytes; they outlive zip_close below.
        zip_source_t* source =
            zip_source_buffer(archive.get(), entry.data.data(), entry.data.size(), 0);
        if (source == nullptr) {
            entry_failed(entry.name);
        }
        const zip_int64_t index =
            zip_file_add(archive.get(), entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            entry_failed(entry.name);
        }
        if (zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index),
                                     ZIP_CM_DEFLATE, 6) < 0) {
            entry_failed(entry.name);
        }
        if (entry.mtime &&
            zip_file_set_mtime(archive.get(), static_cast<zip_uint64_t>(index),
                               std::chrono::system_clock::to_time_t(*entry.mtime), 0) < 0) {
            entry_failed(entry.name);
        }
    }
    if (zip_close(archive.get()) < 0) {
        entry_failed("ZIP");
    }
    archive.release();  // zip_close has freed it

    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(buffer.get(), &st) < 0 || (st.valid & ZIP_STAT_SIZE) == 0 ||
        zip_source_open(buffer.get()) < 0) {
        fail(path, zip_source_error(buffer.get()));
    }
    std::string bytes(static_cast<std::size_t>(st.size), '\0');
    const zip_int64_t read = zip_source_read(buffer.get(), bytes.data(), bytes.size());
    zip_source_close(buffer.get());
    if (read < 0 || static_cast<zip_uint64_t>(read) != st.size) {
        fail(path, zip_source_error(buffer.get()));
    }
    return bytes;
}

}  // namespace

std::filesystem::path write_zip(const std::filesystem::path& path,
                                const std::vector<ZipEntry>& entries, util::IfTaken if_taken) {
    const std::string bytes = archive_bytes(path, entries);
    try {
        util::PendingFile file(path, if_taken);
        file.write(bytes);
        return file.commit();
    } catch (const util::WriteError& e) {
        throw PackageError(e.what());
    }
}

}  // namespace lumenta::package
