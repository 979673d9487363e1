/*
 * Makes up a random hidden name in the target's folder, without creating the file.
 */
#include "lumenta/util/temporary_sibling.h"

#include <cstdint>
#include <random>
#include <string>

namespace lumenta::util {

std::filesystem::path temporary_sibling(const std::filesystem::path& target) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::random_device random;
    const std::uint64_t tag = (static_cast<std::uint64_t>(random()) << 32) | random();
    std::string name = ".paraloom-";
    // Goes from the highest four bits down, so leading zeros are kept and the name's length stays
    // fixed.
    for (int shift = 60; shift >= 0; shift -= 4) {
        name += HEX[(tag >> shift) & 0xF];
    }
    name += ".part";
    return target.parent_path() / name;
}

}  // namespace lumenta::util
