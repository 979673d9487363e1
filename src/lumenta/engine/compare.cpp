#include "lumenta/engine/compare.h"

namespace lumenta::engine {

CompareResult compare(const std::vector<std::string>&, const std::vector<std::string>&,
                      const std::optional<CompareOptions>&, const std::vector<ParaFormat>*,
                      const std::vector<ParaFormat>*) {
    return {};
}

}  // namespace lumenta::engine
