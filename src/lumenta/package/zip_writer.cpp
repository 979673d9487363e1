#include "lumenta/package/zip_writer.h"

#include <zip.h>

#include <algorithm>
#include <ctime>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "lumenta/package/deflate.h"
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

// Adds `source` (taken over, also on failure) as the archive's last entry named `name`:
// Deflate-compressed, with `mtime` when given.
void put_source(const std::filesystem::path& path, zip_t* archive, const std::string& name,
                zip_source_t* source,
                const std::optional<std::chrono::system_clock::time_point>& mtime) {
    if (source == nullptr) {
        entry_failed(path, archive, name);
    }
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        entry_failed(path, archive, name);
    }
    const auto at = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(archive, at, ZIP_CM_DEFLATE, DEFLATE_LEVEL) < 0) {
        entry_failed(path, archive, name);
    }
    if (mtime &&
        zip_file_set_mtime(archive, at, std::chrono::system_clock::to_time_t(*mtime), 0) < 0) {
        entry_failed(path, archive, name);
    }
}

unsigned deflate_threads() {
    return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

// The libzip source of a StreamedEntry: its bytes, read once when libzip first asks for the
// entry and compressed on several threads (detail::PieceDeflater), go to libzip as Deflate data
// with their CRC and size, which it copies as they are. Lives until the archive is closed; a
// failure of `read` is kept and raised after zip_close.
class EntryPipe {
  public:
    explicit EntryPipe(const StreamedEntry& entry) : entry_(entry) { zip_error_init(&error_); }
    ~EntryPipe() { zip_error_fini(&error_); }
    EntryPipe(const EntryPipe&) = delete;
    EntryPipe& operator=(const EntryPipe&) = delete;

    zip_source_t* source(zip_t* archive) { return zip_source_function(archive, callback, this); }

    // Rethrows a failure of `read`; call after zip_close failed.
    void rethrow() const {
        if (failure_) {
            std::rethrow_exception(failure_);
        }
    }

  private:
    static zip_int64_t callback(void* self, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
        return static_cast<EntryPipe*>(self)->command(data, len, cmd);
    }

    zip_int64_t fail(int code) {
        zip_error_set(&error_, code, 0);
        return -1;
    }

    zip_int64_t command(void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
        switch (cmd) {
            case ZIP_SOURCE_OPEN:
                at_ = 0;
                return compressed() ? 0 : fail(ZIP_ER_READ);
            case ZIP_SOURCE_READ: {
                const std::string& stream = deflated_->stream;
                const std::size_t n = std::min<std::size_t>(len, stream.size() - at_);
                std::copy_n(stream.data() + at_, n, static_cast<char*>(data));
                at_ += n;
                return static_cast<zip_int64_t>(n);
            }
            case ZIP_SOURCE_CLOSE:
            case ZIP_SOURCE_FREE:
                return 0;
            case ZIP_SOURCE_STAT: {
                auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &error_);
                if (st == nullptr) {
                    return -1;
                }
                if (!compressed()) {
                    return fail(ZIP_ER_READ);
                }
                zip_stat_init(st);
                st->mtime = std::time(nullptr);
                st->size = deflated_->size;
                st->comp_size = deflated_->stream.size();
                st->comp_method = ZIP_CM_DEFLATE;
                st->crc = deflated_->crc;
                st->encryption_method = ZIP_EM_NONE;
                st->valid = ZIP_STAT_MTIME | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE |
                            ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC | ZIP_STAT_ENCRYPTION_METHOD;
                return sizeof(*st);
            }
            case ZIP_SOURCE_ERROR:
                return zip_error_to_data(&error_, data, len);
            case ZIP_SOURCE_SUPPORTS:
                return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                      ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                      ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
            default:
                return fail(ZIP_ER_OPNOTSUPP);
        }
    }

    // Reads and compresses the entry once; false when that failed.
    bool compressed() {
        if (deflated_ || failure_) {
            return deflated_.has_value();
        }
        try {
            detail::PieceDeflater deflater(static_cast<int>(DEFLATE_LEVEL), deflate_threads());
            std::string buffer(std::size_t{1} << 20, '\0');
            std::uint64_t given = 0;
            for (;;) {
                const std::size_t n = entry_.read(buffer.data(), buffer.size());
                given += n;
                if (given > entry_.size || (n == 0 && given != entry_.size)) {
                    throw PackageError(entry_.name + ": " + std::to_string(given) +
                                       " Bytes statt " + std::to_string(entry_.size));
                }
                if (n == 0) {
                    break;
                }
                deflater.add(std::string_view(buffer.data(), n));
            }
            deflated_ = deflater.finish();
        } catch (...) {
            failure_ = std::current_exception();
        }
        return deflated_.has_value();
    }

    const StreamedEntry& entry_;
    zip_error_t error_;
    std::optional<detail::Deflated> deflated_;
    std::size_t at_ = 0;
    std::exception_ptr failure_;
};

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

namespace {

// The archive at `path` written anew with its entries in their order, each copied as it is
// stored (its compressed bytes, its time), but the one named `name`, for which `put_new`
// adds the new entry to the archive it is given.
template <typename PutNew>
void replace_entry(const std::filesystem::path& path, const std::string& name,
                   const PutNew& put_new) {
    int code = 0;
    const ArchivePtr original(zip_open(path.c_str(), ZIP_RDONLY, &code));
    if (!original) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        fail(path, &error);
    }
    // `original` stays open until the new archive is closed: the copies read from it then.
    auto [buffer, archive] = open_buffer(path);
    bool replaced = false;
    const zip_int64_t count = zip_get_num_entries(original.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto at = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        if (zip_stat_index(original.get(), at, 0, &st) < 0 || (st.valid & ZIP_STAT_NAME) == 0) {
            entry_failed(path, original.get(), "ZIP");
        }
        if (name == st.name) {
            put_new(archive.get());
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
        fail(path, name + " fehlt");
    }
    commit_bytes(path, close_to_bytes(path, std::move(archive), buffer.get()),
                 util::IfTaken::replace);
}

}  // namespace

std::filesystem::path write_zip(const std::filesystem::path& path,
                                const std::vector<ZipEntry>& entries, util::IfTaken if_taken) {
    std::vector<StreamedEntry> streams;
    streams.reserve(entries.size());
    for (const auto& entry : entries) {
        streams.push_back(streamed(entry));
    }
    return write_zip(path, streams, if_taken);
}

void replace_zip_entry(const std::filesystem::path& path, const ZipEntry& entry) {
    replace_zip_entry(path, streamed(entry));
}

StreamedEntry streamed(const ZipEntry& entry) {
    auto at = std::make_shared<std::size_t>(0);
    return {entry.name, entry.data.size(),
            [&data = entry.data, at](char* out, std::size_t len) {
                const std::size_t n = std::min(len, data.size() - *at);
                std::copy_n(data.data() + *at, n, out);
                *at += n;
                return n;
            },
            entry.mtime};
}

std::filesystem::path write_zip(const std::filesystem::path& path,
                                const std::vector<StreamedEntry>& entries, util::IfTaken if_taken) {
    std::deque<EntryPipe> pipes;  // each until the archive is closed
    try {
        auto [buffer, archive] = open_buffer(path);
        for (const auto& entry : entries) {
            put_source(path, archive.get(), entry.name,
                       pipes.emplace_back(entry).source(archive.get()), entry.mtime);
        }
        return commit_bytes(path, close_to_bytes(path, std::move(archive), buffer.get()), if_taken);
    } catch (const PackageError&) {
        for (const EntryPipe& pipe : pipes) {
            pipe.rethrow();
        }
        throw;
    }
}

void replace_zip_entry(const std::filesystem::path& path, const StreamedEntry& entry) {
    EntryPipe pipe(entry);
    try {
        replace_entry(path, entry.name, [&](zip_t* archive) {
            put_source(path, archive, entry.name, pipe.source(archive), entry.mtime);
        });
    } catch (const PackageError&) {
        pipe.rethrow();
        throw;
    }
}

}  // namespace lumenta::package
