#include "lumenta/platform/office.h"

namespace lumenta::platform::detail {

// Word is driven through COM automation, which exists only on Windows; this build has no
// such layer, so Word is never tried and callers go on to LibreOffice.
bool word_automation_available() {
    return false;
}

std::optional<std::filesystem::path> convert_via_word_com(const std::filesystem::path&,
                                                          std::string_view,
                                                          const std::filesystem::path&) {
    return std::nullopt;
}

}  // namespace lumenta::platform::detail
