#include "lumenta/util/file_name.h"

namespace lumenta::util {

std::string cut_to_bytes(std::string_view utf8, std::size_t max_bytes) {
    if (utf8.size() <= max_bytes) {
        return std::string(utf8);
    }
    std::size_t end = max_bytes;
    // utf8[end] is the first byte dropped; a continuation byte there means that its
    // character began before `end` and must go as well.
    while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) {
        --end;
    }
    return std::string(utf8.substr(0, end));
}

std::string numbered_file_name(std::string_view base, unsigned long n, std::string_view ext) {
    const std::string number = n <= 1 ? std::string() : " (" + std::to_string(n) + ")";
    const std::size_t fixed = number.size() + ext.size();
    const std::size_t room = fixed < MAX_FILE_NAME_BYTES ? MAX_FILE_NAME_BYTES - fixed : 0;
    return cut_to_bytes(base, room) + number + std::string(ext);
}

}  // namespace lumenta::util
