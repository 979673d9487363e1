#include "lumenta/util/pending_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

#include "lumenta/util/file_name.h"
#include "lumenta/util/temporary_sibling.h"

namespace lumenta::util {

namespace fs = std::filesystem;

namespace {

// Numbers tried before a claim gives up: far more results of one pair than any folder holds.
constexpr unsigned long MAX_NUMBER = 100000;
// New temporary names tried when a random name happens to exist already.
constexpr int TEMP_NAME_ATTEMPTS = 8;

std::string cause_of(int error) {
    return std::generic_category().message(error);
}

std::string message(const fs::path& target, std::string_view cause) {
    return "Datei kann nicht geschrieben werden: " + target.string() + " (" + std::string(cause) +
           ")";
}

// renameat2 answers so when the kernel or the file system lacks RENAME_NOREPLACE.
bool no_replace_unsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

// link() answers so on file systems without hard links.
bool links_unsupported(int error) {
    return error == EPERM || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP ||
           error == EMLINK;
}

// Moves `from` to `to` unless something exists under `to`: 0 on success, EEXIST when the
// name is taken, another errno value on failure.
int move_without_replacing(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (const int e = errno; !no_replace_unsupported(e)) {
        return e;
    }
    // The file system cannot rename without replacing; a hard link refuses a taken name too.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    if (const int e = errno; !links_unsupported(e)) {
        return e;
    }
    // Neither (FAT, some SMB shares): claim the name with an empty file of our own and
    // replace that one.
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        return errno;
    }
    ::close(fd);
    if (::rename(from.c_str(), to.c_str()) == 0) {
        return 0;
    }
    const int e = errno;
    ::unlink(to.c_str());
    return e;
}

// Writes all of `bytes` to `fd`; 0 or the errno value of the failure.
int write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

}  // namespace

PendingFile::PendingFile(fs::path target, IfTaken if_taken)
    : target_(std::move(target)), if_taken_(if_taken) {
    int error = 0;
    for (int attempt = 0; attempt < TEMP_NAME_ATTEMPTS && temp_.empty(); ++attempt) {
        const fs::path candidate = temporary_sibling(target_);
        ticket_ = record_leftover([&]() -> std::optional<Leftover> {
            const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0) {
                error = errno;
                return std::nullopt;
            }
            ::close(fd);
            return Leftover{Leftover::Kind::file, candidate, 0};
        });
        if (!ticket_.empty()) {
            temp_ = candidate;
        } else if (error != EEXIST) {
            break;
        }
    }
    if (temp_.empty()) {
        throw WriteError(message(target_, cause_of(error)));
    }
}

PendingFile::~PendingFile() {
    if (!committed_ && !temp_.empty()) {
        ::unlink(temp_.c_str());
    }
}

void PendingFile::write(std::string_view bytes) const {
    const int fd = ::open(temp_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        throw WriteError(message(target_, cause_of(errno)));
    }
    const int written = write_all(fd, bytes);
    const int closed = ::close(fd) == 0 ? 0 : errno;
    if (written != 0 || closed != 0) {
        throw WriteError(message(target_, cause_of(written != 0 ? written : closed)));
    }
}

void PendingFile::fail(std::string_view cause) {
    ::unlink(temp_.c_str());
    committed_ = true;  // nothing left to remove
    ticket_.forget();
    throw WriteError(message(target_, cause));
}

fs::path PendingFile::commit() {
    if (committed_) {
        throw WriteError(message(target_, "bereits abgeschlossen"));
    }
    // The data must be on disk before the name points at it, or a crash right after the
    // rename could leave an empty result in place of the old one.
    const int fd = ::open(temp_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        const int e = errno;
        if (fd >= 0) {
            ::close(fd);
        }
        fail(cause_of(e));
    }
    ::close(fd);

    fs::path written;
    if (if_taken_ == IfTaken::replace) {
        if (::rename(temp_.c_str(), target_.c_str()) != 0) {
            fail(cause_of(errno));
        }
        written = target_;
    } else {
        const fs::path folder = target_.parent_path();
        const std::string stem = target_.stem().string();
        const std::string ext = target_.extension().string();
        for (unsigned long n = 1; written.empty(); ++n) {
            if (n > MAX_NUMBER) {
                fail("kein freier Dateiname");
            }
            const fs::path candidate = folder / numbered_file_name(stem, n, ext);
            const int rc = move_without_replacing(temp_, candidate);
            if (rc == 0) {
                written = candidate;
            } else if (rc != EEXIST) {
                fail(cause_of(rc));
            }
        }
    }
    committed_ = true;
    ticket_.forget();
    return written;
}

}  // namespace lumenta::util
