/*
 * Picks a size in half-points: heading 2 with size 0 gives 28, which is 14 points, and a heading
 * outside 1 to 3 takes the caller's default.
 */
#include "lumenta/formats/para_format.h"

namespace lumenta::formats {

int ParaFormat::effective_size_halfpt(int default_halfpt) const {
    if (size_halfpt != 0) {
        return size_halfpt;
    }
    switch (heading) {
        case 1:
            return 32;
        case 2:
            return 28;
        case 3:
            return 24;
        default:
            return default_halfpt;
    }
}

}  // namespace lumenta::formats
