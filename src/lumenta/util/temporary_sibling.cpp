#include "lumenta/util/temporary_sibling.h"

#include <random>
#include <string>

namespace lumenta::util {

std::filesystem::path temporary_sibling(const std::filesystem::path& target) {
    std::random_device random;
    const auto tag = std::to_string(random()) + std::to_string(random());
    return target.parent_path() / ("." + target.filename().string() + "." + tag + ".part");
}

}  // namespace lumenta::util
