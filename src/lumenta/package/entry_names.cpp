#include "lumenta/package/entry_names.h"

namespace lumenta::package {

bool is_safe_entry_name(std::string_view name) {
    if (name.empty() || name.front() == '/') {
        return false;
    }
    // Backslashes are separators on Windows, ':' starts a drive letter or a stream name.
    if (name.find_first_of(std::string_view("\\:\0", 3)) != std::string_view::npos) {
        return false;
    }
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) {
            end = name.size();
        }
        if (name.substr(start, end - start) == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

}  // namespace lumenta::package
