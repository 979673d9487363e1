/*
 * Answers the questions the appendix asks of its proof data: whether verification passed, what a
 * given check found, and whether anything was left out of the comparison.
 */
#include "lumenta/appendix/proof.h"

#include <algorithm>

namespace lumenta::appendix {

bool Verification::passed() const {
    // all_of is true for an empty list, so performed() must be asked too.
    return performed() &&
           std::all_of(checks.begin(), checks.end(), [](const CheckResult& c) { return c.ok(); });
}

const CheckResult* Verification::find(Check check) const {
    const auto it = std::find_if(checks.begin(), checks.end(),
                                 [check](const CheckResult& c) { return c.check == check; });
    // Points into checks, so it is valid only while that list is unchanged.
    return it == checks.end() ? nullptr : &*it;
}

bool leaves_something_out(const std::vector<CoverageItem>& items) {
    return std::any_of(items.begin(), items.end(),
                       [](const CoverageItem& item) { return item.kind != Omission::reader_note; });
}

}  // namespace lumenta::appendix
