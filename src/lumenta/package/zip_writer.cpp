#include "lumenta/package/zip_writer.h"

#include <zip.h>

#include <memory>
#include <system_error>

#include "lumenta/package/package_error.h"
#include "lumenta/util/temporary_sibling.h"

namespace lumenta::package {

namespace {

struct ZipDiscard {
    void operator()(zip_t* z) const { zip_discard(z); }
};

}  // namespace

void write_zip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries) {
    const auto temp = util::temporary_sibling(path);
    int error_code = 0;
    std::unique_ptr<zip_t, ZipDiscard> archive(
        zip_open(temp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error_code));
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, error_code);
        const std::string msg = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw PackageError("Datei kann nicht geschrieben werden: " + path.string() + " (" + msg +
                           ")");
    }
    auto fail = [&](const std::string& what) {
        const std::string msg = zip_strerror(archive.get());
        archive.reset();
        std::error_code ec;
        std::filesystem::remove(temp, ec);
        throw PackageError("Datei kann nicht geschrieben werden: " + path.string() + " (" + what +
                           ": " + msg + ")");
    };
    for (const auto& entry : entries) {
        // The source borrows the entry's bytes; they outlive zip_close below.
        zip_source_t* source =
            zip_source_buffer(archive.get(), entry.data.data(), entry.data.size(), 0);
        if (source == nullptr) {
            fail(entry.name);
        }
        const zip_int64_t index =
            zip_file_add(archive.get(), entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            fail(entry.name);
        }
        if (zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index),
                                     ZIP_CM_DEFLATE, 6) < 0) {
            fail(entry.name);
        }
    }
    zip_t* raw = archive.release();
    if (zip_close(raw) < 0) {
        const std::string msg = zip_strerror(raw);
        zip_discard(raw);
        std::error_code ec;
        std::filesystem::remove(temp, ec);
        throw PackageError("Datei kann nicht geschrieben werden: " + path.string() + " (" + msg +
                           ")");
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        throw PackageError("Datei kann nicht geschrieben werden: " + path.string() + " (" +
                           ec.message() + ")");
    }
}

}  // namespace lumenta::package
