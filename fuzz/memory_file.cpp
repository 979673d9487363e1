/*
 * Copies bytes into an anonymous file in memory and names it by a /proc path, for code that opens
 * files by path. The path is valid only while the descriptor stays open.
 */
#include "memory_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace lumenta::fuzz {

MemoryFile::MemoryFile(std::string_view bytes) : fd_(::memfd_create("paraloom-fuzz", MFD_CLOEXEC)) {
    if (!fd_.valid()) {
        throw std::runtime_error("memfd_create failed");
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A write may take fewer bytes than asked, so the loop goes on from `done`.
        const ssize_t n = ::write(fd_.get(), bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            throw std::runtime_error("writing the memory file failed");
        }
        done += static_cast<std::size_t>(n);
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_.get());
}

}  // namespace lumenta::fuzz
