#include "lumenta/i18n/i18n.h"

namespace lumenta::i18n {

std::string tr(std::string_view key, std::string_view, const TrArgs&) { return std::string(key); }

}  // namespace lumenta::i18n
